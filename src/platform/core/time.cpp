// Game and real time of the frame loop.
#include "platform/core/engine_impl.h"

namespace wz {

float Time::deltaTime() { return EngineImpl().deltaTime; }
float Time::unscaledDeltaTime() { return EngineImpl().unscaledDeltaTime; }
float Time::time() { return float(EngineImpl().time); }
float Time::unscaledTime() { return float(EngineImpl().unscaledTime); }
// Avoids the narrowing to float, whose steps reach 1/64 s once the clock passes 131072 s.
double Time::unscaledTimeExact() { return EngineImpl().unscaledTime; }
float Time::timeScale() { return EngineImpl().timeScale; }
// A negative scale is stored as 0.
void Time::SetTimeScale(float scale) { EngineImpl().timeScale = scale < 0 ? 0 : scale; }
int64_t Time::frameCount() { return EngineImpl().frameCount; }
// Reads the same engine field as unscaledTime().
float Time::realtimeSinceStartup() { return float(EngineImpl().unscaledTime); }

}  // namespace wz

#pragma once
// The engine's clock (platform only): game time, which the time scale
// slows or stops, real time, and the fixed steps' account.
#include <cstdint>

namespace wz {

struct EngineClock {
  double time = 0, unscaledTime = 0, fixedTime = 0;
  float deltaTime = 0, unscaledDeltaTime = 0, timeScale = 1;
  double accumulator = 0;  // game time not yet stepped by physics
  int64_t frameCount = 0;
};

}  // namespace wz

#include "platform/engine.h"
#include "platform/audio.h"

namespace wz {

// Clips come from whichever device the engine opened, so headless runs load
// them without decoding.
AudioClipPtr LoadClip(const std::string& path) { return Engine::Get().audio().Load(path); }

}  // namespace wz

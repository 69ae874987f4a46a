#pragma once
// Sound through SDL_mixer.
#include <memory>

#include "platform/audio.h"
#include "platform/tasks.h"

namespace wz {

// Null (with a warning) when no sound device opens. Clips are decoded on a
// lane of `executor` when it has threads, else as they are loaded.
std::unique_ptr<AudioDevice> MakeMixerDevice(Executor& executor);

}  // namespace wz

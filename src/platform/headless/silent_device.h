#pragma once
// A sound device that plays nothing and records what would have played.
#include <memory>

#include "platform/audio.h"

namespace wz {

std::unique_ptr<AudioDevice> MakeSilentDevice();

}  // namespace wz

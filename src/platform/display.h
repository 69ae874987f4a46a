#pragma once
// Whether the game's window can be seen: with no display SDL falls back to
// video drivers that draw nowhere, and a window there would play unseen
// until killed.
#include <string>

namespace wz {

// Starts the video system; empty when there is a real display, else why not.
std::string NoDisplayReason();

}  // namespace wz

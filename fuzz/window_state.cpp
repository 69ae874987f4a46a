// The window-state file (window.json in the data folder), read and placed
// as the window does when it opens, on a few desktops. What a damaged file
// gives must still be a window the player can see and grab, and a state the
// game saves must read back as it was.
#include <algorithm>
#include <vector>

#include "platform/core/window_state.h"
#include "support/fuzz_support.h"

namespace {

using wz::DesktopRect;
using wz::DisplayArea;
using wz::WindowState;

const std::vector<std::vector<DisplayArea>>& Desktops() {
  static const std::vector<std::vector<DisplayArea>> desktops = {
      {},
      {{{0, 0, 1920, 1080}, {0, 27, 1920, 1053}}},
      {{{0, 0, 2560, 1440}, {0, 0, 2560, 1400}}, {{2560, -300, 1080, 1920}, {2560, -300, 1080, 1920}}},
      {{{0, 0, 720, 1280}, {0, 0, 0, 0}}},
  };
  return desktops;
}

bool Shows(const DesktopRect& r, const DesktopRect& d) {
  const int w = std::min(r.x + r.w, d.x + d.w) - std::max(r.x, d.x);
  const int h = std::min(r.y + r.h, d.y + d.h) - std::max(r.y, d.y);
  return w >= std::min(r.w, 100) && h >= std::min(r.h, 100);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const int quiet = (fuzz::QuietLog(), 0);
  (void)quiet;
  static const std::string path = fuzz::Scratch() + "/" + WindowState::FILE_NAME;
  static const std::string again = fuzz::Scratch() + "/saved-" + WindowState::FILE_NAME;
  fuzz::WriteFile(path, fuzz::Text(data, size));
  const std::optional<WindowState> saved = WindowState::Load(path);

  if (saved) {
    // What the game writes back reads as the same state.
    fuzz::Check(saved->Save(again), "a loaded window state could not be saved");
    const std::optional<WindowState> back = WindowState::Load(again);
    fuzz::Check(back && *back == *saved, "a saved window state reads back otherwise");
  }
  for (const auto& displays : Desktops()) {
    const WindowState placed = WindowState::Place(saved, displays, 540, 960);
    const DesktopRect& r = placed.rect;
    fuzz::Check(r.w >= 1 && r.h >= 1 && r.w <= WindowState::kMaxSide && r.h <= WindowState::kMaxSide,
                "the placed window has no sane size");
    if (displays.empty()) continue;
    bool seen = false;
    for (const DisplayArea& d : displays) seen = seen || Shows(r, d.bounds);
    fuzz::Check(seen, "the placed window lies where no display shows it");
    // The window manager's frame around it, as the window fits it.
    const DisplayArea& first = displays.front();
    const DesktopRect& usable = first.usable.w > 0 ? first.usable : first.bounds;
    const DesktopRect fit = WindowState::FitFramed(r, {30, 2, 2, 2}, usable, false);
    fuzz::Check(fit.w >= 1 && fit.h >= 1 && fit.w <= r.w && fit.h <= r.h, "fitting the frame grew the window");
  }
  return 0;
}

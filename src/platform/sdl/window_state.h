#pragma once
// Where the game's window was and how big, kept between runs in
// "window.json" in the data folder (the preference store keeps the game's own
// keys). The placement rules need no display, so they are tested headless.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace wz {

// A rectangle on the desktop, in window coordinates (not output pixels).
struct DesktopRect {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const DesktopRect&) const = default;
};

// One display: its whole area and the part free of panels and docks.
struct DisplayArea {
  DesktopRect bounds;
  DesktopRect usable;
};

// The decorations a window manager draws around a window's inside.
struct WindowFrame {
  int top = 0, left = 0, bottom = 0, right = 0;
};

struct WindowState {
  static constexpr const char* FILE_NAME = "window.json";
  static constexpr int kMinWidth = 180, kMinHeight = 320;
  static constexpr int kMaxSide = 16384;
  // The file is about a hundred bytes; a bigger one than this is refused.
  static constexpr size_t kMaxFileBytes = 16 * 1024;

  // The windowed geometry: kept while maximised or full screen, so leaving
  // them brings the window back where it was. x, y is the point the window
  // is opened at (some window managers put the frame's corner there).
  DesktopRect rect{0, 0, 540, 960};
  bool maximized = false;
  bool fullscreen = false;
  bool operator==(const WindowState&) const = default;

  // None when the file is missing; none and a warning when it is damaged.
  static std::optional<WindowState> Load(const std::string& path);
  // The same for the file's text (`path` names it in the warning).
  static std::optional<WindowState> Parse(const std::string& text, const std::string& path);
  bool Save(const std::string& path) const;

  // Where the window opens: the saved state when enough of it lies on a
  // display that exists (shrunk to fit that display), else `defaultSize`
  // centred on the first display, shrunk to fit and keeping its shape.
  // Without any display the default size is used as it is.
  static WindowState Place(const std::optional<WindowState>& saved, const std::vector<DisplayArea>& displays,
                           int defaultWidth, int defaultHeight);
  // The inside of a window with `frame` around it such that the whole window,
  // decorations included, lies in `usable`: shrunk to fit keeping its shape,
  // and moved in, to the middle when `centre`, else as little as needed.
  static DesktopRect FitFramed(const DesktopRect& inside, const WindowFrame& frame, const DesktopRect& usable,
                               bool centre);
};

}  // namespace wz

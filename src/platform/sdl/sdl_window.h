#pragma once
// The game's window and its events: the mouse and one finger become the one
// pointer, the game's keys become key events, all in output pixels. F11 and
// Alt+Enter switch full screen; the window's place, size and full-screen
// state are kept in a window-state file between runs. Its close button asks
// the game (input's close request) instead of ending the app.
#include <cstdint>
#include <optional>
#include <string>

#include <SDL.h>

#include "platform/host.h"
#include "platform/input.h"
#include "platform/sdl/window_state.h"

namespace wz {

class Renderer;

class SdlWindow final : public AppWindow {
 public:
  struct Options {
    int width = 540;   // window coordinates
    int height = 960;
    // Where the window state is kept; empty: nothing is remembered.
    std::string stateFile;
    // Open at the saved place and size when there is one (a size asked for
    // on the command line opens centred instead).
    bool restore = true;
  };

  // Opens a resizable high-DPI window; the video subsystem must be started.
  // sdl() is null (and an error logged) when the window cannot be opened.
  explicit SdlWindow(Options options);
  SdlWindow(int width = 540, int height = 960) : SdlWindow(Options{width, height, "", false}) {}
  ~SdlWindow() override;  // writes the window state when it changed
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  SDL_Window* sdl() const { return window_; }

  // The renderer drawing into this window: pointer positions are given in
  // its output pixels, which outnumber window coordinates on high-DPI
  // displays. Without one, the window's own pixel size counts.
  void SetOutput(const Renderer* renderer) { output_ = renderer; }

  // Drains SDL's event queue into input; false once the system asked the
  // app to quit (a signal, the session ending). The player closing the
  // window is a close request in input, which the game answers.
  bool PollEvents(Input& input) override;

  // Translates one event; false for the system's quit request.
  bool HandleEvent(const SDL_Event& e, Input& input);

  void SetFullscreen(bool on) override;
  bool fullscreen() const override;
  // The display's refresh rate when presenting waits for it (vsync), else 0.
  int VsyncRate() const override;
  // Shown on screen (not minimised or hidden).
  bool shown() const override;
  // The picture in the title bar and task switcher.
  void SetIcon(const std::string& imagePath) override;

  // The state as it would be saved now.
  const WindowState& state() const { return state_; }
  // Writes the state file now when something changed since the last write.
  void SaveState();

 private:
  // Output pixels per window coordinate (high-DPI outputs have more than one).
  Vec2 OutputScale() const;
  Vec2 WindowSize() const;
  Vec2 OutputSize() const;
  void OnWindowEvent(const SDL_WindowEvent& e, Input& input);
  // Reads the window's geometry and flags into the state.
  void TrackState();
  // Once the window manager has framed the new window: shrinks and moves it
  // so that the whole window, decorations included, lies in the usable area
  // of its display (a restored window only when it is too big for it).
  void FitFrameToDisplay();
  // No window manager runs (a bare X server): nobody else will size a full
  // screen window, so the window does it itself.
  bool NoWindowManager() const;
  bool HandleKey(const SDL_KeyboardEvent& key, Input& input);

  Options options_;
  SDL_Window* window_ = nullptr;
  const Renderer* output_ = nullptr;
  std::optional<SDL_FingerID> finger_;  // the finger that is the pointer
  bool mouseDown_ = false;              // the mouse button that is the pointer
  WindowState state_;
  // Some window managers put a new window's frame, not its inside, at the
  // asked point. The state keeps the point to ask for, so a restart puts the
  // window back where it was instead of a frame's height lower every time.
  std::optional<SDL_Point> askedAt_;
  SDL_Point placeOffset_{0, 0};
  int settlePolls_ = 0;
  bool restored_ = false;   // opened at a saved place
  bool framed_ = false;     // the frame has been fitted to the display
  bool ownFullscreen_ = false;  // full screen sized by the window itself
  bool stateDirty_ = false;
  uint64_t dirtySince_ = 0;  // SDL ticks of the first unsaved change
};

}  // namespace wz

#pragma once
// The game's window and its events: the mouse and one finger become the one
// pointer, the game's keys become key events, all in output pixels.
#include <optional>

#include <SDL.h>

#include "platform/input.h"

namespace wz {

class SdlWindow {
 public:
  // Opens a resizable window; the video subsystem must be started. sdl() is
  // null (and an error logged) when the window cannot be opened.
  explicit SdlWindow(int width = 540, int height = 960);
  ~SdlWindow();
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  SDL_Window* sdl() const { return window_; }

  // Drains SDL's event queue into input; false once the player asked to quit.
  bool PollEvents(Input& input);

  // Translates one event; false for a quit request.
  bool HandleEvent(const SDL_Event& e, Input& input);

 private:
  // Output pixels per window coordinate (high-DPI outputs have more than one).
  Vec2 OutputScale() const;
  Vec2 WindowSize() const;

  SDL_Window* window_ = nullptr;
  std::optional<SDL_FingerID> finger_;  // the finger that is the pointer
};

}  // namespace wz

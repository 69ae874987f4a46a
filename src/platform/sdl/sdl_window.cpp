#include "platform/sdl/sdl_window.h"

#include "platform/log.h"

namespace wz {
namespace {

std::optional<Key> GameKey(SDL_Keycode code) {
  switch (code) {
    case SDLK_ESCAPE:
    case SDLK_AC_BACK:  // the phone's Back key
      return Key::Escape;
    case SDLK_SPACE: return Key::Space;
    case SDLK_DOWN: return Key::Down;
    case SDLK_LEFT: return Key::Left;
    case SDLK_RIGHT: return Key::Right;
    case SDLK_p: return Key::P;
    default: return std::nullopt;
  }
}

}  // namespace

SdlWindow::SdlWindow(int width, int height) {
  // Back must reach the game as a key instead of closing the activity.
  SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
  window_ = SDL_CreateWindow("Wobble Zoo", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                             height, SDL_WINDOW_RESIZABLE);
  if (!window_) log::Error("Cannot open the window: {}", SDL_GetError());
}

SdlWindow::~SdlWindow() {
  if (window_) SDL_DestroyWindow(window_);
}

Vec2 SdlWindow::WindowSize() const {
  int w = 0, h = 0;
  if (window_) SDL_GetWindowSize(window_, &w, &h);
  return {float(w), float(h)};
}

Vec2 SdlWindow::OutputScale() const {
  Vec2 win = WindowSize();
  if (win.x <= 0 || win.y <= 0) return {1, 1};
  int w = 0, h = 0;
  SDL_Renderer* r = window_ ? SDL_GetRenderer(window_) : nullptr;
  if (!r || SDL_GetRendererOutputSize(r, &w, &h) != 0) SDL_GetWindowSizeInPixels(window_, &w, &h);
  if (w <= 0 || h <= 0) return {1, 1};
  return {float(w) / win.x, float(h) / win.y};
}

bool SdlWindow::PollEvents(Input& input) {
  bool running = true;
  SDL_Event e;
  while (SDL_PollEvent(&e))
    if (!HandleEvent(e, input)) running = false;
  return running;
}

bool SdlWindow::HandleEvent(const SDL_Event& e, Input& input) {
  auto mouse = [this](int x, int y) {
    Vec2 s = OutputScale();
    return Vec2(float(x) * s.x, float(y) * s.y);
  };
  // Finger positions are 0..1 across the window.
  auto finger = [this](float x, float y) {
    Vec2 win = WindowSize(), s = OutputScale();
    return Vec2(x * win.x * s.x, y * win.y * s.y);
  };
  switch (e.type) {
    case SDL_QUIT:
      return false;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      // Touch already arrives as finger events; SDL's copies would double it.
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
      if (e.type == SDL_MOUSEBUTTONDOWN) input.PointerDown(mouse(e.button.x, e.button.y));
      else input.PointerUp(mouse(e.button.x, e.button.y));
      break;
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) break;
      input.PointerMove(mouse(e.motion.x, e.motion.y));
      break;
    case SDL_FINGERDOWN:
      // One pointer: a second finger is ignored while the first is down.
      if (e.tfinger.touchId == SDL_MOUSE_TOUCHID || finger_) break;
      finger_ = e.tfinger.fingerId;
      input.PointerDown(finger(e.tfinger.x, e.tfinger.y));
      break;
    case SDL_FINGERMOTION:
      if (e.tfinger.touchId == SDL_MOUSE_TOUCHID || finger_ != e.tfinger.fingerId) break;
      input.PointerMove(finger(e.tfinger.x, e.tfinger.y));
      break;
    case SDL_FINGERUP:
      if (e.tfinger.touchId == SDL_MOUSE_TOUCHID || finger_ != e.tfinger.fingerId) break;
      finger_.reset();
      input.PointerUp(finger(e.tfinger.x, e.tfinger.y));
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      if (e.key.repeat) break;
      if (auto k = GameKey(e.key.keysym.sym)) {
        if (e.type == SDL_KEYDOWN) input.KeyDown(*k);
        else input.KeyUp(*k);
      }
      break;
    default:
      break;
  }
  return true;
}

}  // namespace wz

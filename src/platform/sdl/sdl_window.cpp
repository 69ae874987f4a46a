#include "platform/sdl/sdl_window.h"

#include <SDL_image.h>
#include <SDL_syswm.h>

#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/log.h"
#include "platform/render.h"

namespace wz {
namespace {

// Polls after opening during which moves are the window manager's placing.
constexpr int kSettlePolls = 30;
// Larger offsets than a window frame are a move, not a placing.
constexpr int kMaxFrame = 200;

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

// Every display's area, the first one first (the primary display).
std::vector<DisplayArea> Displays() {
  std::vector<DisplayArea> out;
  int n = SDL_GetNumVideoDisplays();
  for (int i = 0; i < n; ++i) {
    SDL_Rect b, u;
    if (SDL_GetDisplayBounds(i, &b) != 0) continue;
    if (SDL_GetDisplayUsableBounds(i, &u) != 0) u = b;
    out.push_back({{b.x, b.y, b.w, b.h}, {u.x, u.y, u.w, u.h}});
  }
  return out;
}

// Pause and focus: minimising (or the phone sending the app to the
// background) pauses, coming back resumes. The window still sees the event.
void AppStateEvent(const SDL_Event& e, Input& input) {
  switch (e.type) {
    case SDL_APP_WILLENTERBACKGROUND: input.AppPaused(true); break;
    case SDL_APP_DIDENTERFOREGROUND: input.AppPaused(false); break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_MINIMIZED: input.AppPaused(true); break;
        case SDL_WINDOWEVENT_RESTORED: input.AppPaused(false); break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: input.AppFocus(true); break;
        case SDL_WINDOWEVENT_FOCUS_LOST: input.AppFocus(false); break;
        default: break;
      }
      break;
    default: break;
  }
}

}  // namespace

SdlWindow::SdlWindow(Options options) : options_(std::move(options)) {
  // Back must reach the game as a key instead of closing the activity.
  SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
  // Closing the window is the game's to answer; only the system's own quit
  // request (a signal, the session ending) ends the loop by itself.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
  if (options_.restore) {
    std::optional<WindowState> saved;
    if (!options_.stateFile.empty()) saved = WindowState::Load(options_.stateFile);
    state_ = WindowState::Place(saved, Displays(), options_.width, options_.height);
    restored_ = saved.has_value() && state_.rect == saved->rect;
    x = state_.rect.x;
    y = state_.rect.y;
  } else {
    state_.rect = {0, 0, options_.width, options_.height};
  }
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (state_.maximized) flags |= SDL_WINDOW_MAXIMIZED;
  if (state_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ = SDL_CreateWindow("Wobble Zoo", x, y, state_.rect.w, state_.rect.h, flags);
  if (!window_) {
    log::Error("Cannot open the window: {}", SDL_GetError());
    return;
  }
  SDL_SetWindowMinimumSize(window_, WindowState::kMinWidth, WindowState::kMinHeight);
  if (options_.restore && !state_.fullscreen && !state_.maximized) askedAt_ = SDL_Point{x, y};
  TrackState();
  stateDirty_ = false;  // nothing to write until the player moves something
}

SdlWindow::~SdlWindow() {
  if (!window_) return;
  SaveState();
  SDL_DestroyWindow(window_);
}

Vec2 SdlWindow::WindowSize() const {
  int w = 0, h = 0;
  if (window_) SDL_GetWindowSize(window_, &w, &h);
  return {float(w), float(h)};
}

Vec2 SdlWindow::OutputSize() const {
  if (output_) return {float(output_->width()), float(output_->height())};
  int w = 0, h = 0;
  if (window_) SDL_GetWindowSizeInPixels(window_, &w, &h);
  return {float(w), float(h)};
}

Vec2 SdlWindow::OutputScale() const {
  Vec2 win = WindowSize(), out = OutputSize();
  if (win.x <= 0 || win.y <= 0 || out.x <= 0 || out.y <= 0) return {1, 1};
  return {out.x / win.x, out.y / win.y};
}

bool SdlWindow::PollEvents(Input& input) {
  bool running = true;
  SDL_Event e;
  while (SDL_PollEvent(&e))
    if (!HandleEvent(e, input)) running = false;
  if (!framed_ && settlePolls_ < kSettlePolls) FitFrameToDisplay();
  // Moves reported from here on are the player's.
  if (askedAt_ && ++settlePolls_ >= kSettlePolls) askedAt_.reset();
  // A drag or a resize sends a stream of changes: write once they settle.
  if (stateDirty_ && SDL_GetTicks64() - dirtySince_ >= 1000) SaveState();
  return running;
}

void SdlWindow::FitFrameToDisplay() {
  if (!window_ || fullscreen() || (SDL_GetWindowFlags(window_) & SDL_WINDOW_MAXIMIZED)) return;
  WindowFrame frame;
  if (SDL_GetWindowBordersSize(window_, &frame.top, &frame.left, &frame.bottom, &frame.right) != 0) return;
  // Not framed (yet): nothing to fit around, and no window manager to move it.
  if (frame.top + frame.left + frame.bottom + frame.right == 0) return;
  framed_ = true;
  SDL_Rect u;
  const int display = SDL_GetWindowDisplayIndex(window_);
  if (display < 0 || SDL_GetDisplayUsableBounds(display, &u) != 0) return;
  const DesktopRect usable{u.x, u.y, u.w, u.h};
  DesktopRect inside;
  SDL_GetWindowPosition(window_, &inside.x, &inside.y);
  SDL_GetWindowSize(window_, &inside.w, &inside.h);
  const bool tooBig = inside.w + frame.left + frame.right > usable.w || inside.h + frame.top + frame.bottom > usable.h;
  if (restored_ && !tooBig) return;  // where the player left it
  const DesktopRect fit = WindowState::FitFramed(inside, frame, usable, !restored_);
  const DesktopRect framedNow{inside.x - frame.left, inside.y - frame.top, inside.w + frame.left + frame.right,
                              inside.h + frame.top + frame.bottom};
  const bool outside = framedNow.x < usable.x || framedNow.y < usable.y ||
                       framedNow.x + framedNow.w > usable.x + usable.w || framedNow.y + framedNow.h > usable.y + usable.h;
  if (!outside || fit == inside) return;
  SDL_SetWindowSize(window_, fit.w, fit.h);
  SDL_SetWindowPosition(window_, fit.x, fit.y);
  TrackState();
}

bool SdlWindow::NoWindowManager() const {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window_ || !SDL_GetWindowWMInfo(window_, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  Display* display = info.info.x11.display;
  // A window manager that follows the desktop's conventions says so on the root window.
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return true;
  Atom type = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  const int status = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, AnyPropertyType,
                                        &type, &format, &items, &after, &data);
  if (data) XFree(data);
  return status != Success || items == 0;
#else
  return false;
#endif
}

void SdlWindow::SetFullscreen(bool on) {
  if (!window_ || on == fullscreen()) return;
  // With no window manager the window covers its display itself: asking for
  // full screen would change what the game draws for, not the window.
  if (ownFullscreen_ || (on && NoWindowManager())) {
    SDL_Rect b;
    const int display = SDL_GetWindowDisplayIndex(window_);
    if (on && (display < 0 || SDL_GetDisplayBounds(display, &b) != 0)) return;
    ownFullscreen_ = on;
    if (on) {
      SDL_SetWindowPosition(window_, b.x, b.y);
      SDL_SetWindowSize(window_, b.w, b.h);
    } else {
      SDL_SetWindowSize(window_, state_.rect.w, state_.rect.h);
      SDL_SetWindowPosition(window_, state_.rect.x, state_.rect.y);
    }
    TrackState();
    return;
  }
  if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
    log::Warning("Cannot switch full screen {}: {}", on ? "on" : "off", SDL_GetError());
    return;
  }
  // Not every video driver puts the window back by itself.
  if (!on && !state_.maximized) {
    SDL_SetWindowSize(window_, state_.rect.w, state_.rect.h);
    SDL_SetWindowPosition(window_, state_.rect.x + placeOffset_.x, state_.rect.y + placeOffset_.y);
  }
  TrackState();
}

bool SdlWindow::fullscreen() const {
  return window_ && (ownFullscreen_ || (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0);
}

bool SdlWindow::shown() const {
  if (!window_) return false;
  Uint32 f = SDL_GetWindowFlags(window_);
  return (f & SDL_WINDOW_SHOWN) && !(f & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN));
}

int SdlWindow::VsyncRate() const {
  SDL_Renderer* r = window_ ? SDL_GetRenderer(window_) : nullptr;
  SDL_RendererInfo info;
  if (!r || SDL_GetRendererInfo(r, &info) != 0 || !(info.flags & SDL_RENDERER_PRESENTVSYNC)) return 0;
  SDL_DisplayMode mode;
  if (SDL_GetWindowDisplayMode(window_, &mode) == 0 && mode.refresh_rate > 0) return mode.refresh_rate;
  int display = SDL_GetWindowDisplayIndex(window_);
  if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0)
    return mode.refresh_rate;
  return 60;  // unknown: the common rate; the frame pacer checks it
}

void SdlWindow::SetIcon(const std::string& imagePath) {
  if (!window_) return;
  SDL_Surface* icon = nullptr;
  if (SDL_RWops* rw = SDL_RWFromFile(imagePath.c_str(), "rb")) {
    icon = IMG_LoadSizedSVG_RW(rw, 128, 128);
    SDL_RWclose(rw);
  }
  if (!icon) {
    log::Warning("Cannot load the window icon {}: {}", imagePath, SDL_GetError());
    return;
  }
  SDL_SetWindowIcon(window_, icon);
  SDL_FreeSurface(icon);
}

void SdlWindow::TrackState() {
  if (!window_) return;
  const Uint32 f = SDL_GetWindowFlags(window_);
  WindowState s = state_;
  s.fullscreen = ownFullscreen_ || (f & SDL_WINDOW_FULLSCREEN) != 0;
  const bool minimized = (f & SDL_WINDOW_MINIMIZED) != 0;
  if (!minimized) s.maximized = (f & SDL_WINDOW_MAXIMIZED) != 0;
  // Only a plain window says where the window goes when it is restored.
  if (!s.fullscreen && !s.maximized && !minimized) {
    SDL_GetWindowPosition(window_, &s.rect.x, &s.rect.y);
    s.rect.x -= placeOffset_.x;
    s.rect.y -= placeOffset_.y;
    SDL_GetWindowSize(window_, &s.rect.w, &s.rect.h);
  }
  if (s == state_) return;
  state_ = s;
  if (!stateDirty_) dirtySince_ = SDL_GetTicks64();
  stateDirty_ = true;
}

void SdlWindow::SaveState() {
  if (!stateDirty_ || options_.stateFile.empty()) return;
  stateDirty_ = false;
  state_.Save(options_.stateFile);
}

void SdlWindow::OnWindowEvent(const SDL_WindowEvent& e, Input& input) {
  switch (e.event) {
    case SDL_WINDOWEVENT_CLOSE:
      input.CloseWindow();
      break;
    case SDL_WINDOWEVENT_MOVED:
      // Where the window manager put the new window, against where it was
      // asked to: the same offset comes back on every start.
      if (askedAt_) {
        SDL_Point offset{e.data1 - askedAt_->x, e.data2 - askedAt_->y};
        if (std::abs(offset.x) < kMaxFrame && std::abs(offset.y) < kMaxFrame) placeOffset_ = offset;
      }
      TrackState();
      break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_RESTORED:
      TrackState();
      break;
    default:
      break;
  }
}

bool SdlWindow::HandleKey(const SDL_KeyboardEvent& key, Input& input) {
  if (key.repeat) return true;
  const SDL_Keycode code = key.keysym.sym;
  const bool enter = code == SDLK_RETURN || code == SDLK_KP_ENTER;
  if (code == SDLK_F11 || (enter && (key.keysym.mod & KMOD_ALT))) {
    if (key.type == SDL_KEYDOWN) SetFullscreen(!fullscreen());
    return true;
  }
  if (auto k = GameKey(code)) {
    if (key.type == SDL_KEYDOWN) input.KeyDown(*k);
    else input.KeyUp(*k);
  }
  return true;
}

bool SdlWindow::HandleEvent(const SDL_Event& e, Input& input) {
  auto mouse = [this](int x, int y) {
    Vec2 s = OutputScale();
    return Vec2(float(x) * s.x, float(y) * s.y);
  };
  // Finger positions are 0..1 across the window.
  auto finger = [this](float x, float y) {
    Vec2 out = OutputSize();
    return Vec2(x * out.x, y * out.y);
  };
  AppStateEvent(e, input);
  // One pointer: the mouse and a finger never press at once. The copies SDL
  // makes of one as the other (touch as mouse, mouse as touch) are dropped.
  switch (e.type) {
    case SDL_QUIT:
      return false;
    case SDL_WINDOWEVENT:
      if (window_ && e.window.windowID == SDL_GetWindowID(window_)) OnWindowEvent(e.window, input);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || finger_) break;
      mouseDown_ = e.type == SDL_MOUSEBUTTONDOWN;
      if (mouseDown_) input.PointerDown(mouse(e.button.x, e.button.y));
      else input.PointerUp(mouse(e.button.x, e.button.y));
      break;
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID || finger_) break;
      input.PointerMove(mouse(e.motion.x, e.motion.y));
      break;
    case SDL_FINGERDOWN:
      if (e.tfinger.touchId == SDL_MOUSE_TOUCHID || finger_ || mouseDown_) break;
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
    case SDL_MOUSEWHEEL: {
      // Touchpads send fractions of a notch; some devices report the turn reversed.
      float notches = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.preciseY : e.wheel.preciseY;
      if (e.wheel.which == SDL_TOUCH_MOUSEID || notches == 0) break;
      input.Wheel(mouse(e.wheel.mouseX, e.wheel.mouseY), notches);
      break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      return HandleKey(e.key, input);
    default:
      break;
  }
  return true;
}

}  // namespace wz

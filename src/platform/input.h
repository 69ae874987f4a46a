#pragma once
// Input: pointers (the mouse and fingers), the mouse wheel, the game's keys
// the app's pause and focus changes and the player's close of the window,
// fed through one event queue by the window and by tests alike.
#include <deque>
#include <vector>

#include "platform/math.h"

namespace wz {

enum class Key { Escape, Space, Down, Left, Right, P, Count };

struct InputEvent {
  enum class Type {
    PointerDown,
    PointerMove,
    PointerUp,
    KeyDown,
    KeyUp,
    Wheel,
    Paused,
    Resumed,
    FocusLost,
    FocusGained,
    WindowClose
  } type;
  Vec2 screen;  // pointer and wheel events: output pixels, y down
  Key key = Key::Escape;
  int pointerId = 0;  // the mouse and the first finger are 0
  float wheel = 0;    // notches; positive turns away from the player (scrolls up)
};

class Input {
 public:
  // Queue (window backend, tests, bot).
  void Push(InputEvent e) { queue_.push_back(e); }
  void PointerDown(Vec2 screen, int pointerId = 0) {
    PushPointer(InputEvent::Type::PointerDown, screen, pointerId);
  }
  void PointerMove(Vec2 screen, int pointerId = 0) {
    PushPointer(InputEvent::Type::PointerMove, screen, pointerId);
  }
  void PointerUp(Vec2 screen, int pointerId = 0) {
    PushPointer(InputEvent::Type::PointerUp, screen, pointerId);
  }
  // The wheel turned by `notches` with the mouse at `screen`.
  void Wheel(Vec2 screen, float notches) {
    InputEvent e{InputEvent::Type::Wheel, screen};
    e.wheel = notches;
    Push(e);
  }
  void KeyDown(Key k) { Push({InputEvent::Type::KeyDown, {}, k}); }
  void KeyUp(Key k) { Push({InputEvent::Type::KeyUp, {}, k}); }
  // Minimised or sent to the background (true), back again (false).
  void AppPaused(bool paused) { Push({paused ? InputEvent::Type::Paused : InputEvent::Type::Resumed, {}}); }
  void AppFocus(bool focused) { Push({focused ? InputEvent::Type::FocusGained : InputEvent::Type::FocusLost, {}}); }
  // The player closed the window (its close button, the window manager).
  void CloseWindow() { Push({InputEvent::Type::WindowClose, {}}); }

  // State for this frame, read by game code.
  bool GetKey(Key k) const { return held_[int(k)]; }
  bool GetKeyDown(Key k) const { return down_[int(k)]; }
  bool GetKeyUp(Key k) const { return up_[int(k)]; }
  Vec2 pointerPosition() const { return pointer_; }
  bool pointerHeld() const { return pointerHeld_; }

  // Replays: the live events waiting are dropped (the recorded ones count).
  void DropQueued() { queue_.clear(); }

  // Engine: takes this frame's events and updates the key state.
  std::vector<InputEvent> BeginFrame();

 private:
  void PushPointer(InputEvent::Type type, Vec2 screen, int pointerId) {
    InputEvent e{type, screen};
    e.pointerId = pointerId;
    Push(e);
  }
  std::deque<InputEvent> queue_;
  bool held_[int(Key::Count)] = {};
  bool down_[int(Key::Count)] = {};
  bool up_[int(Key::Count)] = {};
  Vec2 pointer_;
  bool pointerHeld_ = false;
};

}  // namespace wz

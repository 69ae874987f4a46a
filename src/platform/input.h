#pragma once
// Input: one pointer (mouse or touch) and the game's keys, fed through one
// event queue by the window and by tests alike.
#include <deque>
#include <vector>

#include "platform/math.h"

namespace wz {

enum class Key { Escape, Space, Down, Left, Right, P, Count };

struct InputEvent {
  enum class Type { PointerDown, PointerMove, PointerUp, KeyDown, KeyUp } type;
  Vec2 screen;  // pointer events: output pixels, y down
  Key key = Key::Escape;
};

class Input {
 public:
  // Queue (window backend, tests, bot).
  void Push(InputEvent e) { queue_.push_back(e); }
  void PointerDown(Vec2 screen) { Push({InputEvent::Type::PointerDown, screen}); }
  void PointerMove(Vec2 screen) { Push({InputEvent::Type::PointerMove, screen}); }
  void PointerUp(Vec2 screen) { Push({InputEvent::Type::PointerUp, screen}); }
  void KeyDown(Key k) { Push({InputEvent::Type::KeyDown, {}, k}); }
  void KeyUp(Key k) { Push({InputEvent::Type::KeyUp, {}, k}); }

  // State for this frame, read by game code.
  bool GetKey(Key k) const { return held_[int(k)]; }
  bool GetKeyDown(Key k) const { return down_[int(k)]; }
  bool GetKeyUp(Key k) const { return up_[int(k)]; }
  Vec2 pointerPosition() const { return pointer_; }
  bool pointerHeld() const { return pointerHeld_; }

  // Engine: takes this frame's events and updates the key state.
  std::vector<InputEvent> BeginFrame();

 private:
  std::deque<InputEvent> queue_;
  bool held_[int(Key::Count)] = {};
  bool down_[int(Key::Count)] = {};
  bool up_[int(Key::Count)] = {};
  Vec2 pointer_;
  bool pointerHeld_ = false;
};

}  // namespace wz

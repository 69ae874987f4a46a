#include "platform/input.h"

#include <algorithm>

namespace wz {

std::vector<InputEvent> Input::BeginFrame() {
  std::fill(std::begin(down_), std::end(down_), false);
  std::fill(std::begin(up_), std::end(up_), false);
  std::vector<InputEvent> events(queue_.begin(), queue_.end());
  queue_.clear();
  for (const InputEvent& e : events) {
    const int k = int(e.key);
    // The pointer state follows the first pointer; other fingers are routed only.
    const bool primary = e.pointerId == 0;
    switch (e.type) {
      case InputEvent::Type::PointerDown:
        if (!primary) break;
        pointer_ = e.screen;
        pointerHeld_ = true;
        break;
      case InputEvent::Type::PointerMove:
        if (primary) pointer_ = e.screen;
        break;
      case InputEvent::Type::PointerUp:
        if (!primary) break;
        pointer_ = e.screen;
        pointerHeld_ = false;
        break;
      case InputEvent::Type::Wheel:
        break;
      case InputEvent::Type::KeyDown:
        if (k < 0 || k >= int(Key::Count)) break;
        // A second press without a release (auto-repeat) is not a new press.
        if (!held_[k]) down_[k] = true;
        held_[k] = true;
        break;
      case InputEvent::Type::KeyUp:
        if (k < 0 || k >= int(Key::Count)) break;
        if (held_[k]) up_[k] = true;
        held_[k] = false;
        break;
      case InputEvent::Type::Paused:
      case InputEvent::Type::Resumed:
      case InputEvent::Type::FocusLost:
      case InputEvent::Type::FocusGained:
      case InputEvent::Type::WindowClose:
        break;  // the engine's to deliver
    }
  }
  return events;
}

}  // namespace wz

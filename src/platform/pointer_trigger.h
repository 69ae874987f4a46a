#pragma once
// An event trigger: calls functions on the pointer events that reach its
// object. It takes a press like any pointer handler, so it captures the
// pointer until the release; each entry hears one kind of event.
#include <functional>
#include <vector>

#include "platform/ui.h"

namespace wz {

enum class PointerEventType { Down, Up, Click, Move, Cancel };

class PointerTrigger : public ComponentBase<PointerTrigger>, public PointerHandler {
 public:
  using Callback = std::function<void(const PointerEvent&)>;
  struct Entry {
    PointerEventType eventType;
    Callback callback;
  };
  // In the order they were added; a copied trigger calls the same functions.
  std::vector<Entry> triggers;

  void Add(PointerEventType eventType, Callback callback);

  void OnPointerDown(const PointerEvent& e) override { Run(PointerEventType::Down, e); }
  void OnPointerUp(const PointerEvent& e) override { Run(PointerEventType::Up, e); }
  void OnPointerClick(const PointerEvent& e) override { Run(PointerEventType::Click, e); }
  void OnPointerMove(const PointerEvent& e) override { Run(PointerEventType::Move, e); }
  void OnPointerCancel(const PointerEvent& e) override { Run(PointerEventType::Cancel, e); }

 private:
  void Run(PointerEventType eventType, const PointerEvent& e);
};

}  // namespace wz

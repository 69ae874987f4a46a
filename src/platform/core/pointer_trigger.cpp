#include "platform/pointer_trigger.h"

namespace wz {

void PointerTrigger::Add(PointerEventType eventType, Callback callback) {
  if (callback) triggers.push_back({eventType, std::move(callback)});
}

void PointerTrigger::Run(PointerEventType eventType, const PointerEvent& e) {
  // A callback may add entries or destroy the trigger's window: call a copy.
  std::vector<Callback> due;
  for (const Entry& entry : triggers)
    if (entry.eventType == eventType) due.push_back(entry.callback);
  for (const Callback& fn : due) fn(e);
}

}  // namespace wz

#include "platform/toggle.h"

#include <algorithm>
#include <cmath>

namespace wz {

namespace {
constexpr float kKnobSpeed = 18;  // per second, towards the knob's place
}  // namespace

void Toggle::SetIsOn(bool on) { Set(on, true); }

void Toggle::SetIsOnWithoutNotify(bool on) { Set(on, false); }

void Toggle::Set(bool on, bool notify) {
  bool changed = on != on_;
  on_ = on;
  if (SceneObject* g = onGraphic.get()) g->SetActive(on_);
  if (changed && notify) onValueChanged.Invoke(on_);
}

void Toggle::OnPointerClick(const PointerEvent&) {
  if (interactable && GroupsAllowInteraction(*object())) SetIsOn(!on_);
}

void Toggle::OnStart() {
  // The graphics were wired after the component was added: show the state they stand for.
  if (SceneObject* g = onGraphic.get()) g->SetActive(on_);
  if (Rect* k = knob.get()) k->anchoredPosition.x = on_ ? knobOnX : knobOffX;
}

void Toggle::OnUpdate() {
  Rect* k = knob.get();
  if (!k) return;
  // Real time: a switch in a window that pauses the game still moves.
  float target = on_ ? knobOnX : knobOffX;
  float t = std::min(1.f, Time::unscaledDeltaTime() * kKnobSpeed);
  float& x = k->anchoredPosition.x;
  x += (target - x) * t;
  if (std::abs(target - x) < 0.5f) x = target;
}

}  // namespace wz

/*
 * Keeps a slider's value inside its range and its fill and handle in step with it. Pointer
 * positions become a fraction of the track's width, then a value between min_ and max_. Range
 * changes, setters and pointer moves all end in Set, which clamps, stores, redraws and then
 * notifies.
 */
#include "platform/slider.h"

#include <algorithm>

namespace wz {

void Slider::SetRange(float min, float max) {
  if (max < min) std::swap(min, max);
  min_ = min;
  max_ = max;
  // Clamps the old value into the new range: 8 becomes 5 under 0 to 5, and listeners hear of it.
  Set(value_, true);
}

float Slider::normalizedValue() const { return max_ > min_ ? (value_ - min_) / (max_ - min_) : 0; }

void Slider::SetValue(float v) { Set(v, true); }

void Slider::SetValueWithoutNotify(float v) { Set(v, false); }

void Slider::Set(float v, bool notify) {
  v = std::clamp(v, min_, max_);
  bool changed = v != value_;
  value_ = v;
  UpdateVisuals();
  if (changed && notify) onValueChanged.Invoke(value_);
}

void Slider::UpdateVisuals() {
  const float t = normalizedValue();
  if (Rect* fill = fillRect.get()) {
    fill->anchorMin = {0, fill->anchorMin.y};
    fill->anchorMax = {t, fill->anchorMax.y};
  }
  if (Rect* handle = handleRect.get()) {
    handle->anchorMin = {t, handle->anchorMin.y};
    handle->anchorMax = {t, handle->anchorMax.y};
    handle->anchoredPosition.x = 0;
  }
}

void Slider::FollowPointer(Vec2 screen) {
  const Rect* track = object()->GetComponent<Rect>();
  if (!track) return;
  const float w = track->CanvasRect().w;
  if (w <= 0) return;
  // Adding pivot.x * w measures from the left edge: x 50, width 200 and pivot 0.5 give 0.75.
  float t = (track->ScreenToLocal(screen).x + track->pivot.x * w) / w - grab_;
  Set(Lerp(min_, max_, std::clamp(t, 0.f, 1.f)), true);
}

void Slider::OnPointerDown(const PointerEvent& e) {
  held_ = true;
  grab_ = 0;
  const Rect* handle = handleRect.get();
  if (handle && handle->object()->activeInHierarchy() && handle->ContainsScreenPoint(e.screen)) {
    // Taken by the handle: keep the finger where it is on it.
    const Rect* track = object()->GetComponent<Rect>();
    const float w = track ? track->CanvasRect().w : 0;
    // A press at 0.55 with the value at 0.5 stores 0.05, which FollowPointer subtracts so the
    // handle does not jump.
    if (w > 0) grab_ = (track->ScreenToLocal(e.screen).x + track->pivot.x * w) / w - normalizedValue();
    return;
  }
  FollowPointer(e.screen);  // a tap on the track
}

void Slider::OnPointerMove(const PointerEvent& e) {
  if (held_) FollowPointer(e.screen);
}

void Slider::OnPointerUp(const PointerEvent&) { held_ = false; }

void Slider::OnDrag(const PointerEvent& e) { FollowPointer(e.screen); }

}  // namespace wz

#pragma once
// A horizontal slider: a value in a range, shown by a fill from the left end
// and a handle at the value. A tap on the track jumps the value there; the
// handle drags (grabbed where the finger took it, so it does not jump).
#include "platform/listeners.h"
#include "platform/ui.h"

namespace wz {

class Slider : public ComponentBase<Slider>, public PointerHandler, public DragHandler, public Control {
 public:
  Ref<Handle<Rect>> fillRect;    // stretched from the left end to the value
  Ref<Handle<Rect>> handleRect;  // centred on the value, along the slider's own rectangle

  float minValue() const { return min_; }
  float maxValue() const { return max_; }
  // Keeps the value inside; a value moved by the new range is reported.
  void SetRange(float min, float max);
  float value() const { return value_; }
  float normalizedValue() const;
  // Clamps into the range; the handlers hear of a change.
  void SetValue(float v);
  void SetValueWithoutNotify(float v);

  // Called with the new value when it changes.
  Listeners<float> onValueChanged;

  void OnPointerDown(const PointerEvent& e) override;
  void OnPointerMove(const PointerEvent& e) override;
  void OnPointerUp(const PointerEvent& e) override;
  void OnDrag(const PointerEvent& e) override;
  void OnStart() override { UpdateVisuals(); }

 private:
  void Set(float v, bool notify);
  void FollowPointer(Vec2 screen);
  void UpdateVisuals();

  float min_ = 0, max_ = 1, value_ = 0;
  bool held_ = false;
  float grab_ = 0;  // where on the handle the finger took it, as a share of the track
};

}  // namespace wz

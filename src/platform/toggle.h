#pragma once
// An on/off switch: a tap flips it. The on graphic shows while it is on, and
// an optional knob slides between its off and on places on real time.
#include "platform/listeners.h"
#include "platform/ui.h"

namespace wz {

class Toggle : public ComponentBase<Toggle>, public PointerHandler, public Control {
 public:
  Ref<Handle<SceneObject>> onGraphic;    // active while on
  Ref<Handle<Rect>> knob;                // optional
  float knobOffX = 0, knobOnX = 0;  // the knob's anchored x when off and on

  bool isOn() const { return on_; }
  // The handlers hear of a change.
  void SetIsOn(bool on);
  void SetIsOnWithoutNotify(bool on);

  // Called with the new state when it changes.
  Listeners<bool> onValueChanged;

  void OnPointerClick(const PointerEvent&) override;
  void OnStart() override;
  void OnUpdate() override;

 private:
  void Set(bool on, bool notify);
  bool on_ = false;
};

}  // namespace wz

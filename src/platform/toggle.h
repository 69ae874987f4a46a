#pragma once
// An on/off switch: a tap flips it. The on graphic shows while it is on, and
// an optional knob slides between its off and on places on real time.
#include "platform/listeners.h"
#include "platform/ui.h"

namespace wz {

class Toggle : public ComponentBase<Toggle>, public PointerHandler, public Control {
 public:
  Handle<SceneObject> onGraphic;    // active while on
  Handle<Rect> knob;                // optional
  float knobOffX = 0, knobOnX = 0;  // the knob's anchored x when off and on

  bool isOn() const { return on_; }
  // The handlers hear of a change.
  void SetIsOn(bool on);
  void SetIsOnWithoutNotify(bool on);

  void AddListener(std::function<void(bool)> fn, Listeners<bool>::Key key = "") {
    onValueChanged_.Add(std::move(fn), std::move(key));
  }
  void RemoveListener(const Listeners<bool>::Key& key) { onValueChanged_.Remove(key); }
  void RemoveAllListeners() { onValueChanged_.RemoveAll(); }
  size_t listenerCount() const { return onValueChanged_.size(); }

  void OnPointerClick(const PointerEvent&) override;
  void OnStart() override;
  void OnUpdate() override;
  void RemapReferences(const CloneMap& map) override;

 private:
  void Set(bool on, bool notify);
  bool on_ = false;
  Listeners<bool> onValueChanged_;
};

}  // namespace wz

#pragma once
// A larger touch area for a small button: an invisible child that takes the
// touches around the button and hands them to it, so a finger that lands
// near the button presses and clicks it as if it had landed on it.
#include "platform/pointer_trigger.h"
#include "platform/ui.h"

class ButtonHitZone : public wz::ComponentBase<ButtonHitZone> {
 public:
  float width = 0, height = 0;  // the touch area, canvas units
  // Copied from the button's rectangle by OnValidate.
  wz::Vec2 anchorMin{0.5f, 0.5f};
  wz::Vec2 anchorMax{0.5f, 0.5f};
  wz::Vec2 pivot{0.5f, 0.5f};
  bool created = false;

  // Draws nothing, but takes touches.
  class EmptyGraphic : public wz::Graphic {
   public:
    void DrawUI(wz::Renderer&, wz::RectF, float) override {}
    std::unique_ptr<wz::Component> CloneComponent() const override {
      return std::make_unique<EmptyGraphic>(*this);
    }
  };

  // The designer's check after setting the size: the area never comes out
  // smaller than the button itself and takes the button's anchors and pivot.
  void OnValidate();
  // Makes the "Button Hit Zone" child, once.
  void createHitZone();
  // One entry of `trigger` that calls `method` on events of `eventType`.
  static void addEventTriggerListener(wz::PointerTrigger& trigger, wz::PointerEventType eventType,
                                      wz::PointerTrigger::Callback method);
  // The zone's object once it is made.
  wz::SceneObject* hitZone() const { return trigger_ ? trigger_->object() : nullptr; }

  void OnStart() override { createHitZone(); }
  void RemapReferences(const wz::CloneMap& map) override;

 private:
  void AddForwarders(wz::PointerTrigger& trigger);
  // Hands an event on to the pointer handlers of the button's object.
  void Forward(wz::PointerEventType eventType, const wz::PointerEvent& e);
  wz::Handle<wz::PointerTrigger> trigger_;
};

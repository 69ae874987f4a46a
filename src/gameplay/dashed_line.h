#pragma once
// The dashed start line at the top of the field, and (the same component)
// the vertical guide under the held animal. The line's sensor counts the
// animal colliders inside it and remembers the animal that entered last.
#include <vector>

#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/sprites.h"

class Jelly;

class DashedLine : public wz::Drawable {
 public:
  int triggerStayCount = 0;
  wz::Handle<Jelly> triggeredJelly;

  bool IsAnimalStay() const { return triggerStayCount > 0; }
  void ResetTriggerStayCount() { triggerStayCount = 0; }
  Jelly* GetTriggeredJelly() const { return triggeredJelly.get(); }
  // The count after taking off the colliders of animals that left play while
  // inside (merged, hidden or destroyed: they send no leave events).
  int StayCount();

  void OnSensorEnter(wz::Collider* other) override;
  void OnSensorLeave(wz::Collider* other) override;
  void OnLateUpdate() override { StayCount(); }

  // Drawing: dashes along the line from its object's position.
  float length = 9.6f;  // world units
  bool vertical = false;
  float thickness = 0.08f;
  float dash = 0.28f, gap = 0.18f;
  wz::Color color = wz::Color::Red();
  void Draw(wz::Renderer& r, const wz::Camera& cam) override;
  std::unique_ptr<wz::Component> CloneComponent() const override {
    return std::make_unique<DashedLine>(*this);
  }

 private:
  // The colliders that entered and are still counted.
  std::vector<wz::Handle<wz::Collider>> inside_;
};

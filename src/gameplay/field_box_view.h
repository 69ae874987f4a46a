#pragma once
// Draws the framed box that holds the pile.
#include "platform/sprites.h"

class FieldBoxView : public wz::Drawable {
 public:
  float left = -4.8f, right = 4.8f, bottom = -8.f, top = 6.5f;
  float frame = 0.32f;  // thickness of the frame, world units
  void Draw(wz::Renderer& r, const wz::Camera& cam) override;
  std::unique_ptr<wz::Component> CloneComponent() const override {
    return std::make_unique<FieldBoxView>(*this);
  }
};

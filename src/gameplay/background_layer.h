#pragma once
// One layer of the backdrop behind the field: soft round hills placed
// around its object, so moving the object (a Parallax on it) moves them all.
#include <vector>

#include "platform/sprites.h"

class BackgroundLayer : public wz::Drawable {
 public:
  struct Hill {
    wz::Vec2 center;  // world units from the layer's object
    float radius = 1;
    wz::Color color;
  };
  std::vector<Hill> hills;
  // Painted into the field's backdrop picture (FieldBoxView::PaintBehind)
  // instead of drawing itself every frame.
  bool inBackdrop = false;
  void Draw(wz::Renderer& r, const wz::Camera& cam) override;
  // The hills, moved on the output by `shift` pixels.
  void Paint(wz::Renderer& r, const wz::Camera& cam, wz::Vec2 shift) const;
  std::unique_ptr<wz::Component> CloneComponent() const override {
    return std::make_unique<BackgroundLayer>(*this);
  }
};

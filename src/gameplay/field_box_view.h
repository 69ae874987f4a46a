#pragma once
// Draws the framed box that holds the pile.
#include <array>

#include "platform/sprites.h"

class FieldBoxView : public wz::Drawable {
 public:
  float left = -4.8f, right = 4.8f, bottom = -8.f, top = 6.5f;
  float frame = 0.32f;  // thickness of the frame, world units
  void Draw(wz::Renderer& r, const wz::Camera& cam) override;
  std::unique_ptr<wz::Component> CloneComponent() const override {
    return std::make_unique<FieldBoxView>(*this);
  }

 private:
  // The backdrop is the same picture every frame: it is painted once into a
  // texture the size of the camera's picture and painted again only when
  // what it depends on changes (a resized window, a moved camera, new sizes).
  // What the picture depends on: the viewport, where the world's origin
  // falls, the scale, and the box's sides and frame.
  using Keys = std::array<float, 12>;
  struct Painted {
    wz::TexturePtr texture;
    Keys values{};  // what the picture was painted for
  };
  void Paint(wz::Renderer& r, const wz::Camera& cam, wz::Vec2 shift) const;
  wz::NotCopied<Painted> painted_;
};

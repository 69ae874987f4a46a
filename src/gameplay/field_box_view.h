#pragma once
// Draws the framed box that holds the pile, over the backdrop behind it.
#include <vector>

#include "platform/sprites.h"

class BackgroundLayer;

class FieldBoxView : public wz::Drawable {
 public:
  float left = -4.8f, right = 4.8f, bottom = -8.f, top = 6.5f;
  float frame = 0.32f;  // thickness of the frame, world units
  // The layer is painted into this view's picture, beneath the box and over
  // the camera's background colour, in the order given; it no longer draws
  // itself.
  void PaintBehind(BackgroundLayer* layer);
  void Draw(wz::Renderer& r, const wz::Camera& cam) override;
  std::unique_ptr<wz::Component> CloneComponent() const override {
    return std::make_unique<FieldBoxView>(*this);
  }
  // A copy of the box paints the copies of layers cloned with it.

 private:
  // The backdrop is the same picture every frame: the camera's background,
  // the layers behind and the box are painted once into an opaque texture
  // the size of the camera's picture, copied without blending each frame, and
  // painted again only when what it depends on changes (a resized window, a
  // moved camera or layer, new sizes or colours).
  struct Painted {
    wz::TexturePtr texture;
    std::vector<float> values;  // what the picture was painted for
  };
  void Paint(wz::Renderer& r, const wz::Camera& cam, wz::RectF area, wz::Vec2 shift) const;
  // What the picture shows, as numbers: equal numbers, the same picture.
  void Describe(const wz::Camera& cam, wz::RectF area, std::vector<float>& out) const;
  std::vector<wz::Ref<wz::Handle<BackgroundLayer>>> behind_;
  wz::NotCopied<Painted> painted_;
  std::vector<float> now_;  // scratch
};

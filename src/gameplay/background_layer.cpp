/*
 * Paints the hills as filled circles, with centres and radii scaled from world units to pixels;
 * later hills cover earlier ones.
 */
#include "gameplay/background_layer.h"

using namespace wz;

void BackgroundLayer::Draw(Renderer& r, const Camera& cam) {
  if (!inBackdrop) Paint(r, cam, {0, 0});
}

void BackgroundLayer::Paint(Renderer& r, const Camera& cam, Vec2 shift) const {
  const float ppu = cam.PixelsPerUnit();
  const Vec3 at = transform().position();
  for (const Hill& h : hills)
    r.FillCircle(cam.WorldToScreen(at + Vec3(h.center)) + shift, h.radius * ppu, h.color);
}

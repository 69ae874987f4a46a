#include "gameplay/background_layer.h"

using namespace wz;

void BackgroundLayer::Draw(Renderer& r, const Camera& cam) {
  const float ppu = cam.PixelsPerUnit();
  const Vec3 at = transform().position();
  for (const Hill& h : hills) r.FillCircle(cam.WorldToScreen(at + Vec3(h.center)), h.radius * ppu, h.color);
}

/*
 * Draws the drawables handed to it during the interface pass, in the order added, through the main
 * camera.
 */
#include "platform/sprites.h"
#include "platform/ui.h"

namespace wz {

void EffectLayer::Add(Drawable* drawable) {
  if (!drawable) return;
  // Without this flag DrawDrawables would also draw it with the world.
  drawable->drawnByInterface = true;
  drawables_.emplace_back(drawable);
}

void EffectLayer::DrawUI(Renderer& r, RectF, float) {
  Camera* cam = Camera::main();
  if (!cam) return;
  for (const Handle<Drawable>& h : drawables_)
    if (Drawable* d = h.get(); d && d->isActiveAndEnabled()) d->Draw(r, *cam);
}

}  // namespace wz

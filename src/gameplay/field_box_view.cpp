#include "gameplay/field_box_view.h"

#include <algorithm>

#include "gameplay/background_layer.h"
#include "ui/palette.h"

using namespace wz;

namespace {
RectF ScreenRect(const Camera& cam, Vec2 shift, float l, float b, float r, float t) {
  Vec2 p0 = cam.WorldToScreen({l, t, 0}) + shift, p1 = cam.WorldToScreen({r, b, 0}) + shift;
  return {p0.x, p0.y, p1.x - p0.x, p1.y - p0.y};
}

bool Shows(const BackgroundLayer& layer) { return layer.enabled() && layer.object()->activeInHierarchy(); }
}  // namespace

void FieldBoxView::PaintBehind(BackgroundLayer* layer) {
  if (!layer) return;
  layer->inBackdrop = true;
  behind_.emplace_back(layer);
}

void FieldBoxView::Paint(Renderer& r, const Camera& cam, RectF area, Vec2 shift) const {
  r.FillRect({area.x + shift.x, area.y + shift.y, area.w, area.h}, cam.background);
  for (const auto& h : behind_)
    if (BackgroundLayer* layer = h.get(); layer && Shows(*layer)) layer->Paint(r, cam, shift);
  float ppu = cam.PixelsPerUnit();
  // Soft shadow, frame and the light inside of the box.
  RectF shadow = ScreenRect(cam, shift, left - frame, bottom - frame - 0.18f, right + frame, top);
  shadow.y += 0.12f * ppu;
  r.FillRoundedRect(shadow, 0.45f * ppu, palette::Shadow);
  r.FillRoundedRect(ScreenRect(cam, shift, left - frame, bottom - frame, right + frame, top), 0.45f * ppu,
                    palette::Frame);
  r.FillRoundedRect(ScreenRect(cam, shift, left, bottom, right, top + 0.4f), 0.2f * ppu,
                    palette::FieldInside);
  // The top of the walls, a little lighter, so the box reads as open.
  r.FillRoundedRect(ScreenRect(cam, shift, left - frame, top - 0.12f, left, top + 0.12f), 0.1f * ppu,
                    palette::FrameDark);
  r.FillRoundedRect(ScreenRect(cam, shift, right, top - 0.12f, right + frame, top + 0.12f), 0.1f * ppu,
                    palette::FrameDark);
}

void FieldBoxView::Describe(const Camera& cam, RectF area, std::vector<float>& out) const {
  const Vec2 origin = cam.WorldToScreen({0, 0, 0});
  const Color sky = cam.background;
  out.assign({area.x, area.y, area.w, area.h, origin.x, origin.y, cam.PixelsPerUnit(), left, right, bottom, top,
              frame, sky.r, sky.g, sky.b, sky.a});
  for (const auto& h : behind_) {
    const BackgroundLayer* layer = h.get();
    if (!layer || !Shows(*layer)) {
      out.push_back(0);
      continue;
    }
    const Vec3 at = layer->transform().position();
    out.insert(out.end(), {1, at.x, at.y, float(layer->hills.size())});
    for (const auto& hill : layer->hills)
      out.insert(out.end(), {hill.center.x, hill.center.y, hill.radius, hill.color.r, hill.color.g, hill.color.b,
                             hill.color.a});
  }
}

void FieldBoxView::Draw(Renderer& r, const Camera& cam) {
  // The camera's picture on the output; the bars cover the rest.
  const RectF area = cam.ViewportPixels({float(r.width()), float(r.height())});
  if (area.w < 1 || area.h < 1) return;
  Describe(cam, area, now_);
  Painted& p = painted_;
  if (!p.texture || now_ != p.values) {
    p.texture = r.PaintTexture(int(area.w), int(area.h), [&] { Paint(r, cam, area, {-area.x, -area.y}); });
    p.values = now_;
  }
  if (!p.texture) {
    Paint(r, cam, area, {0, 0});  // a renderer that cannot keep pictures
    return;
  }
  // Nothing lies beneath but the cleared background, so the copy need not
  // blend; in a see-through shot the sky is left out and the copy keeps the
  // picture see-through.
  r.DrawOpaque(*p.texture, area);
}

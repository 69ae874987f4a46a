#include "gameplay/field_box_view.h"

#include <algorithm>

#include "ui/palette.h"

using namespace wz;

namespace {
RectF ScreenRect(const Camera& cam, Vec2 shift, float l, float b, float r, float t) {
  Vec2 p0 = cam.WorldToScreen({l, t, 0}) + shift, p1 = cam.WorldToScreen({r, b, 0}) + shift;
  return {p0.x, p0.y, p1.x - p0.x, p1.y - p0.y};
}
}  // namespace

void FieldBoxView::Paint(Renderer& r, const Camera& cam, Vec2 shift) const {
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

void FieldBoxView::Draw(Renderer& r, const Camera& cam) {
  // The camera's picture on the output; the bars cover the rest.
  const RectF area = cam.ViewportPixels({float(r.width()), float(r.height())});
  if (area.w < 1 || area.h < 1) return;
  const Vec2 origin = cam.WorldToScreen({0, 0, 0});
  const Keys now = {area.x, area.y, area.w, area.h, origin.x, origin.y, cam.PixelsPerUnit(),
                    left,   right,  bottom, top,    frame};
  Painted& p = painted_;
  if (!p.texture || now != p.values) {
    p.texture = r.PaintTexture(int(area.w), int(area.h), [&] { Paint(r, cam, {-area.x, -area.y}); });
    p.values = now;
  }
  if (!p.texture) {
    Paint(r, cam, {0, 0});  // a renderer that cannot keep pictures
    return;
  }
  r.DrawTexture(*p.texture, area, 0, Color::White());
}

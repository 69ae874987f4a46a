#include "gameplay/field_box_view.h"

#include "ui/palette.h"

using namespace wz;

namespace {
RectF ScreenRect(const Camera& cam, float l, float b, float r, float t) {
  Vec2 p0 = cam.WorldToScreen({l, t, 0}), p1 = cam.WorldToScreen({r, b, 0});
  return {p0.x, p0.y, p1.x - p0.x, p1.y - p0.y};
}
}  // namespace

void FieldBoxView::Draw(Renderer& r, const Camera& cam) {
  float ppu = cam.PixelsPerUnit();
  // Soft shadow, frame and the light inside of the box.
  RectF shadow = ScreenRect(cam, left - frame, bottom - frame - 0.18f, right + frame, top);
  shadow.y += 0.12f * ppu;
  r.FillRoundedRect(shadow, 0.45f * ppu, palette::Shadow);
  r.FillRoundedRect(ScreenRect(cam, left - frame, bottom - frame, right + frame, top), 0.45f * ppu,
                    palette::Frame);
  r.FillRoundedRect(ScreenRect(cam, left, bottom, right, top + 0.4f), 0.2f * ppu, palette::FieldInside);
  // The top of the walls, a little lighter, so the box reads as open.
  r.FillRoundedRect(ScreenRect(cam, left - frame, top - 0.12f, left, top + 0.12f), 0.1f * ppu,
                    palette::FrameDark);
  r.FillRoundedRect(ScreenRect(cam, right, top - 0.12f, right + frame, top + 0.12f), 0.1f * ppu,
                    palette::FrameDark);
}

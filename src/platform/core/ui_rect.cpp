#include <algorithm>
#include <cmath>

#include "platform/core/output_size.h"
#include "platform/sprites.h"
#include "platform/ui.h"

namespace wz {

namespace {

// Canvases fill the main camera's viewport: the reference canvas fits inside
// it and grows along the longer side.
float ScaleFor(RectF area) { return std::min(area.w / kReferenceWidth, area.h / kReferenceHeight); }

RectF CanvasRootRect() {
  RectF area = DrawArea();
  float s = ScaleFor(area);
  Vec2 size = s > 0 ? Vec2{area.w, area.h} / s : Vec2{kReferenceWidth, kReferenceHeight};
  return {-size.x / 2, -size.y / 2, size.x, size.y};
}

// Canvas space (reference pixels, y up, origin at the viewport's centre) to
// output pixels and back.
struct CanvasMapping {
  Vec2 mid;
  float scale;
  Vec2 ToScreen(Vec2 canvas) const { return {mid.x + canvas.x * scale, mid.y - canvas.y * scale}; }
  Vec2 ToCanvas(Vec2 screen) const {
    if (scale <= 0) return {};
    return {(screen.x - mid.x) / scale, (mid.y - screen.y) / scale};
  }
};

CanvasMapping Mapping() {
  RectF area = DrawArea();
  return {area.Center(), ScaleFor(area)};
}

RectF AreaOn(const Renderer& r) { return DrawArea({float(r.width()), float(r.height())}); }

// The Rect this one is laid out in, or null for the canvas itself.
const Rect* ParentRect(const Rect& r) {
  SceneObject* o = r.object();
  if (o->GetComponent<Canvas>()) return nullptr;
  SceneObject* p = o->parent();
  if (!p || p->GetComponent<Canvas>()) return nullptr;
  return p->GetComponent<Rect>();
}

// Where the pivot really is on the canvas and how much the object is scaled:
// a child moves with its parents' scales, as a punched panel carries its labels.
struct Placement {
  Vec2 pivot;
  Vec2 scale;
};

Placement Place(const Rect& r) {
  Vec3 ls = r.transform().lossyScale();
  Vec2 layout = r.PivotCanvasPoint();
  const Rect* parent = ParentRect(r);
  if (!parent) return {layout, {ls.x, ls.y}};
  Placement pp = Place(*parent);
  Vec2 d = layout - parent->PivotCanvasPoint();
  return {pp.pivot + Vec2{d.x * pp.scale.x, d.y * pp.scale.y}, {ls.x, ls.y}};
}

}  // namespace

float CanvasScale(const Renderer& r) { return ScaleFor(AreaOn(r)); }

// ------------------------------------------------------------------ Canvas

Vec2 Canvas::CanvasSize(const Renderer& r) {
  RectF area = AreaOn(r);
  float s = ScaleFor(area);
  if (s <= 0) return {kReferenceWidth, kReferenceHeight};
  return {area.w / s, area.h / s};
}

Vec2 Canvas::CanvasToScreen(Vec2 canvas) const { return Mapping().ToScreen(canvas); }

Vec2 Canvas::ScreenToCanvas(Vec2 screen) const { return Mapping().ToCanvas(screen); }

void Canvas::OnCreate() {
  // Children anchor to the whole screen; a Rect on the canvas says so.
  if (!object()->GetComponent<Rect>()) object()->AddComponent<Rect>()->Stretch();
}

// -------------------------------------------------------------------- Rect

RectF Rect::CanvasRect() const {
  const Rect* parent = ParentRect(*this);
  RectF p = parent ? parent->CanvasRect() : CanvasRootRect();
  Vec2 aMin{p.x + anchorMin.x * p.w, p.y + anchorMin.y * p.h};
  Vec2 aMax{p.x + anchorMax.x * p.w, p.y + anchorMax.y * p.h};
  Vec2 size = aMax - aMin + sizeDelta;
  Vec2 ref{Lerp(aMin.x, aMax.x, pivot.x), Lerp(aMin.y, aMax.y, pivot.y)};
  Vec3 off = transform().localPosition;
  Vec2 at = ref + anchoredPosition + Vec2{off.x, off.y};
  return {at.x - pivot.x * size.x, at.y - pivot.y * size.y, size.x, size.y};
}

Vec2 Rect::PivotCanvasPoint() const {
  RectF r = CanvasRect();
  return {r.x + pivot.x * r.w, r.y + pivot.y * r.h};
}

RectF Rect::ScreenRect() const {
  RectF r = CanvasRect();
  Placement pl = Place(*this);
  Vec2 a = pl.pivot + Vec2{-pivot.x * r.w * pl.scale.x, -pivot.y * r.h * pl.scale.y};
  Vec2 b = pl.pivot + Vec2{(1 - pivot.x) * r.w * pl.scale.x, (1 - pivot.y) * r.h * pl.scale.y};
  CanvasMapping m = Mapping();
  float left = std::min(a.x, b.x), right = std::max(a.x, b.x);
  float bottom = std::min(a.y, b.y), top = std::max(a.y, b.y);
  Vec2 topLeft = m.ToScreen({left, top});
  return {topLeft.x, topLeft.y, (right - left) * m.scale, (top - bottom) * m.scale};
}

Vec2 Rect::ScreenToLocal(Vec2 screen) const {
  CanvasMapping m = Mapping();
  if (m.scale <= 0) return {};
  Vec2 canvas = m.ToCanvas(screen);
  Placement pl = Place(*this);
  Vec2 d = canvas - pl.pivot;
  return {pl.scale.x != 0 ? d.x / pl.scale.x : 0, pl.scale.y != 0 ? d.y / pl.scale.y : 0};
}

bool Rect::ContainsScreenPoint(Vec2 screen) const { return ScreenRect().Contains(screen); }

}  // namespace wz

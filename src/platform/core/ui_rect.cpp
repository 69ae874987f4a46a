#include <algorithm>
#include <cmath>

#include "platform/core/output_size.h"
#include "platform/ui.h"

namespace wz {

namespace {

float ScaleFor(Vec2 out) { return std::min(out.x / kReferenceWidth, out.y / kReferenceHeight); }

RectF CanvasRootRect() {
  Vec2 out = OutputSize();
  float s = ScaleFor(out);
  Vec2 size = s > 0 ? out / s : Vec2{kReferenceWidth, kReferenceHeight};
  return {-size.x / 2, -size.y / 2, size.x, size.y};
}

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

float CanvasScale(const Renderer& r) {
  return ScaleFor({float(r.width()), float(r.height())});
}

// ------------------------------------------------------------------ Canvas

Vec2 Canvas::CanvasSize(const Renderer& r) {
  float s = CanvasScale(r);
  if (s <= 0) return {kReferenceWidth, kReferenceHeight};
  return {float(r.width()) / s, float(r.height()) / s};
}

Vec2 Canvas::CanvasToScreen(Vec2 canvas) const {
  Vec2 out = OutputSize();
  float s = ScaleFor(out);
  return {out.x / 2 + canvas.x * s, out.y / 2 - canvas.y * s};
}

Vec2 Canvas::ScreenToCanvas(Vec2 screen) const {
  Vec2 out = OutputSize();
  float s = ScaleFor(out);
  if (s <= 0) return {};
  return {(screen.x - out.x / 2) / s, (out.y / 2 - screen.y) / s};
}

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
  Vec2 out = OutputSize();
  float s = ScaleFor(out);
  float left = std::min(a.x, b.x), right = std::max(a.x, b.x);
  float bottom = std::min(a.y, b.y), top = std::max(a.y, b.y);
  return {out.x / 2 + left * s, out.y / 2 - top * s, (right - left) * s, (top - bottom) * s};
}

Vec2 Rect::ScreenToLocal(Vec2 screen) const {
  Vec2 out = OutputSize();
  float s = ScaleFor(out);
  if (s <= 0) return {};
  Vec2 canvas{(screen.x - out.x / 2) / s, (out.y / 2 - screen.y) / s};
  Placement pl = Place(*this);
  Vec2 d = canvas - pl.pivot;
  return {pl.scale.x != 0 ? d.x / pl.scale.x : 0, pl.scale.y != 0 ? d.y / pl.scale.y : 0};
}

bool Rect::ContainsScreenPoint(Vec2 screen) const { return ScreenRect().Contains(screen); }

}  // namespace wz

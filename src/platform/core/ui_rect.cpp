/*
 * Turns anchored rectangles into canvas rectangles and then into screen pixels. Canvas units start
 * at the centre of the draw area with y pointing up, and one scale maps them to pixels. A query on
 * a single Rect climbs to its topmost Rect and places each one on the way back down; a caller that
 * walks the tree itself can hand the parent's placement to PlaceRect instead. Enabled canvases
 * share a registry, which Canvas::Live prunes and filters.
 */
#include <algorithm>
#include <cmath>
#include <typeinfo>
#include <unordered_map>

#include "platform/core/output_size.h"
#include "platform/core/ui_internal.h"
#include "platform/scroll_view.h"
#include "platform/sprites.h"

namespace wz {

namespace {

// Canvases fill the main camera's viewport: the reference canvas fits inside
// it and grows along the longer side.
float ScaleFor(RectF area) { return std::min(area.w / kReferenceWidth, area.h / kReferenceHeight); }

RectF AreaOn(const Renderer& r) { return DrawArea({float(r.width()), float(r.height())}); }

// The Rect this one is laid out in, or null for the canvas itself.
const Rect* ParentRect(const Rect& r) {
  SceneObject* o = r.object();
  // A canvas's own Rect and its direct children both get null, so both are laid out in
  // CanvasRootRect. So does a Rect whose parent object has no Rect, even if one sits higher up.
  if (FindKind<Canvas, kKindCanvas>(*o)) return nullptr;
  SceneObject* p = o->parent();
  if (!p || FindKind<Canvas, kKindCanvas>(*p)) return nullptr;
  return FindKind<Rect, kKindRect>(*p);
}

// Handles rather than pointers, so an entry whose canvas is gone tests as empty and can be erased
// later.
std::vector<Handle<Canvas>>& CanvasRegistry() {
  static std::vector<Handle<Canvas>> canvases;
  return canvases;
}

// Recurses to the top first, because a child needs its parent's finished canvas rectangle, layout
// pivot and scaled pivot.
RectPlacement Place(const Rect& r) {
  const Rect* parent = ParentRect(r);
  if (!parent) return PlaceRect(r, nullptr, CanvasRootRect(), r.transform().lossyScale());
  RectPlacement pp = Place(*parent);
  return PlaceRect(r, &pp, CanvasRootRect(), r.transform().lossyScale());
}

}  // namespace

RectF CanvasRootRect() {
  RectF area = DrawArea();
  float s = ScaleFor(area);
  // With an area twice the reference width and three times its height, the scale is 2 and the root
  // is one reference width by 1.5 reference heights. A zero scale falls back to the reference size
  // instead of dividing by it.
  Vec2 size = s > 0 ? Vec2{area.w, area.h} / s : Vec2{kReferenceWidth, kReferenceHeight};
  return {-size.x / 2, -size.y / 2, size.x, size.y};
}

CanvasMapping CurrentCanvasMapping() {
  RectF area = DrawArea();
  return {area.Center(), ScaleFor(area)};
}

RectPlacement PlaceRect(const Rect& r, const RectPlacement* parent, RectF root, Vec3 lossyScale) {
  RectF p = parent ? parent->canvas : root;
  Vec2 aMin{p.x + r.anchorMin.x * p.w, p.y + r.anchorMin.y * p.h};
  Vec2 aMax{p.x + r.anchorMax.x * p.w, p.y + r.anchorMax.y * p.h};
  // sizeDelta adds to the anchor span: in a parent 200 wide, anchors 0 to 1 with a sizeDelta of
  // -20 give 180, while anchors that meet give sizeDelta alone.
  Vec2 size = aMax - aMin + r.sizeDelta;
  Vec2 ref{Lerp(aMin.x, aMax.x, r.pivot.x), Lerp(aMin.y, aMax.y, r.pivot.y)};
  // Tweens move transform.localPosition on top of the layout.
  Vec3 off = r.transform().localPosition;
  Vec2 at = ref + r.anchoredPosition + Vec2{off.x, off.y};
  RectPlacement out;
  out.canvas = {at.x - r.pivot.x * size.x, at.y - r.pivot.y * size.y, size.x, size.y};
  out.layoutPivot = at;
  out.scale = {lossyScale.x, lossyScale.y};
  out.pivot = at;
  if (parent) {
    Vec2 d = at - parent->layoutPivot;
    // Layout ignores scale, so the drawn pivot is tracked apart from layoutPivot. A child laid out
    // 50 units from the pivot of a parent scaled by 2 is drawn 100 units from it.
    out.pivot = parent->pivot + Vec2{d.x * parent->scale.x, d.y * parent->scale.y};
  }
  return out;
}

RectF PlacedScreenRect(const RectPlacement& pl, Vec2 pivot) {
  return PlacedScreenRect(pl, pivot, CurrentCanvasMapping());
}

RectF PlacedScreenRect(const RectPlacement& pl, Vec2 pivot, const CanvasMapping& m) {
  const RectF& r = pl.canvas;
  Vec2 a = pl.pivot + Vec2{-pivot.x * r.w * pl.scale.x, -pivot.y * r.h * pl.scale.y};
  Vec2 b = pl.pivot + Vec2{(1 - pivot.x) * r.w * pl.scale.x, (1 - pivot.y) * r.h * pl.scale.y};
  // A negative scale swaps the two corners, so they are sorted to keep width and height from going
  // negative. With pivot 0, width 100 and scale -1, the span runs from -100 to 0.
  float left = std::min(a.x, b.x), right = std::max(a.x, b.x);
  float bottom = std::min(a.y, b.y), top = std::max(a.y, b.y);
  Vec2 topLeft = m.ToScreen({left, top});
  return {topLeft.x, topLeft.y, (right - left) * m.scale, (top - bottom) * m.scale};
}

unsigned KindOf(const Component& c) {
  // Keyed by the dynamic type, so the casts run once per concrete type. Types that match nothing
  // are remembered as 0, and one type may carry several bits.
  static std::unordered_map<const std::type_info*, unsigned> known;
  const std::type_info* t = &typeid(c);
  if (auto it = known.find(t); it != known.end()) return it->second;
  unsigned kind = 0;
  if (dynamic_cast<const Rect*>(&c)) kind |= kKindRect;
  if (dynamic_cast<const ClipMask*>(&c)) kind |= kKindMask;
  if (dynamic_cast<const AlphaGroup*>(&c)) kind |= kKindGroup;
  if (dynamic_cast<const Button*>(&c)) kind |= kKindButton;
  if (dynamic_cast<const Graphic*>(&c)) kind |= kKindGraphic;
  if (dynamic_cast<const Canvas*>(&c)) kind |= kKindCanvas;
  if (dynamic_cast<const ScrollView*>(&c)) kind |= kKindScroll;
  known.emplace(t, kind);
  return kind;
}

bool Overlaps(RectF a, RectF b) {
  // Touching edges count as overlap, and so does an empty rectangle lying inside the other.
  return a.x <= b.x + b.w && b.x <= a.x + a.w && a.y <= b.y + b.h && b.y <= a.y + a.h;
}

RectF Intersect(RectF a, RectF b) {
  float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  float x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
  // Rectangles that don't meet give zero size, not a negative one: spans 0 to 10 and 20 to 30 give
  // x 20, width 0.
  return {x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0)};
}

float CanvasScale(const Renderer& r) { return ScaleFor(AreaOn(r)); }

// ------------------------------------------------------------------ Canvas

Vec2 Canvas::CanvasSize(const Renderer& r) {
  RectF area = AreaOn(r);
  float s = ScaleFor(area);
  if (s <= 0) return {kReferenceWidth, kReferenceHeight};
  return {area.w / s, area.h / s};
}

Vec2 Canvas::CanvasToScreen(Vec2 canvas) const { return CurrentCanvasMapping().ToScreen(canvas); }

Vec2 Canvas::ScreenToCanvas(Vec2 screen) const { return CurrentCanvasMapping().ToCanvas(screen); }

void Canvas::OnCreate() {
  // Children anchor to the whole screen; a Rect on the canvas says so.
  if (!object()->GetComponent<Rect>()) object()->AddComponent<Rect>()->Stretch();
}

// Canvases keep a list of themselves, so drawing needs no walk of the scene to find them.
void Canvas::OnEnable() {
  auto& list = CanvasRegistry();
  // Drops this canvas before adding it again, so it is listed once. Enabling moves it to the end,
  // which places it after other canvases of equal sortingOrder in the stable sort before drawing.
  std::erase_if(list, [this](const Handle<Canvas>& h) { return !h || h.get() == this; });
  list.emplace_back(this);
}

void Canvas::OnDisable() {
  std::erase_if(CanvasRegistry(), [this](const Handle<Canvas>& h) { return !h || h.get() == this; });
}

std::vector<Canvas*> Canvas::Live() {
  std::vector<Canvas*> out;
  auto& list = CanvasRegistry();
  std::erase_if(list, [](const Handle<Canvas>& h) { return !h; });
  for (const Handle<Canvas>& h : list)
    if (Canvas* c = h.get(); c && c->isActiveAndEnabled()) out.push_back(c);
  return out;
}

// -------------------------------------------------------------------- Rect

RectF Rect::CanvasRect() const { return Place(*this).canvas; }

Vec2 Rect::size() const {
  // An axis whose anchors meet is as long as its sizeDelta, whatever the parent.
  Vec2 span = anchorMax - anchorMin;
  // Skips the climb through the parents when neither axis needs it. If one axis stretches, the
  // other's zero span still cancels the parent's size below.
  if (span.x == 0 && span.y == 0) return sizeDelta;
  const Rect* parent = ParentRect(*this);
  Vec2 p;
  if (parent) {
    p = parent->size();
  } else {
    RectF root = CanvasRootRect();
    p = {root.w, root.h};
  }
  return {span.x * p.x + sizeDelta.x, span.y * p.y + sizeDelta.y};
}

Vec2 Rect::PivotCanvasPoint() const { return Place(*this).layoutPivot; }

RectF Rect::ScreenRect() const { return PlacedScreenRect(Place(*this), pivot); }

Vec2 Rect::ScreenToLocal(Vec2 screen) const {
  CanvasMapping m = CurrentCanvasMapping();
  if (m.scale <= 0) return {};
  Vec2 canvas = m.ToCanvas(screen);
  RectPlacement pl = Place(*this);
  Vec2 d = canvas - pl.pivot;
  // The result is the offset from the pivot in the Rect's own units: 30 canvas units away at scale
  // 2 gives 15. An axis scaled to zero has no inverse and gives 0.
  return {pl.scale.x != 0 ? d.x / pl.scale.x : 0, pl.scale.y != 0 ? d.y / pl.scale.y : 0};
}

bool Rect::ContainsScreenPoint(Vec2 screen) const { return ScreenRect().Contains(screen); }

}  // namespace wz

#pragma once
// Helpers shared by the interface files (platform only).
#include "platform/ui.h"

namespace wz {

// How much bigger than its layout a graphic is drawn (scale tweens, punches,
// pressed buttons), from the rectangle it was handed.
float DrawnScale(const Component& graphic, RectF screenRect, float canvasScale);

// A Rect laid out and placed: its rectangle on the canvas before any scale,
// where its pivot really is (a child moves with its parents' scales, as a
// punched panel carries its labels) and its scale.
struct RectPlacement {
  RectF canvas;
  Vec2 layoutPivot;  // the pivot's point in `canvas`
  Vec2 pivot;        // where the pivot is drawn
  Vec2 scale;
};

// The whole canvas in canvas units for the current output.
RectF CanvasRootRect();
// Canvas space (reference pixels, y up, origin at the main camera's
// viewport centre) to output pixels and back.
struct CanvasMapping {
  Vec2 mid;
  float scale;
  Vec2 ToScreen(Vec2 canvas) const { return {mid.x + canvas.x * scale, mid.y - canvas.y * scale}; }
  Vec2 ToCanvas(Vec2 screen) const {
    if (scale <= 0) return {};
    return {(screen.x - mid.x) / scale, (mid.y - screen.y) / scale};
  }
};
CanvasMapping CurrentCanvasMapping();
// Lays `r` out in its parent's placement (null: on the canvas itself) with
// the object's scale from its transform chain.
RectPlacement PlaceRect(const Rect& r, const RectPlacement* parent, RectF root, Vec3 lossyScale);
// The on-screen rectangle (output pixels, y down) of a placed Rect.
RectF PlacedScreenRect(const RectPlacement& p, Vec2 pivot);
RectF PlacedScreenRect(const RectPlacement& p, Vec2 pivot, const CanvasMapping& m);
// What the interface needs to know of a component, found once per type: the
// interface is walked for every draw and every hit, and asking each component
// with dynamic_cast every time would be most of the walk's cost.
enum ComponentKind : unsigned {
  kKindRect = 1,
  kKindMask = 2,
  kKindGroup = 4,
  kKindButton = 8,
  kKindGraphic = 16,
  kKindCanvas = 32,
  kKindScroll = 64,
};
unsigned KindOf(const Component& c);
template <class T, unsigned K>
T* FindKind(const SceneObject& o) {
  for (auto& c : o.components())
    if (KindOf(*c) & K) return static_cast<T*>(c.get());
  return nullptr;
}

// True when `a` and `b` overlap or touch.
bool Overlaps(RectF a, RectF b);
RectF Intersect(RectF a, RectF b);

}  // namespace wz

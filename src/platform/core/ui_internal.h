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
// True when `a` and `b` overlap or touch.
bool Overlaps(RectF a, RectF b);
RectF Intersect(RectF a, RectF b);

}  // namespace wz

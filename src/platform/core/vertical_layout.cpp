#include "platform/vertical_layout.h"

namespace wz {

namespace {

// Children that take room: active and not about to be destroyed (a list
// rebuilt in one frame lays out its new rows while the old ones still wait
// for the end of the frame).
bool TakesRoom(const SceneObject& child) { return child.activeSelf() && !child.isDestroyed(); }

}  // namespace

float VerticalLayout::PreferredHeight() const {
  float h = padding.top + padding.bottom;
  int n = 0;
  for (size_t i = 0; i < object()->childCount(); ++i) {
    const SceneObject* ch = object()->child(i);
    const Rect* r = ch->GetComponent<Rect>();
    if (!r || !TakesRoom(*ch)) continue;
    h += r->sizeDelta.y;
    ++n;
  }
  if (n > 1) h += spacing * float(n - 1);
  return h;
}

void VerticalLayout::Rebuild() {
  Rect* self = object()->GetComponent<Rect>();
  if (!self) return;
  if (fitHeight) {
    // Grow or shrink the rectangle itself, whatever its vertical anchors.
    float total = PreferredHeight();
    self->sizeDelta.y += total - self->CanvasRect().h;
  }
  const float ax = align == LayoutAlign::Left ? 0.f : align == LayoutAlign::Right ? 1.f : 0.5f;
  float y = padding.top;
  const size_t n = object()->childCount();
  for (size_t k = 0; k < n; ++k) {
    SceneObject* ch = object()->child(reverse ? n - 1 - k : k);
    Rect* r = ch->GetComponent<Rect>();
    if (!r || !TakesRoom(*ch)) continue;
    // Anchored to the top at the chosen side, so its height is its own.
    r->anchorMin = r->anchorMax = {ax, 1};
    const Vec2 size = r->sizeDelta;
    float x = 0;
    switch (align) {
      case LayoutAlign::Left:
        x = padding.left + r->pivot.x * size.x;
        break;
      case LayoutAlign::Center:
        x = (padding.left - padding.right) / 2 + (r->pivot.x - 0.5f) * size.x;
        break;
      case LayoutAlign::Right:
        x = -padding.right - (1 - r->pivot.x) * size.x;
        break;
    }
    r->anchoredPosition = {x, -y - (1 - r->pivot.y) * size.y};
    y += size.y + spacing;
  }
}

}  // namespace wz

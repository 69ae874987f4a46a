#include "platform/scroll_view.h"

#include <algorithm>
#include <cmath>

#include "platform/vertical_layout.h"

namespace wz {

namespace {

// How far content dragged `over` past an end is drawn: it gives less the
// further it goes and never more than one viewport.
float Rubber(float over, float view) {
  if (view <= 0) return 0;
  float pulled = (1 - 1 / (std::abs(over) * 0.55f / view + 1)) * view;
  return over < 0 ? -pulled : pulled;
}

constexpr float kStopSpeed = 1;   // canvas units per second
constexpr float kHoldSpeed = 50;  // canvas units per second: slower lists take taps
constexpr float kSettled = 0.5f;  // canvas units from an end: a quarter of a pixel on a small window

}  // namespace

void ScrollView::SetContent(Rect* content) {
  content_ = Handle<Rect>(content);
  if (!content) return;
  content->anchorMin = {0, 1};
  content->anchorMax = {1, 1};
  content->pivot = {0.5f, 1};
  content->anchoredPosition = {0, 0};
  content->sizeDelta.x = 0;
}

float ScrollView::ViewHeight() const {
  const Rect* view = object()->GetComponent<Rect>();
  return view ? view->CanvasRect().h : 0;
}

float ScrollView::maxScrollOffset() const {
  const Rect* c = content_.get();
  return c ? std::max(0.f, c->CanvasRect().h - ViewHeight()) : 0;
}

float ScrollView::scrollOffset() const {
  const Rect* c = content_.get();
  return c ? c->anchoredPosition.y : 0;
}

void ScrollView::SetOffset(float offset) {
  if (Rect* c = content_.get()) c->anchoredPosition.y = offset;
}

float ScrollView::verticalNormalizedPosition() const {
  float max = maxScrollOffset();
  return max > 0 ? 1 - scrollOffset() / max : 1;
}

void ScrollView::SetVerticalNormalizedPosition(float position) {
  RebuildLayout();
  SetOffset((1 - std::clamp(position, 0.f, 1.f)) * maxScrollOffset());
  velocity_ = 0;
  prevOffset_ = scrollOffset();
}

void ScrollView::RebuildLayout() {
  Rect* c = content_.get();
  if (!c) return;
  if (auto* layout = c->object()->GetComponent<VerticalLayout>(); layout && layout->enabled())
    layout->Rebuild();
  if (!dragging_) SetOffset(std::clamp(scrollOffset(), 0.f, maxScrollOffset()));
}

float ScrollView::LocalY(Vec2 screen) const {
  const Rect* view = object()->GetComponent<Rect>();
  return view ? view->ScreenToLocal(screen).y : 0;
}

bool ScrollView::OnDragPress(const PointerEvent&) {
  // A finger on a coasting list holds it, and that touch is no tap on a row.
  bool moving = std::abs(velocity_) > kHoldSpeed;
  velocity_ = 0;
  return moving;
}

void ScrollView::OnBeginDrag(const PointerEvent& e) {
  if (!content_) return;
  dragging_ = true;
  velocity_ = 0;
  // From the press point: the content stays under the finger, threshold included.
  dragStartY_ = LocalY(e.pressScreen);
  dragStartOffset_ = scrollOffset();
  prevOffset_ = dragStartOffset_;
}

void ScrollView::OnDrag(const PointerEvent& e) {
  if (!dragging_) return;
  float raw = dragStartOffset_ + (LocalY(e.screen) - dragStartY_);
  float max = maxScrollOffset(), view = ViewHeight();
  if (raw < 0)
    raw = Rubber(raw, view);
  else if (raw > max)
    raw = max + Rubber(raw - max, view);
  SetOffset(raw);
}

void ScrollView::OnEndDrag(const PointerEvent&) {
  dragging_ = false;
  if (!inertia) velocity_ = 0;
}

void ScrollView::OnWheel(const PointerEvent& e) {
  if (dragging_ || !content_) return;
  velocity_ = 0;
  SetOffset(std::clamp(scrollOffset() - e.wheel * wheelStep, 0.f, maxScrollOffset()));
  prevOffset_ = scrollOffset();
}

void ScrollView::OnDisable() {
  dragging_ = false;
  velocity_ = 0;
}

void ScrollView::OnUpdate() {
  const float dt = Time::unscaledDeltaTime();
  if (!content_ || dt <= 0) return;
  float offset = scrollOffset();
  if (dragging_) {
    // The speed of the finger, smoothed over the last few frames, is what a release throws.
    float now = (offset - prevOffset_) / dt;
    velocity_ = Lerp(velocity_, now, std::min(1.f, dt * 10));
    prevOffset_ = offset;
    return;
  }
  const float max = maxScrollOffset();
  if (offset < 0 || offset > max) {
    float end = offset < 0 ? 0.f : max;
    offset = SmoothDamp(offset, end, velocity_, elasticity, dt);
    if (std::abs(offset - end) < kSettled) {
      offset = end;
      velocity_ = 0;
    }
  } else if (inertia && velocity_ != 0) {
    velocity_ *= std::pow(decelerationRate, dt);
    if (std::abs(velocity_) < kStopSpeed) velocity_ = 0;
    offset += velocity_ * dt;
  } else {
    velocity_ = 0;
  }
  SetOffset(offset);
  prevOffset_ = offset;
}

}  // namespace wz

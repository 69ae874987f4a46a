#pragma once
// A vertical scroll view. Its object's rectangle is the viewport (give the
// object a ClipMask and a graphic that takes pointers); the content is a
// child Rect hung from the viewport's top, usually with a VerticalLayout.
// Drags move the content under the finger and let it coast with inertia
// when released; past either end it stretches like rubber and springs back.
// The wheel scrolls by steps. All motion runs on real time, so a list in a
// window that pauses the game still scrolls.
#include "platform/ui.h"

namespace wz {

class ScrollView : public ComponentBase<ScrollView>, public DragHandler, public WheelHandler {
 public:
  bool inertia = true;
  // Share of the coasting speed left after one second.
  float decelerationRate = 0.135f;
  // Seconds the content takes to spring back from past an end.
  float elasticity = 0.1f;
  // Canvas units per wheel notch.
  float wheelStep = 160;
  // Rows (children of the content) lying further than this outside the
  // clipped viewport are skipped whole when the interface is drawn and hit,
  // so a long list costs what its visible rows cost. Parts of a row that
  // reach further out than this from the row's own rectangle are not drawn.
  float offscreenMargin = 240;

  // The content hangs from the viewport's top at full width; its height is its own.
  void SetContent(Rect* content);
  Rect* content() const { return content_.get(); }

  // 0 shows the bottom end, 1 the top end. Content that fits the viewport
  // stays at its top and reads 1.
  float verticalNormalizedPosition() const;
  // Lays the content out first, so it holds right after rows were built; stops any motion.
  void SetVerticalNormalizedPosition(float position);
  // Lays the content out now (its VerticalLayout) and keeps the position within the ends.
  void RebuildLayout();
  void StopMovement() { velocity_ = 0; }

  // How far the content is scrolled down from its top, canvas units.
  float scrollOffset() const;
  float maxScrollOffset() const;
  float velocity() const { return velocity_; }  // canvas units per second, positive scrolls down
  bool dragging() const { return dragging_; }

  bool OnDragPress(const PointerEvent&) override;
  void OnBeginDrag(const PointerEvent& e) override;
  void OnDrag(const PointerEvent& e) override;
  void OnEndDrag(const PointerEvent& e) override;
  void OnWheel(const PointerEvent& e) override;
  void OnUpdate() override;
  void OnDisable() override;

 private:
  float ViewHeight() const;
  void SetOffset(float offset);
  float LocalY(Vec2 screen) const;

  Ref<Handle<Rect>> content_;
  bool dragging_ = false;
  float dragStartOffset_ = 0;
  float dragStartY_ = 0;
  float velocity_ = 0;
  float prevOffset_ = 0;
};

}  // namespace wz

#pragma once
// Taps and keys as the player gives them: through the engine's input queue,
// one frame per event, at the screen points where the interface shows things.
#include <gtest/gtest.h>

#include "platform/app.h"
#include "platform/input.h"
#include "platform/ui.h"

namespace test {

class PlayerHand {
 public:
  explicit PlayerHand(wz::Engine& engine) : e_(engine) {}

  // Where an interface object is drawn now, the middle of its rectangle.
  static wz::Vec2 CentreOf(const wz::SceneObject* obj) {
    wz::Rect* rect = obj ? obj->GetComponent<wz::Rect>() : nullptr;
    EXPECT_NE(rect, nullptr) << "not an interface object";
    return rect ? rect->ScreenRect().Center() : wz::Vec2{};
  }
  // A point inside the rectangle, as fractions of its width from the left
  // and of its height from the top.
  static wz::Vec2 PointIn(const wz::SceneObject* obj, float fromLeft, float fromTop) {
    wz::RectF r = obj->GetComponent<wz::Rect>()->ScreenRect();
    return {r.x + r.w * fromLeft, r.y + r.h * fromTop};
  }

  void Tap(wz::Vec2 screen) {
    e_.input().PointerDown(screen);
    Frame();
    e_.input().PointerUp(screen);
    Frame();
  }
  void TapOn(const wz::SceneObject* obj) { Tap(CentreOf(obj)); }
  void TapOn(const wz::Component* c) { TapOn(c->object()); }
  void Press(wz::Key key) {
    e_.input().KeyDown(key);
    Frame();
    e_.input().KeyUp(key);
    Frame();
  }
  // The window manager's close button.
  void CloseWindow() {
    e_.input().CloseWindow();
    Frame();
  }

 private:
  void Frame() { e_.Advance(1.f / 60.f); }
  wz::Engine& e_;
};

}  // namespace test

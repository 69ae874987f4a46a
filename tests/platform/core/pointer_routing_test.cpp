// Pointer capture, presses that become drags, the wheel and a second finger,
// all through the engine's input queue.
#include <gtest/gtest.h>

#include <string>

#include "platform/fake_renderer.h"
#include "platform/slider.h"
#include "platform/ui.h"
#include "platform/ui_scene.h"

namespace wz {
namespace {

using namespace testing_support;

// Writes each call with its tag into a log that several components can share, so one string
// comparison checks who was called, how often and in what order.
class DragTracker : public ComponentBase<DragTracker>, public DragHandler, public WheelHandler {
 public:
  std::string* log = nullptr;
  std::string tag;
  float wheel = 0;
  bool OnDragPress(const PointerEvent&) override {
    *log += tag + "press ";
    // With false returned, a button inside the list still gets its press and can click, as the
    // tests below expect.
    return false;
  }
  void OnBeginDrag(const PointerEvent&) override { *log += tag + "begin "; }
  void OnDrag(const PointerEvent&) override { *log += tag + "drag "; }
  void OnEndDrag(const PointerEvent&) override { *log += tag + "end "; }
  void OnWheel(const PointerEvent& e) override {
    *log += tag + "wheel ";
    // Summed up, so a test can check the amounts as well as the number of calls.
    wheel += e.wheel;
  }
};

class PointerRoutingTest : public ::testing::Test {
 protected:
  void SetUp() override { canvas = MakeCanvas(); }
  // A list area that takes drags and the wheel, at `pos` (canvas units).
  SceneObject* AddList(SceneObject* parent, Vec2 pos, Vec2 size, const std::string& tag) {
    SceneObject* o = MakeRect(parent, [&](Rect& r) { r.Pos(pos).Size(size); });
    o->AddComponent<ImageView>();
    auto* d = o->AddComponent<DragTracker>();
    d->log = &log;
    d->tag = tag;
    return o;
  }
  // Returns the button and not its object, so that a test can read its press scale.
  Button* AddButton(SceneObject* parent, Vec2 pos, int* clicks) {
    SceneObject* o = MakeRect(parent, [&](Rect& r) { r.Pos(pos).Size({300, 150}); });
    o->AddComponent<ImageView>()->shape = ImageShape::RoundedRect;
    auto* b = o->AddComponent<Button>();
    b->AddListener([clicks] { ++*clicks; });
    return b;
  }
  Recorder* AddTracker(SceneObject* parent, Vec2 pos, const std::string& tag) {
    SceneObject* o = MakeRect(parent, [&](Rect& r) { r.Pos(pos).Size({200, 200}); });
    o->AddComponent<ImageView>();
    auto* t = o->AddComponent<Recorder>();
    t->log = &log;
    t->tag = tag;
    return t;
  }
  HeadlessEngine host;
  SceneObject* canvas = nullptr;
  std::string log;
};

TEST_F(PointerRoutingTest, ADragThatStartsOnAButtonInAListGoesToTheList) {
  SceneObject* list = AddList(canvas, {0, 0}, {800, 1200}, "list:");
  int clicks = 0;
  // The button is a child of the list, so the same press has a button to click and a list above it
  // to drag.
  Button* button = AddButton(list, {0, 100}, &clicks);
  Finger f(*host.engine);
  f.Down({0, 100});
  // Gives the press animation time to shrink the button.
  host.engine->Advance(0.2f);
  EXPECT_LT(button->pressScale(), 1.f);
  // 25 output pixels at 540 x 960 are 50 canvas units.
  f.MoveBy({0, 100}, {0, 150}, 5);
  // The five moves are 10 units each. Three drags mean that the third move, 30 units from the
  // press, crossed the threshold and brought both the begin and the first drag; the two before it
  // left no trace.
  EXPECT_EQ(log, "list:press list:begin list:drag list:drag list:drag ");
  host.engine->Advance(0.2f);
  EXPECT_EQ(button->pressScale(), 1.f);  // the button let go when the drag began
  f.Up({0, 150});
  EXPECT_EQ(log, "list:press list:begin list:drag list:drag list:drag list:end ");
  f.Up({0, 100});  // a stray second release does nothing
  // The release was over the button too, so it's the drag that took the click away.
  EXPECT_EQ(clicks, 0);
  // A tap on the same button still clicks.
  f.Down({0, 100});
  f.Up({0, 100});
  EXPECT_EQ(clicks, 1);
}

TEST_F(PointerRoutingTest, ThePressedHandlerTakesEveryMoveAndTheRelease) {
  AddTracker(canvas, {-300, 0}, "a:");
  AddTracker(canvas, {300, 0}, "b:");
  Finger f(*host.engine);
  f.Down({-300, 0});
  f.Move({300, 0});  // over b
  f.Move({0, 800});  // over nothing
  f.Up({300, 0});    // released over b
  // There is an "up" but no click, because the finger was not over `a` when it was lifted.
  EXPECT_EQ(log, "a:down a:move a:move a:up ");
  log.clear();
  f.Move({300, 0});  // nothing pressed: the pointer hovers over b
  EXPECT_EQ(log, "b:move ");
}

TEST_F(PointerRoutingTest, APressThatStartsOnNothingSendsItsMovesNowhere) {
  AddTracker(canvas, {0, 0}, "a:");
  Finger f(*host.engine);
  // Well outside the tracker, which reaches from -100 to 100 in both directions. Moving onto it
  // and lifting there must not make up for the missing press.
  f.Down({0, 700});
  f.Move({0, 0});
  f.Up({0, 0});
  EXPECT_EQ(log, "");
}

// Uses no fixture, so that the engine made for each case is the only one alive.
TEST(PointerThreshold, IsInCanvasUnitsAtEveryOutputSize) {
  struct Case {
    int w, h;
    // One unit either side of the threshold. The same canvas distance is twice as many pixels at
    // 1080 x 1920 as at 540 x 960, so a threshold measured in pixels would fail at one of the
    // sizes.
    float move;  // canvas units
    bool drags;
  } cases[] = {{540, 960, kDragThreshold - 1, false},
               {540, 960, kDragThreshold + 1, true},
               {1080, 1920, kDragThreshold - 1, false},
               {1080, 1920, kDragThreshold + 1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + " " + std::to_string(c.move));
    HeadlessEngine other(true, c.w, c.h);
    std::string trace;
    SceneObject* list = MakeRect(MakeCanvas(), [](Rect& r) { r.Size({800, 800}); });
    list->AddComponent<ImageView>();
    auto* d = list->AddComponent<DragTracker>();
    d->log = &trace;
    int clicks = 0;
    SceneObject* b = MakeRect(list, [](Rect& r) { r.Size({300, 150}); });
    b->AddComponent<ImageView>();
    b->AddComponent<Button>()->AddListener([&] { ++clicks; });
    Finger f(*other.engine);
    f.Down({0, 0});
    // A single move covers the whole distance, so the begin and one drag come from the same event.
    f.Move({c.move, 0});
    f.Up({c.move, 0});
    EXPECT_EQ(trace, c.drags ? "press begin drag end " : "press ");
    // The release stays within the button, which is 150 units wide to each side, so a missing
    // click can only come from the drag.
    EXPECT_EQ(clicks, c.drags ? 0 : 1);
  }
}

TEST_F(PointerRoutingTest, WithNoDragHandlerAbovePressAndClickStand) {
  // A wobbly tap on a plain button counts; the moves still go to it.
  int clicks = 0;
  AddButton(canvas, {0, 0}, &clicks);
  AddTracker(canvas, {0, -400}, "t:");
  Finger f(*host.engine);
  f.Down({0, 0});
  // 60 units is well past the drag threshold, but with nothing to drag the press stays a click.
  // The release at {60, 20} is still on the button.
  f.MoveBy({0, 0}, {60, 20}, 3);
  f.Up({60, 20});
  EXPECT_EQ(clicks, 1);
  f.Down({0, -400});
  f.MoveBy({0, -400}, {0, -340}, 3);
  f.Up({0, -340});
  EXPECT_EQ(log, "t:down t:move t:move t:move t:up t:click ");
}

TEST_F(PointerRoutingTest, TheDragGoesToTheNearestDragHandlerThatMayTakeIt) {
  SceneObject* outer = AddList(canvas, {0, 0}, {1000, 1600}, "outer:");
  // Lies inside `outer`, so both could take the drag. The expected log has no "outer:" entry at
  // all: the outer list isn't even told of the press.
  AddList(outer, {0, 300}, {800, 400}, "inner:");
  Finger f(*host.engine);
  f.Down({0, 300});
  f.MoveBy({0, 300}, {0, 400}, 2);
  f.Up({0, 400});
  EXPECT_EQ(log, "inner:press inner:begin inner:drag inner:drag inner:end ");
  log.clear();
  // A slider that may not answer lets the list around it scroll.
  SceneObject* s = MakeRect(outer, [](Rect& r) { r.Pos({0, -400}).Size({600, 120}); });
  s->AddComponent<ImageView>();
  auto* slider = s->AddComponent<Slider>();
  // The slider is nearer to the finger than the list, but is passed over while it isn't
  // interactable, and its value must not move.
  slider->interactable = false;
  f.Down({0, -400});
  f.MoveBy({0, -400}, {100, -400}, 2);
  f.Up({100, -400});
  EXPECT_EQ(log, "outer:press outer:begin outer:drag outer:drag outer:end ");
  EXPECT_EQ(slider->value(), 0);
}

// A card that can be tapped and dragged itself.
class Card : public ComponentBase<Card>, public PointerHandler, public DragHandler {
 public:
  std::string* log = nullptr;
  void OnPointerDown(const PointerEvent&) override { *log += "down "; }
  void OnPointerUp(const PointerEvent&) override { *log += "up "; }
  void OnPointerClick(const PointerEvent&) override { *log += "click "; }
  void OnPointerCancel(const PointerEvent&) override { *log += "cancel "; }
  // OnDrag keeps its default, so the moves of a drag leave nothing in this log.
  void OnBeginDrag(const PointerEvent&) override { *log += "begin "; }
  void OnEndDrag(const PointerEvent&) override { *log += "end "; }
};

TEST_F(PointerRoutingTest, AHandlerThatTakesItsOwnDragIsReleasedButNotClicked) {
  SceneObject* o = MakeRect(canvas, [](Rect& r) { r.Size({400, 400}); });
  o->AddComponent<ImageView>();
  o->AddComponent<Card>()->log = &log;
  Finger f(*host.engine);
  f.Down({0, 0});
  f.Move({0, 60});
  // The finger comes back to where it started, so the missing click is due to the drag and not to
  // the place of the release.
  f.Up({0, 0});
  // One component is both the pressed handler and the dragged one. It gets a plain "up" before the
  // "end", and no "cancel".
  EXPECT_EQ(log, "down begin up end ");
}

TEST_F(PointerRoutingTest, ADragHandlerDestroyedMidDragGetsNothingMore) {
  SceneObject* list = AddList(canvas, {0, 0}, {800, 800}, "list:");
  Finger f(*host.engine);
  f.Down({0, 0});
  f.MoveBy({0, 0}, {0, 60}, 2);
  // Goes at once, while the finger still holds it, so `list` must not be used from here on. The
  // later move and release have to find no handler, not even for an "end".
  DestroyNow(list);
  f.Move({0, 90});
  f.Up({0, 90});
  EXPECT_EQ(log, "list:press list:begin list:drag list:drag ");
}

TEST_F(PointerRoutingTest, TheWheelGoesToTheListUnderTheMouseAndNotThroughABlocker) {
  SceneObject* a = AddList(canvas, {-270, 0}, {500, 800}, "a:");
  AddList(canvas, {270, 0}, {500, 800}, "b:");
  int clicks = 0;
  // {0, 0} is relative to the list, which puts the button at {-270, 0} on the canvas, right under
  // the first turn of the wheel.
  AddButton(a, {0, 0}, &clicks);  // the wheel over a row reaches its list
  Finger f(*host.engine);
  f.Wheel({-270, 0}, -2);
  f.Wheel({-270, 300}, 0.5f);
  f.Wheel({0, 900}, 1);  // over nothing
  EXPECT_EQ(log, "a:wheel a:wheel ");
  // The two turns that reached the list add up: -2 + 0.5 = -1.5.
  EXPECT_FLOAT_EQ(a->GetComponent<DragTracker>()->wheel, -1.5f);
  // Made last and stretched over the canvas, so it lies in front of both lists. It has an image
  // but no handler, and that is enough to stop the wheel.
  SceneObject* blocker = MakeRect(canvas, [](Rect& r) { r.Stretch(); });
  blocker->AddComponent<ImageView>()->color = {0, 0, 0, 0.5f};
  f.Wheel({-270, 0}, 1);
  EXPECT_EQ(log, "a:wheel a:wheel ");
  EXPECT_EQ(clicks, 0);
}

TEST_F(PointerRoutingTest, WithOneFingerPlayingASecondFingerReachesNothing) {
  host.engine->SetMultiTouch(false);
  AddTracker(canvas, {-300, 0}, "a:");
  int clicks = 0;
  AddButton(canvas, {300, 0}, &clicks);
  // The second argument tells the fingers apart: each is a pointer of its own.
  Finger first(*host.engine, 0), second(*host.engine, 1);
  first.Down({-300, 0});
  second.Down({300, 0});
  second.Move({300, 10});
  first.Move({-300, 10});
  // The second finger is lifted while the first is still down. Its release must neither click the
  // button nor end the first finger's press.
  second.Up({300, 0});
  first.Up({-300, 10});
  EXPECT_EQ(log, "a:down a:move a:up a:click ");
  EXPECT_EQ(clicks, 0);
  // Once the first finger is up, the next one plays.
  second.Down({300, 0});
  second.Up({300, 0});
  EXPECT_EQ(clicks, 1);
}

TEST_F(PointerRoutingTest, WithMultiTouchEveryFingerKeepsItsOwnCapture) {
  host.engine->SetMultiTouch(true);
  AddTracker(canvas, {-300, 0}, "a:");
  AddTracker(canvas, {300, 0}, "b:");
  Finger first(*host.engine, 0), second(*host.engine, 1);
  first.Down({-300, 0});
  second.Down({300, 0});
  first.Move({300, 0});    // crosses to b: still a's
  second.Move({-300, 0});  // crosses to a: still b's
  // The finger had left `a` and came back. Only the place of the release counts, so this is a
  // click.
  first.Up({-300, 0});
  second.Up({300, 0});
  EXPECT_EQ(log, "a:down b:down a:move b:move a:up a:click b:up b:click ");
  log.clear();
  // A pointer that goes down again without a release ends its first press.
  first.Down({-300, 0});
  first.Down({300, 0});
  first.Up({300, 0});
  // The first press ends in a "cancel", not in an "up" or a click, and it does so before the new
  // press is delivered.
  EXPECT_EQ(log, "a:down a:cancel b:down b:up b:click ");
}

TEST_F(PointerRoutingTest, OneListIsDraggedByOneFingerAtATime) {
  host.engine->SetMultiTouch(true);
  AddList(canvas, {0, 0}, {800, 800}, "list:");
  Finger first(*host.engine, 0), second(*host.engine, 1);
  first.Down({0, 0});
  first.Move({0, 60});
  second.Down({0, -100});
  // 100 units is far enough to begin a drag of its own if the list were free. Not even a second
  // "press" may show up in the log.
  second.Move({0, 0});
  second.Up({0, 0});
  first.Up({0, 60});
  // The second finger neither holds nor takes the list the first one drags.
  EXPECT_EQ(log, "list:press list:begin list:drag list:end ");
}

}  // namespace
}  // namespace wz

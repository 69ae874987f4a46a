// A small button's larger touch area: the check that only grows it, the zone
// made once, and touches around the button that press and click it through
// the engine's input routing, with drags and blocked controls.
#include "ui/button_hit_zone.h"

#include <gtest/gtest.h>

#include <string>

#include "../platform/fake_renderer.h"
#include "../platform/ui_scene.h"
#include "platform/ui.h"

using namespace wz;
using namespace wz::testing_support;

namespace {

// Takes drags (a list), so a press that moves far becomes its drag.
class ListDrag : public ComponentBase<ListDrag>, public DragHandler {
 public:
  int drags = 0;
  void OnBeginDrag(const PointerEvent&) override { ++drags; }
};

// Each test gets its own engine and canvas. AddButton leaves the latest zone in `zone`, and every
// button it makes counts into the same `clicks`.
class ButtonHitZoneTest : public ::testing::Test {
 protected:
  void SetUp() override { canvas = MakeCanvas(); }

  // A 100 x 40 button centred at `pos` with a 160 x 20 zone, checked as the
  // designer's edit would.
  Button* AddButton(SceneObject* parent, Vec2 pos = {0, 0}) {
    SceneObject* o = MakeRect(parent, [&](Rect& r) { r.Pos(pos).Size({100, 40}); });
    o->AddComponent<ImageView>()->shape = ImageShape::RoundedRect;
    auto* b = o->AddComponent<Button>();
    b->AddListener([this] { ++clicks; });
    zone = o->AddComponent<ButtonHitZone>();
    zone->width = 160;
    zone->height = 20;
    zone->OnValidate();
    return b;
  }
  void Tap(Vec2 at) {
    Finger f(*host.engine);
    f.Down(at);
    f.Up(at);
  }

  // Declared first, so the engine is up before SetUp builds the canvas in it. The plain pointers
  // below own nothing.
  HeadlessEngine host;
  SceneObject* canvas = nullptr;
  ButtonHitZone* zone = nullptr;
  int clicks = 0;
};

TEST_F(ButtonHitZoneTest, TheCheckOnlyGrowsTheZoneAndTakesTheButtonsAnchorsAndPivot) {
  struct Case {
    const char* name;
    Vec2 set, want;
  } cases[] = {{"wider, but lower than the button", {160, 20}, {160, 40}},
               {"smaller both ways", {80, 30}, {100, 40}},
               {"larger both ways", {200, 90}, {200, 90}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SceneObject* o = MakeRect(canvas, [](Rect& r) {
      r.Anchor({1, 0}, {1, 0.5f}).Pivot({0.25f, 0.75f}).Size({100, 40});
    });
    o->AddComponent<Button>();
    auto* z = o->AddComponent<ButtonHitZone>();
    z->width = c.set.x;
    z->height = c.set.y;
    // Anchors stretched over half the canvas height: the size that counts is the laid-out one.
    z->OnValidate();
    // The width is not stretched, as both anchors have x = 1, but the height is. The expected
    // height therefore comes from the rectangle and not from the 40 given above.
    const Vec2 laidOut = o->GetComponent<Rect>()->size();
    EXPECT_EQ(z->width, std::max(c.set.x, laidOut.x));
    EXPECT_EQ(z->height, std::max(c.set.y, laidOut.y));
    EXPECT_EQ(z->anchorMin, Vec2(1, 0));
    EXPECT_EQ(z->anchorMax, Vec2(1, 0.5f));
    EXPECT_EQ(z->pivot, Vec2(0.25f, 0.75f));
  }
  // The plain case as numbers: a 100 x 40 button and 160 x 20 give 160 x 40.
  AddButton(canvas);
  EXPECT_EQ(zone->width, 160);
  EXPECT_EQ(zone->height, 40);
}

TEST_F(ButtonHitZoneTest, TheZoneIsMadeOnceCentredOnTheButtonAndDrawsNothing) {
  Button* button = AddButton(canvas, {200, -300});
  // The zone object is made while the engine runs, so a frame has to pass before it is looked up.
  host.engine->Frame(1.f / 60);
  ASSERT_TRUE(zone->created);
  SceneObject* made = zone->hitZone();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->name, "Button Hit Zone");
  EXPECT_EQ(made->parent(), button->object());
  // A second call must add nothing: the button still has one child afterwards.
  zone->createHitZone();
  EXPECT_EQ(button->object()->childCount(), 1u);

  const RectF b = button->object()->GetComponent<Rect>()->CanvasRect();
  const RectF z = made->GetComponent<Rect>()->CanvasRect();
  EXPECT_NEAR(z.w, 160, 1e-3f);
  EXPECT_NEAR(z.h, 40, 1e-3f);
  EXPECT_NEAR(z.Center().x, b.Center().x, 1e-3f);
  EXPECT_NEAR(z.Center().y, b.Center().y, 1e-3f);

  // Drawing shows the button's own shape only.
  FakeRenderer fake;
  DrawInterface(fake);
  EXPECT_EQ(fake.calls.size(), 1u);
  // Yet the zone takes the pointer all over itself, the button's own middle too.
  for (Vec2 p : {Vec2{200, -300}, Vec2{275, -315}, Vec2{125, -285}}) {
    Graphic* hit = RaycastUI(ScreenOf(p));
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->object(), made);
  }
}

TEST_F(ButtonHitZoneTest, OverAButtonThatStretchesTheZoneStillHasItsOwnSize) {
  SceneObject* bar = MakeRect(canvas, [](Rect& r) { r.Size({600, 200}); });
  // Stretched across the 600 wide bar less 100, the button is 500 wide. If the zone stretched with
  // the same anchors, its 560 would be added to the button's width instead of being its whole
  // width.
  SceneObject* o = MakeRect(bar, [](Rect& r) { r.Anchor({0, 0.5f}, {1, 0.5f}).Size({-100, 40}); });
  o->AddComponent<Button>();
  auto* z = o->AddComponent<ButtonHitZone>();
  z->width = 560;
  z->height = 60;
  z->OnValidate();
  host.engine->Frame(1.f / 60);
  ASSERT_NE(z->hitZone(), nullptr);
  const RectF made = z->hitZone()->GetComponent<Rect>()->CanvasRect();
  EXPECT_NEAR(made.w, 560, 1e-3f);
  EXPECT_NEAR(made.h, 60, 1e-3f);
  EXPECT_NEAR(made.Center().x, o->GetComponent<Rect>()->CanvasRect().Center().x, 1e-3f);
}

TEST_F(ButtonHitZoneTest, ATapBesideTheButtonInsideTheZoneClicksItOnce) {
  AddButton(canvas);
  host.engine->Frame(1.f / 60);
  struct Case {
    const char* name;
    Vec2 at;
    int clicks;
  } cases[] = {{"in the zone, right of the button", {70, 0}, 1},
               {"in the zone, left of the button", {-75, 10}, 1},
               {"on the button itself", {0, 0}, 1},
               {"past the zone's side", {90, 0}, 0},
               {"above the zone", {0, 30}, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one button, so each counts from zero.
    clicks = 0;
    Tap(c.at);
    EXPECT_EQ(clicks, c.clicks);
  }
}

TEST_F(ButtonHitZoneTest, TheButtonLooksPressedWhileTheFingerIsDownInTheZone) {
  Button* button = AddButton(canvas);
  host.engine->Frame(1.f / 60);
  Finger f(*host.engine);
  f.Down({70, 0});
  // Gives the press animation time to show; the scale is compared with 1 and not with an exact
  // figure, so its course may change.
  host.engine->Advance(0.2f);
  EXPECT_LT(button->pressScale(), 1.f);
  // The zone keeps the pointer: let go outside it and the button lets go, unclicked.
  f.Move({70, 200});
  f.Up({70, 200});
  host.engine->Advance(0.2f);
  EXPECT_EQ(button->pressScale(), 1.f);
  EXPECT_EQ(clicks, 0);
}

TEST_F(ButtonHitZoneTest, APressInTheZoneThatBecomesAListDragLetsTheButtonGo) {
  SceneObject* list = MakeRect(canvas, [](Rect& r) { r.Size({800, 1200}); });
  list->AddComponent<ImageView>();
  auto* drag = list->AddComponent<ListDrag>();
  // The button is a child of the list, so a drag that starts on its zone can pass up to the list's
  // handler.
  Button* button = AddButton(list);
  host.engine->Frame(1.f / 60);
  Finger f(*host.engine);
  f.Down({70, 0});
  host.engine->Advance(0.2f);
  ASSERT_LT(button->pressScale(), 1.f);
  // The finger leaves the zone, which ends at y = 20, and travels on to y = 150. The counter goes
  // up when a drag begins, so several moves still make one.
  f.MoveBy({70, 0}, {70, 150}, 5);
  EXPECT_EQ(drag->drags, 1);
  host.engine->Advance(0.2f);
  // The finger is still down here, so it is the drag that lets the button go and not the release
  // below.
  EXPECT_EQ(button->pressScale(), 1.f);
  f.Up({70, 150});
  EXPECT_EQ(clicks, 0);
}

TEST_F(ButtonHitZoneTest, AButtonThatMayNotAnswerIgnoresItsZoneToo) {
  SceneObject* group = MakeRect(canvas, [](Rect& r) { r.Stretch(); });
  // The group and the button each have their own switch, and the table turns off one at a time to
  // show that either is enough to block the zone.
  auto* alpha = group->AddComponent<AlphaGroup>();
  Button* button = AddButton(group);
  host.engine->Frame(1.f / 60);
  struct Case {
    const char* name;
    bool interactable, groupAllows;
    int clicks;
  } cases[] = {{"answers", true, true, 1},
               {"not interactable", false, true, 0},
               {"under a group that forbids it", true, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    button->interactable = c.interactable;
    alpha->interactable = c.groupAllows;
    clicks = 0;
    Finger f(*host.engine);
    f.Down({70, 0});
    host.engine->Advance(0.2f);
    // The button has to look pressed in exactly the case that ends in a click.
    EXPECT_EQ(button->pressScale() < 1.f, c.clicks == 1);
    f.Up({70, 0});
    EXPECT_EQ(clicks, c.clicks);
    // Lets the scale return to 1; a button still shrunk from this case would read as pressed in
    // the next.
    host.engine->Advance(0.2f);
  }
}

TEST_F(ButtonHitZoneTest, ACopiedButtonsZoneClicksTheCopy) {
  Button* original = AddButton(canvas, {0, 300});
  // This frame makes the original's zone before the copy is taken, so the clone already carries a
  // zone child.
  host.engine->Frame(1.f / 60);
  int copyClicks = 0;
  SceneObject* copy = Clone(*original->object(), canvas);
  copy->GetComponent<Rect>()->Pos({0, -300});
  // Drops any listener that came along with the clone, so that a click on the copy counts in
  // copyClicks alone.
  copy->GetComponent<Button>()->RemoveAllListeners();
  copy->GetComponent<Button>()->AddListener([&] { ++copyClicks; });
  host.engine->Frame(1.f / 60);
  // One child means the copy did not make a second zone beside the one it was cloned with.
  EXPECT_EQ(copy->childCount(), 1u);
  // 70 to the side is past the copy's edge at 50, so only its zone can take this tap. The original
  // is 600 higher, and its count staying at 0 shows that the copied zone does not press the button
  // it was cloned from.
  Tap({70, -300});
  EXPECT_EQ(copyClicks, 1);
  EXPECT_EQ(clicks, 0);
}

}  // namespace

// The vertical scroll view through the engine's input queue: its normalized
// position, drags, inertia and the elastic ends on real time, the wheel.
#include "platform/scroll_view.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/fake_renderer.h"
#include "platform/vertical_layout.h"
#include "platform/ui_scene.h"

namespace wz {
namespace {

using namespace testing_support;

constexpr float kView = 1000, kRow = 200;

class ScrollViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SceneObject* canvas = MakeCanvas();
    // The viewport spans canvas y -500..500 at the centre of the screen.
    SceneObject* view = MakeRect(canvas, [](Rect& r) { r.Size({800, kView}); });
    view->AddComponent<ImageView>();
    view->AddComponent<ClipMask>();
    scroll = view->AddComponent<ScrollView>();
    SceneObject* content = MakeRect(view, [](Rect&) {});
    content->AddComponent<VerticalLayout>();
    scroll->SetContent(content->GetComponent<Rect>());
    AddRows(20);
    host.engine->Advance(1.f / 60);  // laid out, as a window is before the player touches it
  }
  void AddRows(int n) {
    for (int i = 0; i < n; ++i) {
      SceneObject* row = MakeRect(scroll->content()->object(), [](Rect& r) { r.Size({700, kRow}); });
      row->AddComponent<ImageView>();
      row->AddComponent<Button>()->AddListener([this] { ++clicks; });
    }
  }
  float Offset() const { return scroll->scrollOffset(); }
  // Flicks the list up by `distance` canvas units over `frames` frames and lets go.
  void Flick(float distance, int frames) {
    Finger f(*host.engine);
    f.Down({0, 0});
    f.MoveBy({0, 0}, {0, distance}, frames);
    f.Up({0, distance});
  }
  HeadlessEngine host;
  ScrollView* scroll = nullptr;
  int clicks = 0;
};

TEST_F(ScrollViewTest, NormalizedPositionHoldsRightAfterTheRowsAreBuilt) {
  // The rows are made again this frame: the old ones wait to be destroyed
  // and take no room, and no layout has run for the new ones yet.
  SceneObject* content = scroll->content()->object();
  for (size_t i = 0; i < content->childCount(); ++i) Destroy(content->child(i));
  AddRows(20);
  scroll->SetVerticalNormalizedPosition(0);
  EXPECT_FLOAT_EQ(scroll->maxScrollOffset(), 20 * kRow - kView);
  EXPECT_FLOAT_EQ(Offset(), 20 * kRow - kView);
  EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 0);
  // The bottom end: the last row's bottom edge on the viewport's.
  Rect* view = scroll->object()->GetComponent<Rect>();
  Rect* last = content->child(content->childCount() - 1)->GetComponent<Rect>();
  EXPECT_NEAR(last->ScreenRect().y + last->ScreenRect().h, view->ScreenRect().y + view->ScreenRect().h,
              1e-3f);
  const struct {
    float position, offset;
  } cases[] = {{1, 0}, {0.5f, 1500}, {0.25f, 2250}, {-3, 3000}, {7, 0}};
  for (auto c : cases) {
    scroll->SetVerticalNormalizedPosition(c.position);
    EXPECT_FLOAT_EQ(Offset(), c.offset) << c.position;
  }
  host.engine->Advance(1.f / 60);
  for (size_t i = 0; i < content->childCount(); ++i) Destroy(content->child(i));
  AddRows(3);
  scroll->SetVerticalNormalizedPosition(0);
  EXPECT_FLOAT_EQ(Offset(), 0);  // three rows fit
  EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 1);
  host.engine->Advance(1.f / 60);
  EXPECT_EQ(content->childCount(), 3u);
}

TEST_F(ScrollViewTest, ADragMovesTheContentWithTheFingerAndAReleaseCoastsOnRealTime) {
  Time::SetTimeScale(0);  // a window that pauses the game
  Finger f(*host.engine);
  f.Down({0, 0});
  f.MoveBy({0, 0}, {0, 400}, 8);   // 3000 canvas units a second
  EXPECT_FLOAT_EQ(Offset(), 400);  // from the press point: nothing lost to the threshold
  f.Up({0, 400});
  const float v0 = scroll->velocity(), at0 = Offset();
  EXPECT_GT(v0, 1500);
  EXPECT_GT(at0, 400);
  host.engine->Advance(1.f);
  // The speed falls to 13.5 % in a second, and the list travelled what that speed covers.
  EXPECT_NEAR(scroll->velocity(), v0 * 0.135f, v0 * 0.01f);
  const float travelled = v0 * (1 - 0.135f) / std::log(1 / 0.135f);
  EXPECT_NEAR(Offset() - at0, travelled, travelled * 0.03f);
  host.engine->Advance(4.f);
  EXPECT_EQ(scroll->velocity(), 0);
  EXPECT_LE(Offset(), scroll->maxScrollOffset());
  EXPECT_EQ(clicks, 0);
}

TEST_F(ScrollViewTest, AFingerThatStopsBeforeLettingGoThrowsNothing) {
  Finger f(*host.engine);
  f.Down({0, 0});
  f.MoveBy({0, 0}, {0, 300}, 6);
  host.engine->Advance(0.5f);
  f.Up({0, 300});
  host.engine->Advance(1.f);
  EXPECT_NEAR(Offset(), 300, 10);
}

TEST_F(ScrollViewTest, APressHoldsACoastingList) {
  Flick(400, 8);
  host.engine->Advance(0.1f);
  ASSERT_GT(scroll->velocity(), 0);
  Finger f(*host.engine);
  f.Down({0, 0});
  float held = Offset();
  host.engine->Advance(0.5f);
  EXPECT_EQ(Offset(), held);
  f.Up({0, 0});
  EXPECT_EQ(clicks, 0);  // that touch stopped the list; it was no tap on a row
  f.Down({0, 0});
  f.Up({0, 0});
  EXPECT_EQ(clicks, 1);
}

TEST_F(ScrollViewTest, PastAnEndTheContentStretchesAndSpringsBackOnRealTime) {
  Time::SetTimeScale(0);
  Finger f(*host.engine);
  f.Down({0, 0});
  f.MoveBy({0, 0}, {0, -300}, 6);  // pulls the top down
  const float pulled = -(1 - 1 / (300 * 0.55f / kView + 1)) * kView;
  EXPECT_NEAR(Offset(), pulled, 0.01f);
  f.Up({0, -300});
  host.engine->Advance(0.05f);
  EXPECT_LT(Offset(), -20);  // on its way back, not snapped
  host.engine->Advance(0.45f);
  EXPECT_EQ(Offset(), 0);
  EXPECT_EQ(scroll->velocity(), 0);
  // A flick past the bottom end comes back to it.
  scroll->SetVerticalNormalizedPosition(0.05f);
  Flick(600, 4);
  host.engine->Advance(0.3f);
  EXPECT_GT(Offset(), scroll->maxScrollOffset());
  host.engine->Advance(2.f);
  EXPECT_FLOAT_EQ(Offset(), scroll->maxScrollOffset());
}

TEST_F(ScrollViewTest, TheWheelScrollsByStepsWithinTheEnds) {
  Finger f(*host.engine);
  f.Wheel({0, 0}, -2);  // towards the player: further down the list
  EXPECT_FLOAT_EQ(Offset(), 2 * scroll->wheelStep);
  f.Wheel({0, 0}, 0.5f);
  EXPECT_FLOAT_EQ(Offset(), 1.5f * scroll->wheelStep);
  f.Wheel({0, 0}, 5);
  EXPECT_FLOAT_EQ(Offset(), 0);
  scroll->SetVerticalNormalizedPosition(0);
  f.Wheel({0, 0}, -1);
  EXPECT_FLOAT_EQ(Offset(), scroll->maxScrollOffset());
  f.Wheel({0, 700}, 3);  // beside the list
  EXPECT_FLOAT_EQ(Offset(), scroll->maxScrollOffset());
}

TEST_F(ScrollViewTest, ATapOnARowClicksItAndADragFromItOnlyScrolls) {
  Finger f(*host.engine);
  f.Down({0, 0});
  f.Up({0, 0});
  EXPECT_EQ(clicks, 1);
  scroll->inertia = false;
  f.Down({0, 0});
  f.MoveBy({0, 0}, {0, 150}, 3);
  f.Up({0, 150});
  host.engine->Advance(0.5f);
  EXPECT_EQ(clicks, 1);
  EXPECT_FLOAT_EQ(Offset(), 150);
}

TEST_F(ScrollViewTest, RowsFarOutsideTheViewAreSkippedWhole) {
  // Rows 5 and 7 lie below the view (its bottom is at canvas y -500): row 5
  // 0..200 below, row 7 400..600 below. Each has a part reaching up into the view.
  SceneObject* content = scroll->content()->object();
  auto reachUp = [&](size_t row, float by, unsigned rgb) {
    SceneObject* part = MakeRect(content->child(row), [&](Rect& r) { r.Pos({0, by}).Size({100, 100}); });
    auto* img = part->AddComponent<ImageView>();
    img->shape = ImageShape::Rect;
    img->color = Color::Hex(rgb);
  };
  reachUp(5, 250, 0x000005);  // within the margin of 240 from the view: drawn
  reachUp(7, 650, 0x000007);  // its row is further out: skipped with the row
  host.engine->Advance(1.f / 60);
  FakeRenderer r;
  DrawInterface(r);
  auto partsDrawn = [&] {
    std::vector<int> parts;
    for (auto& c : r.Only("rect"))
      if (c.color != Color::White()) parts.push_back(int(std::lround(c.color.b * 255)));
    return parts;
  };
  EXPECT_EQ(partsDrawn(), (std::vector<int>{5}));
  // Scrolled to them, both rows are drawn with their parts.
  scroll->SetVerticalNormalizedPosition(0.7f);
  r.calls.clear();
  DrawInterface(r);
  EXPECT_EQ(partsDrawn(), (std::vector<int>{5, 7}));
}

}  // namespace
}  // namespace wz

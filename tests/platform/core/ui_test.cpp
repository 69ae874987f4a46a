// The interface toolkit: layout, conversions, alpha groups, buttons, pointer
// routing, drawing and a headless screenshot with the real renderer.
#include "platform/ui.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>

#include "platform/fake_renderer.h"
#include "support/expect_near.h"
#include "platform/input.h"
#include "platform/sdl/sdl_renderer.h"
#include "platform/ui_scene.h"

namespace wz {
namespace {

using namespace testing_support;

using test::ExpectRect;

// ------------------------------------------------------------------ layout

struct LayoutCase {
  const char* name;
  // Null skips the holder, so the child's anchors refer to the full 1080 x 1920 canvas.
  std::function<void(Rect&)> parent;  // null: laid out on the canvas itself
  std::function<void(Rect&)> child;
  RectF expected;  // canvas space, y up, 540 x 960 output (1080 x 1920 canvas)
};

TEST(RectLayout, MatchesHandComputedRectangles) {
  // Size is added to the span between the anchors. Stretched with -48, the width is 1080 - 48 =
  // 1032, centred at -516. In "nested corner" the parent spans x -100..300 and y -200..200, so its
  // lower-left corner plus (10, 10) gives (-90, -190). In "nested top half" the parent starts at
  // (-540, -960) and is 300 tall, so the upper half starts at y -810 and is 150 tall.
  const std::vector<LayoutCase> cases = {
      {"stretch", nullptr, [](Rect& r) { r.Stretch(); }, {-540, -960, 1080, 1920}},
      {"stretch with margins", nullptr,
       [](Rect& r) { r.Stretch().Size({-48, -48}); }, {-516, -936, 1032, 1872}},
      {"centred", nullptr, [](Rect& r) { r.Pos({10, 20}); }, {-40, -30, 100, 100}},
      {"top-right corner", nullptr,
       [](Rect& r) { r.Anchor({1, 1}).Pivot({1, 1}).Pos({-24, -24}).Size({200, 100}); },
       {316, 836, 200, 100}},
      {"bottom bar", nullptr,
       [](Rect& r) { r.Anchor({0, 0}, {1, 0}).Pivot({0.5f, 0}).Size({0, 200}); },
       {-540, -960, 1080, 200}},
      {"left pivot", nullptr,
       [](Rect& r) { r.Anchor({0, 0.5f}).Pivot({0, 0.5f}).Pos({24, 0}).Size({300, 120}); },
       {-516, -60, 300, 120}},
      {"nested stretch", [](Rect& p) { p.Pos({100, 0}).Size({400, 400}); },
       [](Rect& r) { r.Stretch().Size({-40, -40}); }, {-80, -180, 360, 360}},
      {"nested corner", [](Rect& p) { p.Pos({100, 0}).Size({400, 400}); },
       [](Rect& r) { r.Anchor({0, 0}).Pivot({0, 0}).Pos({10, 10}).Size({50, 50}); },
       {-90, -190, 50, 50}},
      {"nested top half", [](Rect& p) { p.Anchor({0, 0}).Pivot({0, 0}).Size({200, 300}); },
       [](Rect& r) { r.Anchor({0, 0.5f}, {1, 1}).Pivot({0.5f, 1}).Size({0, 0}); },
       {-540, -810, 200, 150}},
  };
  HeadlessEngine host;
  SceneObject* canvas = MakeCanvas();
  // The cases share one canvas, and earlier rectangles stay on it. That does not disturb later
  // ones, because a rectangle is placed from its parent and not from its siblings.
  for (const LayoutCase& c : cases) {
    SceneObject* holder = canvas;
    if (c.parent) holder = MakeRect(canvas, c.parent);
    SceneObject* o = MakeRect(holder, c.child);
    ExpectRect(o->GetComponent<Rect>()->CanvasRect(), c.expected);
    // 540 x 960 is half the reference: half the size on screen, y down.
    RectF s = o->GetComponent<Rect>()->ScreenRect();
    // The top edge on screen comes from y + h, since canvas y points up. The top-right case {316,
    // 836, 200, 100} becomes x 270 + 158 = 428, y 480 - 468 = 12, size 100 x 50.
    ExpectRect(s, {270 + c.expected.x / 2, 480 - (c.expected.y + c.expected.h) / 2,
                   c.expected.w / 2, c.expected.h / 2});
    // Stops at the first failing case, so the name in the message belongs to the mismatch reported
    // just before it.
    if (::testing::Test::HasFailure()) FAIL() << c.name;
  }
}

TEST(RectLayout, TransformOffsetAndScalesMoveTheLaidOutRect) {
  HeadlessEngine host;
  SceneObject* canvas = MakeCanvas();
  SceneObject* panel = MakeRect(canvas, [](Rect& r) { r.Pos({100, 0}).Size({400, 400}); });
  SceneObject* child = MakeRect(panel, [](Rect& r) { r.Anchor({1, 1}).Pivot({1, 1}).Size({100, 50}); });
  // A position tween moves the panel and its children.
  panel->transform.localPosition = {0, -60, 0};
  // The offset adds to the anchored position: the panel's centre goes to (100, -60) and its
  // top-right corner to (300, 140). The 100 x 50 child hangs from that corner, so it starts at
  // (200, 90).
  ExpectRect(child->GetComponent<Rect>()->CanvasRect(), {200, 90, 100, 50});
  // A punch scales the panel about its pivot, children included.
  panel->transform.localScale = {2, 2, 1};
  // Doubling 400 x 400 about the centre (100, -60) gives canvas x -300..500 and y -460..340.
  // Halved for the screen, that is again 400 x 400 pixels, starting at (120, 310).
  ExpectRect(panel->GetComponent<Rect>()->ScreenRect(), {270 + (-300) / 2, 480 - 340 / 2, 400, 400});
  // The child's corner sits on the panel's corner, twice as big.
  ExpectRect(child->GetComponent<Rect>()->ScreenRect(), {270 + 300 / 2, 480 - 340 / 2, 100, 50});
}

TEST(CanvasSpace, WideOutputKeepsTheReferenceHeightAndStretchesTheWidth) {
  FakeRenderer wide(1200, 800);
  // The smaller of the two ratios wins: 800 / 1920 is about 0.417, against 1200 / 1080, about
  // 1.11. The width in canvas units is then 1200 / 0.417 = 2880.
  EXPECT_NEAR(CanvasScale(wide), 800.f / 1920, 1e-6f);
  Vec2 size = Canvas::CanvasSize(wide);
  EXPECT_NEAR(size.x, 2880, 1e-2f);
  EXPECT_NEAR(size.y, 1920, 1e-2f);
  // Here the width is the tighter side: 540 / 1080 = 0.5, so the canvas keeps its 1080 width and
  // grows to 2800 in height.
  FakeRenderer tall(540, 1400);
  EXPECT_NEAR(Canvas::CanvasSize(tall).x, 1080, 1e-2f);
  EXPECT_NEAR(Canvas::CanvasSize(tall).y, 1400 / 0.5f, 1e-2f);
}

TEST(CanvasSpace, ScreenToLocalUndoesCanvasToScreen) {
  HeadlessEngine host;
  SceneObject* canvas = MakeCanvas();
  Canvas* c = canvas->GetComponent<Canvas>();
  SceneObject* o = MakeRect(canvas, [](Rect& r) { r.Anchor({0, 1}).Pivot({0, 1}).Pos({60, -120}).Size({300, 200}); });
  Rect* rect = o->GetComponent<Rect>();
  // Taken before the loop scales the object. Scaling happens about the pivot, so this point stays
  // valid for each scale. It is the canvas's top-left corner (-540, 960) moved by (60, -120).
  Vec2 pivot = rect->PivotCanvasPoint();
  EXPECT_NEAR(pivot.x, -480, 1e-3f);
  EXPECT_NEAR(pivot.y, 840, 1e-3f);
  for (float scale : {1.f, 2.5f}) {
    o->transform.localScale = {scale, scale, 1};
    for (Vec2 d : {Vec2{0, 0}, Vec2{150, -100}, Vec2{-37.5f, 12}}) {
      // Local coordinates are measured from the pivot and in unscaled units. With scale 2.5 the
      // offset (150, -100) comes back as (60, -40).
      Vec2 local = rect->ScreenToLocal(c->CanvasToScreen(pivot + d));
      EXPECT_NEAR(local.x, d.x / scale, 1e-2f);
      EXPECT_NEAR(local.y, d.y / scale, 1e-2f);
    }
  }
  Vec2 back = c->ScreenToCanvas(c->CanvasToScreen({123, -456}));
  EXPECT_NEAR(back.x, 123, 1e-3f);
  EXPECT_NEAR(back.y, -456, 1e-3f);
  EXPECT_EQ(c->CanvasToScreen({0, 0}), Vec2(270, 480));
}

// ------------------------------------------------------------ alpha groups

TEST(AlphaGroups, AlphasMultiplyAndGroupsCanStopPointers) {
  HeadlessEngine host;
  SceneObject* canvas = MakeCanvas();
  SceneObject* window = MakeRect(canvas, [](Rect& r) { r.Stretch(); });
  SceneObject* panel = MakeRect(window, [](Rect& r) { r.Size({400, 400}); });
  auto* img = panel->AddComponent<ImageView>();
  auto* outer = window->AddComponent<AlphaGroup>();
  auto* inner = panel->AddComponent<AlphaGroup>();
  outer->alpha = 0.5f;
  inner->alpha = 0.4f;
  // Alphas multiply up the parent chain: 0.5 * 0.4 = 0.2. Once the inner group is disabled it
  // drops out of the product, leaving 0.5.
  EXPECT_NEAR(img->GroupAlpha(), 0.2f, 1e-6f);
  inner->SetEnabled(false);
  EXPECT_NEAR(img->GroupAlpha(), 0.5f, 1e-6f);
  EXPECT_TRUE(img->BlocksPointers());
  // RaycastUI takes screen pixels, and (270, 480) is the middle of the output, where the panel
  // sits.
  EXPECT_EQ(RaycastUI({270, 480}), img);
  // The setting is on the window, yet it affects the image on the panel below it, so blocking is
  // inherited from ancestors as alpha is.
  outer->blocksRaycasts = false;
  EXPECT_FALSE(img->BlocksPointers());
  EXPECT_EQ(RaycastUI({270, 480}), nullptr);
}

// ----------------------------------------------------------------- buttons

TEST(ButtonListeners, AddRemoveByKeyRemoveAllAndInteractable) {
  HeadlessEngine host;
  auto* b = MakeRect(MakeCanvas(), [](Rect&) {})->AddComponent<Button>();
  std::string trace;
  // Keys need not be unique. The third listener shares "a" with this one, and a single
  // RemoveListener("a") takes both away.
  b->AddListener([&] { trace += "1"; }, "a");
  b->AddListener([&] {
    trace += "2";
    b->RemoveListener("a");  // takes effect from the next click
  }, "b");
  b->AddListener([&] { trace += "3"; }, "a");
  EXPECT_EQ(b->listenerCount(), 3u);
  b->Click();
  // The third listener still answers although the second has just removed it: a click finishes the
  // round of listeners it started with.
  EXPECT_EQ(trace, "123");
  // The count has already dropped to the one listener under "b", so the removal itself is not put
  // off until the next click.
  EXPECT_EQ(b->listenerCount(), 1u);
  b->Click();
  EXPECT_EQ(trace, "1232");
  b->interactable = false;
  b->Click();
  EXPECT_EQ(trace, "1232");
  b->interactable = true;
  // An inactive object silences its button just as interactable = false does. The listeners are
  // kept, as the count is brought to 0 only by RemoveAllListeners below.
  b->object()->SetActive(false);
  b->Click();
  EXPECT_EQ(trace, "1232");
  b->object()->SetActive(true);
  b->RemoveAllListeners();
  EXPECT_EQ(b->listenerCount(), 0u);
  b->Click();
  EXPECT_EQ(trace, "1232");
}

// ----------------------------------------------------------------- routing

class RoutingTest : public ::testing::Test {
 protected:
  // The host is a member, so it is constructed before SetUp makes the canvas.
  void SetUp() override { canvas = MakeCanvas(); }
  // The listener keeps the pointer and not the number, so the caller's counter must outlive any
  // click on the button.
  SceneObject* AddButton(Vec2 pos, int* clicks) {
    SceneObject* o = MakeRect(canvas, [&](Rect& r) { r.Pos(pos).Size({300, 150}); });
    o->AddComponent<ImageView>()->shape = ImageShape::RoundedRect;
    o->AddComponent<Button>()->AddListener([clicks] { ++*clicks; });
    return o;
  }
  // Recorders write to one shared log with their tag in front, so a test can check both who got an
  // event and in what order.
  Recorder* AddRecorder(Vec2 pos, const std::string& tag) {
    SceneObject* o = MakeRect(canvas, [&](Rect& r) { r.Pos(pos).Size({200, 200}); });
    o->AddComponent<ImageView>();
    // The handler sits on the parent of the graphic: events bubble up.
    SceneObject* inner = MakeRect(o, [](Rect& r) { r.Stretch(); });
    // This stretched child is the graphic on top, so it takes the hit while the Recorder sits one
    // level up.
    inner->AddComponent<ImageView>();
    auto* rec = o->AddComponent<Recorder>();
    rec->log = &log;
    rec->tag = tag;
    return rec;
  }
  // Canvas point to screen at 540 x 960.
  static Vec2 At(Vec2 canvasPoint) { return {270 + canvasPoint.x / 2, 480 - canvasPoint.y / 2}; }
  // Runs a frame after each event, so the press and the release are handled in separate frames. No
  // move is queued between them, even when the two points differ.
  void Tap(Vec2 down, Vec2 up) {
    host.engine->input().PointerDown(At(down));
    host.engine->Frame(1.f / 60);
    host.engine->input().PointerUp(At(up));
    host.engine->Frame(1.f / 60);
  }
  HeadlessEngine host;
  SceneObject* canvas = nullptr;
  std::string log;
};

TEST_F(RoutingTest, FullScreenBlockerStopsClicksUntilRemoved) {
  int clicks = 0;
  AddButton({0, 0}, &clicks);
  Tap({0, 0}, {0, 0});
  EXPECT_EQ(clicks, 1);
  // Added after the button, so it lies above it as a later sibling and takes the hit first.
  SceneObject* blocker = MakeRect(canvas, [](Rect& r) { r.Stretch(); });
  blocker->AddComponent<ImageView>()->color = {0, 0, 0, 0};  // invisible, still blocks
  Tap({0, 0}, {0, 0});
  EXPECT_EQ(clicks, 1);
  // Removed at once, so the next tap already finds the button uncovered.
  DestroyNow(blocker);
  Tap({0, 0}, {0, 0});
  EXPECT_EQ(clicks, 2);
}

TEST_F(RoutingTest, GraphicsThatTakeNoPointersLetThemThrough) {
  int clicks = 0;
  SceneObject* button = AddButton({0, 0}, &clicks);
  SceneObject* over = MakeRect(canvas, [](Rect& r) { r.Stretch(); });
  over->AddComponent<ImageView>()->raycastTarget = false;
  over->AddComponent<Label>()->text = "caption";  // labels take no pointers by default
  Tap({0, 0}, {0, 0});
  EXPECT_EQ(clicks, 1);
  // A later canvas draws above; a lower sorting order draws below.
  SceneObject* under = MakeCanvas(-1);
  // This image fills the screen and takes pointers, so the tap would be lost if the canvas with
  // order -1 were routed above the button's.
  MakeRect(under, [](Rect& r) { r.Stretch(); })->AddComponent<ImageView>();
  Tap({0, 0}, {0, 0});
  EXPECT_EQ(clicks, 2);
  // A group that is not interactable keeps its buttons from answering.
  button->AddComponent<AlphaGroup>()->interactable = false;
  Tap({0, 0}, {0, 0});
  EXPECT_EQ(clicks, 2);
}

TEST_F(RoutingTest, ClickNeedsPressAndReleaseOverTheSameHandler) {
  AddRecorder({-300, 0}, "a");
  AddRecorder({300, 0}, "b");
  // Release is 50 units above the press, still inside the recorder's y -100..100. A click does not
  // need the two points to be equal.
  Tap({-300, 0}, {-300, 50});
  EXPECT_EQ(log, "adown aup aclick ");
  log.clear();
  Tap({-300, 0}, {300, 0});  // released over another handler
  // The release goes to the handler that was pressed. The one under the pointer at that moment
  // gets neither an up nor a click.
  EXPECT_EQ(log, "adown aup ");
  log.clear();
  Tap({-300, 0}, {0, 700});  // released over nothing
  EXPECT_EQ(log, "adown aup ");
  log.clear();
  // With nothing pressed, a move goes to the handler under the pointer.
  host.engine->input().PointerMove(At({300, 0}));
  host.engine->Frame(1.f / 60);
  EXPECT_EQ(log, "bmove ");
}

TEST_F(RoutingTest, HandlerDestroyedWhilePressedGetsNothing) {
  Recorder* a = AddRecorder({0, 0}, "a");
  host.engine->input().PointerDown(At({0, 0}));
  host.engine->Frame(1.f / 60);
  // After this the pointer a must not be used. The router has to forget the pressed handler too,
  // or the release below would reach a destroyed object.
  DestroyNow(a->object());
  AddRecorder({0, 0}, "b");  // a new handler under the pointer at release
  host.engine->input().PointerUp(At({0, 0}));
  host.engine->Frame(1.f / 60);
  // The new handler gets no up either: it never saw the press, so the release is not its own.
  EXPECT_EQ(log, "adown ");
}

TEST_F(RoutingTest, PressedButtonIsDrawnSmaller) {
  int clicks = 0;
  SceneObject* b = AddButton({0, 0}, &clicks);
  FakeRenderer r;
  host.engine->input().PointerDown(At({0, 0}));
  // Half a second lets the press animation settle before the size is measured.
  host.engine->Advance(0.5f);
  DrawInterface(r);
  auto pressed = r.Only("rounded");
  ASSERT_EQ(pressed.size(), 1u);
  // The button shrinks to 0.94 about its centre: 150 x 75 pixels become 141 x 70.5, starting at
  // (199.5, 444.75).
  ExpectRect(pressed[0].rect, {270 - 75 * 0.94f, 480 - 37.5f * 0.94f, 150 * 0.94f, 75 * 0.94f}, 0.05f);
  // The squeeze is applied in drawing and leaves the transform alone, so it does not clash with
  // code that sets or animates localScale.
  EXPECT_EQ(b->transform.localScale, Vec3(1, 1, 1));
  host.engine->input().PointerUp(At({0, 0}));
  host.engine->Advance(0.5f);
  // The fake renderer keeps adding to its list of calls, so it is cleared before each new drawing
  // that is checked.
  r.calls.clear();
  DrawInterface(r);
  ExpectRect(r.Only("rounded")[0].rect, {270 - 75, 480 - 37.5f, 150, 75}, 0.05f);
  EXPECT_EQ(clicks, 1);
}

// ----------------------------------------------------------------- drawing

TEST(InterfaceDrawing, CanvasesInSortingOrderSubtreesInChildOrder) {
  HeadlessEngine host;
  FakeRenderer r;
  // The colour doubles as an identity: 0x000004 has a blue of 4 / 255, and the loop below turns it
  // back into 4.
  auto add = [](SceneObject* parent, unsigned rgb) {
    SceneObject* o = MakeRect(parent, [](Rect& x) { x.Size({100, 100}); });
    auto* img = o->AddComponent<ImageView>();
    img->shape = ImageShape::Rect;
    img->color = Color::Hex(rgb);
    return o;
  };
  SceneObject* top = MakeCanvas(5);
  SceneObject* low = MakeCanvas(0);
  SceneObject* a = add(top, 0x000001);
  add(a, 0x000002);
  add(top, 0x000003);
  add(low, 0x000004);
  SceneObject* nested = a->CreateChild("Nested");
  nested->AddComponent<Canvas>()->sortingOrder = 9;
  add(nested, 0x000005);
  add(top, 0x000006)->SetActive(false);
  DrawInterface(r);
  std::vector<int> order;
  for (auto& c : r.Only("rect")) order.push_back(int(std::lround(c.color.b * 255)));
  // The canvas of order 0 comes first although it was made last. In the other one, 1 is followed
  // by its child 2 and then by its sibling 3. The nested canvas has its own order 9, so 5 leaves
  // its parent's subtree and is drawn last. The inactive 6 is missing.
  EXPECT_EQ(order, (std::vector<int>{4, 1, 2, 3, 5}));
}

TEST(InterfaceDrawing, ShapesAlphaAndDisabledButtons) {
  HeadlessEngine host;
  FakeRenderer r;  // 540 x 960: canvas scale 0.5
  SceneObject* canvas = MakeCanvas();
  canvas->AddComponent<AlphaGroup>()->alpha = 0.5f;
  SceneObject* o = MakeRect(canvas, [](Rect& x) { x.Size({400, 200}); });
  auto* img = o->AddComponent<ImageView>();
  img->shape = ImageShape::RoundedRect;
  img->cornerRadius = 40;
  img->color = Color::Hex(0xFF0000, 0.8f);
  DrawInterface(r);
  auto rr = r.Only("rounded");
  ASSERT_EQ(rr.size(), 1u);
  // The corner radius is in canvas units and scales with the canvas: 40 * 0.5 = 20 pixels. The
  // alpha is the colour's 0.8 times the group's 0.5.
  EXPECT_NEAR(rr[0].radius, 20, 1e-4f);
  EXPECT_NEAR(rr[0].color.a, 0.4f, 1e-5f);
  ExpectRect(rr[0].rect, {170, 430, 200, 100});

  o->AddComponent<Button>()->interactable = false;
  img->shape = ImageShape::Circle;
  r.calls.clear();
  DrawInterface(r);
  auto circle = r.Only("circle");
  ASSERT_EQ(circle.size(), 1u);
  // A circle takes half the shorter side of its 200 x 100 pixel rectangle. Its alpha falls from
  // 0.4 to 0.2, because a button that is not interactable halves it.
  EXPECT_NEAR(circle[0].radius, 50, 1e-4f);
  EXPECT_NEAR(circle[0].color.a, 0.2f, 1e-5f);

  // A shadow goes under the shape, lower on screen.
  img->shape = ImageShape::RoundedRect;
  img->shadow = true;
  r.calls.clear();
  DrawInterface(r);
  rr = r.Only("rounded");
  // A shadow may take more than one call, so the test relies on order alone: the first call is
  // shadow and the last is the shape.
  ASSERT_GE(rr.size(), 2u);
  EXPECT_GT(rr[0].rect.Center().y, rr.back().rect.Center().y);
  EXPECT_LT(rr[0].color.a, rr.back().color.a);
  EXPECT_EQ(rr.back().color.r, 1);
}

TEST(InterfaceDrawing, SpriteImagesKeepTheirAspectAndTurn) {
  HeadlessEngine host(false, 540, 960, "/art");
  FakeRenderer r;
  SceneObject* o = MakeRect(MakeCanvas(), [](Rect& x) { x.Size({400, 400}); });
  // The angle is passed on to the renderer beside an unrotated rectangle, so the rectangles
  // expected below ignore the 20 degrees.
  o->transform.localRotation = 20;
  auto* img = o->AddComponent<ImageView>();
  img->sprite = LoadSprite("bg.svg", 200, 100);
  img->color = Color::Hex(0x80FF80);
  DrawInterface(r);
  auto tex = r.Only("texture");
  ASSERT_EQ(tex.size(), 1u);
  // The box is 200 x 200 pixels and the sprite is 2:1, so it fills the width, is 100 tall and is
  // centred at y 480 - 50 = 430. Without preserveAspect it fills the whole box.
  ExpectRect(tex[0].rect, {170, 430, 200, 100});
  EXPECT_EQ(tex[0].angle, 20);
  EXPECT_EQ(tex[0].what, "/art/bg.svg");
  EXPECT_EQ(tex[0].color, img->color);
  img->preserveAspect = false;
  r.calls.clear();
  DrawInterface(r);
  ExpectRect(r.Only("texture")[0].rect, {170, 380, 200, 200});
}

TEST(InterfaceDrawing, LabelsAlignWrapAndOutline) {
  HeadlessEngine host;
  FakeRenderer r;  // characters are half the pixel size wide
  SceneObject* o = MakeRect(MakeCanvas(), [](Rect& x) { x.Size({400, 200}); });
  auto* label = o->AddComponent<Label>();
  label->fontSize = 40;  // 20 px on screen
  label->text = "Привет";  // 6 characters, 60 px
  label->color = Color::Hex(0x224466);
  DrawInterface(r);
  auto tex = r.Only("texture");
  ASSERT_EQ(tex.size(), 1u);
  EXPECT_EQ(r.Only("text")[0].size, 20);
  // Six characters at 10 pixels make 60, and one line is 1.2 * 20 = 24 tall. The letters take two
  // bytes each in UTF-8, so counting bytes would give 120.
  ExpectRect(tex[0].rect, {270 - 30, 480 - 12, 60, 24});
  EXPECT_EQ(tex[0].color, label->color);

  label->align = TextAlign::Right;
  label->text = "one\ntwo";
  r.calls.clear();
  DrawInterface(r);
  tex = r.Only("texture");
  ASSERT_EQ(tex.size(), 2u);
  // The right edge of the box is 270 + 100 = 370. The two lines together are 48 tall and are
  // centred as a block, so they start at 456 and 480.
  EXPECT_NEAR(tex[0].rect.x + tex[0].rect.w, 370, 1e-3f);
  EXPECT_NEAR(tex[0].rect.y, 480 - 24, 1e-3f);
  EXPECT_NEAR(tex[1].rect.y, 480, 1e-3f);

  // 200 px wide: 20 characters a line, broken between words.
  label->align = TextAlign::Left;
  label->wrap = true;
  label->text = "ёжик ёжик ёжик ёжик ёжик";
  r.calls.clear();
  DrawInterface(r);
  std::vector<std::string> lines;
  for (auto& c : r.Only("text")) lines.push_back(c.what);
  // Four words and three spaces are 19 characters, or 190 pixels. A fifth word would make it 240,
  // so it moves down, and the space at the break is dropped.
  EXPECT_EQ(lines, (std::vector<std::string>{"ёжик ёжик ёжик ёжик", "ёжик"}));
  EXPECT_NEAR(r.Only("texture")[0].rect.x, 170, 1e-3f);

  label->wrap = false;
  label->text = "A";
  label->outline = true;
  r.calls.clear();
  DrawInterface(r);
  tex = r.Only("texture");
  // The outline is drawn first as shifted copies of the text, and the fill comes last so that it
  // lies on top.
  ASSERT_EQ(tex.size(), 9u);
  EXPECT_EQ(tex[0].color, label->outlineColor);
  EXPECT_EQ(tex[8].color, label->color);
  EXPECT_NE(tex[0].rect.x, tex[8].rect.x);

  label->text = "";
  r.calls.clear();
  DrawInterface(r);
  // Empty text makes no renderer calls at all, not even a measured or empty texture.
  EXPECT_TRUE(r.calls.empty());
}

TEST(InterfaceDrawing, LabelsThatShrinkToFitStayWholeInsideTheirRectangle) {
  HeadlessEngine host;
  FakeRenderer r;  // characters are half the pixel size wide, lines 1.2 sizes tall
  SceneObject* o = MakeRect(MakeCanvas(), [](Rect& x) { x.Size({200, 100}); });  // 100 x 50 on screen
  auto* label = o->AddComponent<Label>();
  label->fontSize = 40;  // 20 px: 10 px a character
  label->shrinkToFit = true;
  // Draws again from an empty call list and returns a copy of the text calls, so a result survives
  // the next drawing.
  auto drawn = [&] {
    r.calls.clear();
    DrawInterface(r);
    std::vector<FakeRenderer::Call> out = r.Only("text");
    return out;
  };
  struct Case {
    const char* name;
    const char* text;
    bool wrap;
    std::vector<std::string> lines;
    int px;
  } cases[] = {
      {"fits as it is", "Ёжик", false, {"Ёжик"}, 20},
      // 19 characters at 10 px would be 190 px: drawn at 10 px, 95 px wide.
      {"one line shrunk by its width", "Выбирайте животное!", false, {"Выбирайте животное!"}, 10},
      // Two lines of whole words fit at full size.
      {"wrapped lines between words", "Необходимо купить", true, {"Необходимо", "купить"}, 20},
      // 16 characters: rather smaller than broken in the middle.
      {"a long word is never broken", "Необходимокупить", true, {"Необходимокупить"}, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    label->text = c.text;
    label->wrap = c.wrap;
    auto texts = drawn();
    std::vector<std::string> lines;
    for (auto& t : texts) {
      lines.push_back(t.what);
      // The extra half pixel allows for rounding in the measured width.
      EXPECT_LE(t.rect.w, 100.5f) << t.what;
    }
    EXPECT_EQ(lines, c.lines);
    ASSERT_FALSE(texts.empty());
    // Sizes are whole pixels. For 19 characters in 100 pixels, 100 / 9.5 gives 10.5, so 10. For
    // the unbroken 16 characters, 100 / 8 gives 12.5, so 12.
    EXPECT_EQ(texts[0].size, c.px);
    // The lines must also fit the 50 pixel height together: two lines at size 20 take 48.
    EXPECT_LE(texts.size() * texts[0].size * 1.2f, 50.5f);
  }
  // Without the setting the text keeps its size and runs over.
  label->shrinkToFit = false;
  label->wrap = false;
  label->text = "Выбирайте животное!";
  // At full size the 19 characters are 190 pixels wide in a box of 100.
  EXPECT_EQ(drawn()[0].size, 20);
}

bool Inside(RectF inner, RectF outer, float tol = 0.5f) {
  // The tolerance widens the outer rectangle on all four sides. It works with y up or down, as
  // long as both rectangles use the same space.
  return inner.x >= outer.x - tol && inner.y >= outer.y - tol &&
         inner.x + inner.w <= outer.x + outer.w + tol && inner.y + inner.h <= outer.y + outer.h + tol;
}

struct FitCase {
  const char* name;
  std::string text;
  Vec2 box;  // canvas units: half as many pixels on the 540 x 960 output
  float fontSize;
  bool wrap;
  int px;  // drawn at
};

TEST(InterfaceDrawing, ShrunkTextFitsTheHeightToo) {
  // Characters are half the pixel size wide and lines 1.2 sizes tall; half a
  // pixel of slack, as measured sizes are whole pixels.
  const FitCase cases[] = {
      {"one line too tall", "Ag", {400, 40}, 40, false, 17},
      {"two lines too tall", "one\ntwo", {400, 80}, 40, false, 16},
      {"wrapped lines fit the height", "ёжик ёжик ёжик ёжик ёжик ёжик", {200, 60}, 40, true, 12},
      {"Cyrillic counts glyphs, not bytes", "Счёт: 12345", {200, 100}, 40, false, 18},
  };
  for (const FitCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh engine for each case, so labels from earlier cases are not drawn along with this
    // one.
    HeadlessEngine host;
    FakeRenderer r;
    SceneObject* o = MakeRect(MakeCanvas(), [&](Rect& x) { x.Size(c.box); });
    auto* label = o->AddComponent<Label>();
    label->shrinkToFit = true;
    label->fontSize = c.fontSize;
    label->wrap = c.wrap;
    label->text = c.text;
    DrawInterface(r);
    auto texts = r.Only("text");
    ASSERT_FALSE(texts.empty());
    RectF box = o->GetComponent<Rect>()->ScreenRect();
    std::string drawn;
    for (auto& t : texts) {
      // The first box is 20 pixels tall: 17 * 1.2 = 20.4 passes within the slack, and 18 would
      // need 21.6. Two lines in 40 pixels allow 16 (38.4) but not 17 (40.8). The six words wrap
      // three to a line, and two lines at 12 take 28.8 of 30, where 13 would take 31.2. The last
      // text is 11 characters, 99 pixels at 18 and 104.5 at 19, in a width of 100.
      EXPECT_EQ(t.size, c.px) << t.what;
      drawn += t.what;
    }
    for (auto& t : r.Only("texture")) EXPECT_TRUE(Inside(t.rect, box)) << "spills out of its box";
    // Every character is drawn, in order (wrapping only takes the spaces).
    std::string expected = c.text, got = drawn;
    // Newlines are taken from the expected text alone, since each line is drawn by its own call.
    // Removing single bytes is harmless to Cyrillic, because no UTF-8 multi-byte character
    // contains a space or newline byte.
    std::erase(expected, ' ');
    std::erase(expected, '\n');
    std::erase(got, ' ');
    EXPECT_EQ(got, expected);
  }
}

struct PunchCase {
  const char* name;
  float scale;
  // When set, the label's scale may enlarge the text only until it meets the box at rest.
  bool keepScaleInBox;
  int px;
};

TEST(InterfaceDrawing, APunchedLabelThatKeepsItsScaleInItsBoxGrowsOnlyAsFarAsTheBoxAllows) {
  // A 200 x 50 px box with its pivot at the left middle, "AB" at 20 px.
  const PunchCase cases[] = {
      {"at rest", 1, true, 20},
      {"a small punch shows whole", 1.5f, true, 30},
      {"a big punch stops at the box's height", 3, true, 41},
      {"without the rule the punch overflows", 3, false, 60},
      {"shrinking below rest follows the scale", 0.5f, true, 10},
  };
  for (const PunchCase& c : cases) {
    SCOPED_TRACE(c.name);
    HeadlessEngine host;
    FakeRenderer r;
    SceneObject* o = MakeRect(MakeCanvas(), [](Rect& x) { x.Size({400, 100}).Pivot({0, 0.5f}); });
    auto* label = o->AddComponent<Label>();
    label->fontSize = 40;
    label->text = "AB";
    label->align = TextAlign::Left;
    label->keepScaleInBox = c.keepScaleInBox;
    // Measured before the scale is set, because ScreenRect follows the scale and would otherwise
    // return the enlarged box.
    RectF rest = o->GetComponent<Rect>()->ScreenRect();
    o->transform.localScale = {c.scale, c.scale, 1};
    DrawInterface(r);
    ASSERT_EQ(r.Only("text").size(), 1u);
    // Scale multiplies the 20 pixel size until the box stops it. A scale of 1.5 gives 30, whose
    // line is 36 tall and fits in 50. A scale of 3 asks for 60, but 41 is the last whole size
    // whose line fits: 49.2, against 50.4 for 42.
    EXPECT_EQ(r.Only("text")[0].size, c.px);
    RectF drawn = r.Only("texture")[0].rect;
    EXPECT_EQ(Inside(drawn, rest), c.keepScaleInBox || c.scale <= 1);
    EXPECT_NEAR(drawn.x, rest.x, 0.5f) << "it grows from its pivot";
  }
}

// -------------------------------------------------------------- screenshot

bool Near(Color a, Color b, float tol = 6.f / 255) {
  // Alpha is not compared. The default tolerance of 6 steps out of 255 leaves room for small
  // differences in blending and rounding.
  return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}

TEST(InterfaceScreenshot, PanelLabelAndAnimalWithTheRealRenderer) {
  const std::string assets = WOBBLE_ASSETS_DIR;
  // Skipping returns from the test here, before an engine is started.
  if (!std::filesystem::exists(assets + "/animals/frog.svg")) GTEST_SKIP() << "no animal art";
  HeadlessEngine host(true, 540, 960, assets);
  Renderer* r = host.engine->renderer();
  ASSERT_NE(r, nullptr);
  const Color background = Color::Hex(0xFFF3E0), panel = Color::Hex(0x4A90D9);
  const Color ink = Color::Hex(0xFFFFFF);

  Camera* cam = SceneObject::Create("Camera")->AddComponent<Camera>();
  cam->background = background;
  SceneObject* frog = SceneObject::Create("Frog");
  // With 19.2 world units over 960 pixels a unit is 50 pixels, so 5 units up puts the centre at y
  // 480 - 250 = 230. The sprite is 256 / 64 = 4 units, or 200 pixels, wide.
  frog->transform.localPosition = {0, 5, 0};
  auto* view = frog->AddComponent<SpriteView>();
  view->sprite = LoadSprite("animals/frog.svg", 256, 256, 64);  // 4 x 4 units

  SceneObject* canvas = MakeCanvas();
  // On the canvas the panel covers x -400..400 and y -450..-150. Halved and flipped, that gives
  // the pixel ranges checked below.
  SceneObject* box = MakeRect(canvas, [](Rect& x) { x.Pos({0, -300}).Size({800, 300}); });
  auto* img = box->AddComponent<ImageView>();
  img->shape = ImageShape::RoundedRect;
  img->color = panel;
  SceneObject* text = MakeRect(box, [](Rect& x) { x.Stretch(); });
  auto* label = text->AddComponent<Label>();
  label->text = "Загрузка...";
  label->fontSize = 80;
  label->weight = FontWeight::Bold;
  label->color = ink;

  const std::string png = host.dir.path() + "/shot.png";
  // Must come before the ReadPixel calls, which look at the picture this draws.
  ASSERT_TRUE(host.engine->SaveScreenshot(png));
  EXPECT_TRUE(std::filesystem::exists(png));

  // Corners of the screen show the camera's background.
  EXPECT_TRUE(Near(r->ReadPixel(5, 5), background));
  EXPECT_TRUE(Near(r->ReadPixel(534, 954), background));
  // The panel spans x 70..470, y 555..705 on screen; its rounded corner is cut.
  EXPECT_TRUE(Near(r->ReadPixel(80, 630), panel));
  EXPECT_TRUE(Near(r->ReadPixel(460, 700), panel));
  // One pixel inside the panel's rectangle, yet outside its rounded corner, so the background
  // shows through.
  EXPECT_TRUE(Near(r->ReadPixel(71, 556), background));
  // The label puts white ink across the middle of the panel.
  int inked = 0;
  // Row 630 is halfway between 555 and 705. The match is looser than for flat areas because glyph
  // edges blend with the panel, and counting matches avoids tying the test to exact letter
  // positions.
  for (int x = 150; x < 390; ++x) inked += Near(r->ReadPixel(x, 630), ink, 30.f / 255);
  EXPECT_GT(inked, 10);
  // The frog: 200 px wide around (270, 230), green inside, background beside it.
  Color belly = r->ReadPixel(270, 295);
  EXPECT_FALSE(Near(belly, background));
  // The shade itself is left open. Green just has to outweigh red and blue, so the art can be
  // recoloured a little without breaking the test.
  EXPECT_GT(belly.g, belly.r);
  EXPECT_GT(belly.g, belly.b);
  // The frog's square spans x 170..370, so x 150 lies 20 pixels to its left.
  EXPECT_TRUE(Near(r->ReadPixel(150, 230), background));
}

}  // namespace
}  // namespace wz

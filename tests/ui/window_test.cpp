// The window base: the blocker, the order of windows, the pause and the
// open and close motion on real time, and effects drawn inside a window.
#include "ui/window.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/input.h"
#include "platform/sprites.h"
#include "platform/tween.h"
#include "platform/ui.h"
#include "support/headless_engine.h"
#include "ui/palette.h"
#include "ui/ui_factory.h"

using namespace wz;

namespace {

// Builds windows on one canvas in a headless engine, opens and closes them, sends taps or advances
// frames, then checks what took the tap and how time scale, alpha, scale and active state changed.
// TestWindow counts clicks on its button, so the counters tell which window a tap reached. Sparkle
// and OrderRenderer work as a pair: the effect fills one known colour, the renderer lists fill
// colours in call order, and positions in that list show what is drawn over what. Window motion
// needs frames to pass, so a test settles the engine before it checks an end state.
class TestWindow : public WindowOf<TestWindow> {
 public:
  Button* button = nullptr;
  int clicks = 0;
  static TestWindow* Build(SceneObject* canvas, const std::string& name) {
    auto* w = Window::Create<TestWindow>(canvas, name, {800, 800});
    w->button = ui::MakeButton(w->object(), "Button", "", palette::Accent, {400, 200});
    w->button->AddListener([w] { ++w->clicks; });
    return w;
  }
};

// Counts how often it is drawn and leaves a mark in the drawing.
class Sparkle : public Drawable {
 public:
  int draws = 0;
  void Draw(Renderer& r, const Camera&) override {
    ++draws;
    // The effects test looks for this exact colour in the recorded fills, so the two values have
    // to change together.
    r.FillRect({1, 2, 3, 4}, Color::Hex(0x123456));
  }
  std::unique_ptr<Component> CloneComponent() const override { return std::make_unique<Sparkle>(*this); }
};

// Records the order of fills.
class OrderRenderer : public Renderer {
 public:
  // Rectangles, rounded rectangles and circles share this list in call order. A later index means
  // drawn later, so on top. Lines, textures and geometry leave no entry.
  std::vector<Color> fills;
  int width() const override { return 540; }
  int height() const override { return 960; }
  void Clear(Color) override {}
  void Present() override {}
  void DrawTexture(const Texture&, RectF, float, Color) override {}
  void DrawGeometry(const Texture*, const std::vector<Vertex>&, const std::vector<int>&) override {}
  void FillRect(RectF, Color c) override { fills.push_back(c); }
  void FillRoundedRect(RectF, float, Color c) override { fills.push_back(c); }
  void FillCircle(Vec2, float, Color c) override { fills.push_back(c); }
  void DrawLine(Vec2, Vec2, float, Color) override {}
  void SetClip(std::optional<RectF>) override {}
  TexturePtr LoadImage(const std::string&, int, int) override { return nullptr; }
  TexturePtr RenderText(const std::string&, int, FontWeight) override { return nullptr; }
  Vec2 MeasureText(const std::string&, int, FontWeight) override { return {}; }
  bool SavePng(const std::string&) override { return true; }
  Color ReadPixel(int, int) override { return {}; }
};

class WindowTest : public ::testing::Test {
 protected:
  // The host is a member, so the engine already exists when the canvas is made here.
  void SetUp() override { canvas = ui::MakeCanvas("Windows", 50); }
  // Press and release each get a frame of their own, so the engine sees them as separate events. A
  // tap therefore also moves any running window motion on by two frames.
  void Tap(Vec2 screen) {
    host.engine->input().PointerDown(screen);
    host.engine->Frame(1.f / 60);
    host.engine->input().PointerUp(screen);
    host.engine->Frame(1.f / 60);
  }
  // Has to outlast both the opening and the closing motion, since tests expect the final state
  // right after it.
  void Settle() { host.engine->Advance(0.5f); }
  const Vec2 centre{270, 480};
  test::HeadlessEngine host;
  SceneObject* canvas = nullptr;
};

TEST_F(WindowTest, TheWindowOpenedLastIsOnTopAndTakesThePointer) {
  TestWindow* a = TestWindow::Build(canvas, "A");
  TestWindow* b = TestWindow::Build(canvas, "B");  // built later, opened first
  b->Open();
  a->Open();
  Settle();
  Tap(centre);
  EXPECT_EQ(a->clicks, 1);
  EXPECT_EQ(b->clicks, 0);
  // A's blocker covers B's panel: the dimming of the later window is on top too.
  EXPECT_GT(a->blockUI->siblingIndex(), b->object()->siblingIndex());
  EXPECT_GT(a->object()->siblingIndex(), a->blockUI->siblingIndex());
  // B is still open here, so this second Open only has to bring it in front of A.
  b->Open();  // brought forward again
  Tap(centre);
  EXPECT_EQ(b->clicks, 1);
  // Closing passes the pointer on at once, while the motion still plays.
  b->Close();
  // The logical state changes at once, while the object stays active until the closing motion
  // ends.
  EXPECT_FALSE(b->isOpen());
  EXPECT_TRUE(b->object()->activeSelf());
  Tap(centre);
  EXPECT_EQ(a->clicks, 2);
  EXPECT_EQ(b->clicks, 1);
  Settle();
  EXPECT_FALSE(b->object()->activeSelf());
  EXPECT_FALSE(b->blockUI->activeSelf());
  // The blocker stops what lies under the window.
  a->Close();
  Settle();
  int under = 0;
  ui::MakeButton(canvas, "Under", "", palette::Accent, {200, 200})->AddListener([&] { ++under; });
  a->Open();
  Tap({100, 100});
  EXPECT_EQ(under, 0);
  a->Close();
  // No Settle after Close: the button underneath must get the tap while A is still fading out.
  Tap(centre);
  EXPECT_EQ(under, 1);
}

TEST_F(WindowTest, AWindowThatPausesStopsTheGameWhileOpen) {
  TestWindow* paused = TestWindow::Build(canvas, "Paused");
  TestWindow* plain = TestWindow::Build(canvas, "Plain");
  paused->pauseGame = true;
  plain->Open();
  EXPECT_EQ(Time::timeScale(), 1);
  paused->Open();
  EXPECT_EQ(Time::timeScale(), 0);
  float t = Time::time();
  host.engine->Advance(1.f);
  // Exact equality is meant: at time scale 0 a whole second of frames must add nothing to game
  // time.
  EXPECT_EQ(Time::time(), t);
  paused->Close();
  EXPECT_EQ(Time::timeScale(), 1);
  // Closing a window that does not pause must leave the time scale as it is.
  plain->Close();
  EXPECT_EQ(Time::timeScale(), 1);
}

TEST_F(WindowTest, OpenAndCloseMotionRunOnRealTimeWithOutQuadEasing) {
  TestWindow* w = TestWindow::Build(canvas, "W");
  w->pauseGame = true;
  AlphaGroup* group = nullptr;
  w->Open();
  // The same pointer is read until the window has closed, so the window has to keep this component
  // through both motions.
  group = w->object()->GetComponent<AlphaGroup>();
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->alpha, 0);  // nothing flashes at full size before the motion
  EXPECT_FLOAT_EQ(w->object()->transform.localScale.x, Window::kClosedScale);
  host.engine->Advance(6.f / 60);  // game time stands still; real time runs
  float t = 6.f / 60 / Window::kOpenSeconds;
  // Out-quad easing: halfway through, t = 0.5 gives 0.75.
  float eased = t * (2 - t);
  EXPECT_NEAR(group->alpha, eased, 0.03f);
  // The lead over linear is t * (1 - t), which passes 0.1 only for t between about 0.11 and 0.89.
  // With 0.1 s elapsed, an opening time outside roughly 0.11 to 0.89 s would fail here.
  EXPECT_GT(group->alpha, t + 0.1f);  // ahead of a linear motion
  EXPECT_NEAR(w->object()->transform.localScale.x, Lerp(Window::kClosedScale, 1, group->alpha), 1e-5f);
  EXPECT_NEAR(w->blockUI->GetComponent<AlphaGroup>()->alpha, group->alpha, 1e-6f);
  host.engine->Advance(Window::kOpenSeconds);
  EXPECT_EQ(group->alpha, 1);
  EXPECT_EQ(w->object()->transform.localScale.x, 1);
  w->Close();
  // Stops one frame short of the end; the two frames below then pass it, which leaves room for
  // rounding in the summed frame times.
  host.engine->Advance(Window::kCloseSeconds - 1.f / 60);
  EXPECT_TRUE(w->object()->activeSelf());
  EXPECT_GT(group->alpha, 0);
  host.engine->Advance(2.f / 60);
  EXPECT_FALSE(w->object()->activeSelf());
  EXPECT_FALSE(w->blockUI->activeSelf());
}

TEST_F(WindowTest, OpenedAgainWhileClosingItStaysOpen) {
  TestWindow* w = TestWindow::Build(canvas, "W");
  w->Open();
  Settle();
  w->Close();
  host.engine->Advance(2.f / 60);
  // Reopening has to cancel the pending end of the closing motion, or that end would switch the
  // object off during Settle.
  w->Open();
  Settle();
  EXPECT_TRUE(w->isOpen());
  EXPECT_TRUE(w->object()->activeSelf());
  EXPECT_EQ(w->object()->GetComponent<AlphaGroup>()->alpha, 1);
  Tap(centre);
  EXPECT_EQ(w->clicks, 1);
  // Every tween killed (the app stopping) lands a closing window closed.
  w->Close();
  // No frame runs between Close and this call, so the kill itself must bring the end state.
  KillAllTweens();
  EXPECT_FALSE(w->object()->activeSelf());
}

TEST_F(WindowTest, EffectsOfAWindowDrawInsideItAndUnderAWindowOpenedLater) {
  SceneObject::Create("Camera")->AddComponent<Camera>();
  TestWindow* board = TestWindow::Build(canvas, "Board");
  TestWindow* party = TestWindow::Build(canvas, "Party");
  auto* sparkle = SceneObject::Create("Sparkle")->AddComponent<Sparkle>();
  auto* layer = ui::MakeRect(party->object(), "Effects")->AddComponent<EffectLayer>();
  // The sparkle is a scene object of its own, not a child of the window; the layer is what ties
  // its drawing to the party window.
  layer->Add(sparkle);
  party->Open();
  board->Open();
  Settle();
  OrderRenderer r;
  DrawInterface(r);
  const Color mark = Color::Hex(0x123456);
  // Gives the index of the first match, or fills.size() when the colour is missing, which the
  // assertion below rules out for the mark.
  auto at = [&](Color c) { return std::find(r.fills.begin(), r.fills.end(), c) - r.fills.begin(); };
  ASSERT_LT(size_t(at(mark)), r.fills.size());
  // The board's dimming (the last one drawn) comes after the sparkle, the party's before it.
  auto lastDim = r.fills.rend() - std::find(r.fills.rbegin(), r.fills.rend(), palette::Dim) - 1;
  // lastDim turns a reverse search into a forward index: with five fills and the dimming at 0 and
  // 3, it is 3.
  EXPECT_LT(at(mark), lastDim);
  EXPECT_LT(at(palette::Dim), at(mark));
  EXPECT_EQ(sparkle->draws, 1);
}

TEST(WindowEffects, AWorldFrameDrawsAWindowsEffectOnceAndNotWhileTheWindowIsShut) {
  test::HeadlessEngine host(true);
  SceneObject::Create("Camera")->AddComponent<Camera>();
  SceneObject* canvas = ui::MakeCanvas("Windows", 50);
  TestWindow* party = TestWindow::Build(canvas, "Party");
  auto* sparkle = SceneObject::Create("Sparkle")->AddComponent<Sparkle>();
  ui::MakeRect(party->object(), "Effects")->AddComponent<EffectLayer>()->Add(sparkle);
  ASSERT_TRUE(host.engine->SaveScreenshot(host.dir.path() + "/a.png"));
  EXPECT_EQ(sparkle->draws, 0);
  party->Open();
  host.engine->Advance(0.5f);
  ASSERT_TRUE(host.engine->SaveScreenshot(host.dir.path() + "/b.png"));
  // The count covers everything since creation, so the effect must be drawn once in total, not
  // once with the world and again with its window.
  EXPECT_EQ(sparkle->draws, 1);
}

}  // namespace

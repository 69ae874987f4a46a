// An open overlay holds the app: the game stands still in the background, is
// told it lost the focus and was paused, and nothing of the player's input
// reaches it; the overlay itself keeps running and takes the input.
#include "platform/overlay.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/input.h"
#include "platform/physics.h"
#include "platform/tween.h"
#include "platform/ui.h"
#include "services/play_games_helper_object_my.h"
#include "support/headless_engine.h"

namespace wz {
namespace {

constexpr float kFrame = 1.f / 60;

// Counts what the engine gives a component of the game.
class Watcher : public ComponentBase<Watcher> {
 public:
  // Must be set before the first pause or focus message, because the handlers use it without a
  // null check. SetUp does so right after adding the component.
  std::vector<std::string>* events = nullptr;
  int updates = 0, lateUpdates = 0;
  // Stays true once set, so one check at the end of a test covers each frame the watcher was
  // updated in.
  bool sawEscape = false;
  void OnUpdate() override {
    ++updates;
    sawEscape = sawEscape || Engine::Get().input().GetKeyDown(Key::Escape);
  }
  void OnLateUpdate() override { ++lateUpdates; }
  void OnApplicationPause(bool paused) override { events->push_back(paused ? "pause" : "resume"); }
  void OnApplicationFocus(bool focused) override { events->push_back(focused ? "focus" : "blur"); }
};

// Counts the frames an overlay's own component gets.
class OverlayTicker : public ComponentBase<OverlayTicker> {
 public:
  int updates = 0;
  void OnUpdate() override { ++updates; }
};

// The listener keeps the bare `clicks` pointer, so the counter has to live as long as the button
// can still be clicked.
SceneObject* MakeButton(SceneObject* canvas, Vec2 pos, int* clicks) {
  SceneObject* o = canvas->CreateChild("Button");
  o->AddComponent<Rect>()->Pos(pos).Size({300, 150});
  o->AddComponent<ImageView>()->shape = ImageShape::RoundedRect;
  o->AddComponent<Button>()->AddListener([clicks] { ++*clicks; });
  return o;
}

// Canvas point to screen at 540 x 960.
Vec2 At(Vec2 canvasPoint) { return {270 + canvasPoint.x / 2, 480 - canvasPoint.y / 2}; }

class OverlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SceneObject* game = SceneObject::Create("Game");
    watcher = game->AddComponent<Watcher>();
    watcher->events = &events;
    canvas = SceneObject::Create("Canvas");
    canvas->AddComponent<Canvas>();
    MakeButton(canvas, {0, 0}, &gameClicks);
    host.engine->Advance(kFrame);
  }
  Engine& engine() { return *host.engine; }
  // Press and release each get a frame of their own, so a tap lets two frames pass. The canvas
  // point {0, 300} becomes the screen point {270, 330}: distances are halved and y is turned over.
  void Tap(Vec2 canvasPoint) {
    engine().input().PointerDown(At(canvasPoint));
    engine().Frame(kFrame);
    engine().input().PointerUp(At(canvasPoint));
    engine().Frame(kFrame);
  }

  test::HeadlessEngine host;
  Watcher* watcher = nullptr;
  SceneObject* canvas = nullptr;
  std::vector<std::string> events;
  int gameClicks = 0;
};

TEST_F(OverlayTest, NoGameTimePassesWhileAnOverlayIsOpenAndRealTimeGoesOn) {
  SceneObject* ball = SceneObject::Create("Ball");
  ball->transform.localPosition = {0, 5, 0};
  ball->AddComponent<Body>();
  ball->AddComponent<CircleShape>();
  int delayedCalls = 0, realTimeCalls = 0;
  // This call and the next differ only in the last argument, which makes the second one count real
  // time. Both have 0.4 s left when the overlay opens, so the two held seconds would set off
  // either one if its clock ran on.
  DelayedCall(0.5f, [&] { ++delayedCalls; });
  DelayedCall(
      0.5f, [&] { ++realTimeCalls; }, true);
  Handle<SceneObject> doomed(SceneObject::Create("Doomed"));
  Destroy(doomed.get(), 0.5f);
  engine().Advance(0.1f);

  Overlay* overlay = Overlay::Open("Test overlay");
  auto* ticker = overlay->object()->AddComponent<OverlayTicker>();
  bool posted = false;
  engine().Frame(kFrame);  // the frame the overlay was opened in ends; the hold begins with this one
  EXPECT_TRUE(Overlay::HoldsApp());
  // The snapshots are taken after the frame above and not right after Open, because the game may
  // still move on until the hold begins.
  const float gameTime = Time::time(), realTime = Time::unscaledTime();
  const float y = ball->transform.position().y;
  const int updates = watcher->updates, lateUpdates = watcher->lateUpdates;
  // The post has to be accepted, or the later check that it has not run would prove nothing.
  ASSERT_TRUE(Engine::Post([&] { posted = true; }));
  engine().Advance(2);

  EXPECT_FLOAT_EQ(Time::time(), gameTime);
  // Real time is the sum of many small float steps, so it is compared with a tolerance.
  EXPECT_NEAR(Time::unscaledTime(), realTime + 2, 1e-3);
  EXPECT_EQ(Time::deltaTime(), 0);
  EXPECT_FLOAT_EQ(ball->transform.position().y, y) << "physics stepped behind the overlay";
  EXPECT_EQ(watcher->updates, updates);
  EXPECT_EQ(watcher->lateUpdates, lateUpdates);
  EXPECT_EQ(delayedCalls, 0);
  EXPECT_EQ(realTimeCalls, 0) << "the game's real-time tweens wait too: the app is in the background";
  // The handle turns false once its object is destroyed. The object had 0.4 s left, far less than
  // the two seconds that passed.
  EXPECT_TRUE(doomed) << "timed destruction counts game time";
  EXPECT_FALSE(posted) << "work handed to the main thread waits for the game";
  // Two seconds at 60 frames a second are 120 frames, and the bound leaves some slack for how they
  // are counted.
  EXPECT_GE(ticker->updates, 110) << "the overlay itself keeps running";

  overlay->Close();
  engine().Frame(kFrame);  // the close takes effect at the end of this frame
  // The first frame the game gets back. It runs the waiting post and updates the watcher again.
  engine().Frame(kFrame);
  EXPECT_FALSE(Overlay::HoldsApp());
  EXPECT_TRUE(posted);
  EXPECT_GT(watcher->updates, updates);
  // Longer than the 0.4 s that both calls and the destruction still had to wait, so each is due
  // now if the hold only stopped their clocks and did not restart or drop them.
  engine().Advance(0.5f);
  EXPECT_LT(ball->transform.position().y, y);
  EXPECT_EQ(delayedCalls, 1);
  EXPECT_EQ(realTimeCalls, 1);
  EXPECT_FALSE(doomed);
}

TEST_F(OverlayTest, TheGameHearsItLostTheFocusAndWasPausedThenResumedAndGotItBack) {
  // The helper's state is static and outlives a test, so it is reset both before and after.
  PlayGamesHelperObjectMy::Reset();
  PlayGamesHelperObjectMy::CreateObject();
  std::vector<bool> dispatcherPauses;
  // A second route for the same news: the pause must reach callbacks registered here as well as
  // the components.
  PlayGamesHelperObjectMy::AddPauseCallback("test", [&](bool p) { dispatcherPauses.push_back(p); });
  engine().Frame(kFrame);

  Overlay* overlay = Overlay::Open("Test overlay");
  EXPECT_TRUE(events.empty()) << "nothing changes within the frame that opened it";
  engine().Frame(kFrame);
  EXPECT_EQ(events, (std::vector<std::string>{"blur", "pause"}));
  engine().Advance(1);
  EXPECT_EQ(events.size(), 2u) << "told once, not every frame";
  overlay->Close();
  engine().Frame(kFrame);
  engine().Frame(kFrame);
  // The way back mirrors the way in: focus is lost first and returned last, so the game is never
  // told it is focused while still paused.
  EXPECT_EQ(events, (std::vector<std::string>{"blur", "pause", "resume", "focus"}));
  EXPECT_EQ(dispatcherPauses, (std::vector<bool>{true, false}));
  PlayGamesHelperObjectMy::Reset();
}

// Two things can pause the game, the window and an overlay, and it resumes only when neither does.
// The window has already paused it here, so the overlay adds only "blur" and takes back only that;
// "resume" waits until the window returns.
TEST_F(OverlayTest, AMinimisedWindowStaysPausedWhenTheOverlayCloses) {
  engine().input().AppPaused(true);
  engine().Frame(kFrame);
  Overlay* overlay = Overlay::Open("Test overlay");
  engine().Frame(kFrame);
  overlay->Close();
  engine().Frame(kFrame);
  engine().Frame(kFrame);
  EXPECT_EQ(events, (std::vector<std::string>{"pause", "blur", "focus"}));
  engine().input().AppPaused(false);
  engine().Frame(kFrame);
  EXPECT_EQ(events.back(), "resume");
}

TEST_F(OverlayTest, TapsReachOnlyTheOverlayAndTheGameWorksAgainAfterIt) {
  Overlay* overlay = Overlay::Open("Test overlay");
  int overlayClicks = 0;
  engine().Frame(kFrame);
  Tap({0, 0});
  EXPECT_EQ(gameClicks, 0) << "the game's button lies behind the overlay, which has nothing there";
  // The button spans 225 to 375 in y, clear of the game's button at -75 to 75, so a click counted
  // here can't be meant for the other one.
  MakeButton(overlay->object(), {0, 300}, &overlayClicks);
  Tap({0, 300});
  EXPECT_EQ(overlayClicks, 1);
  overlay->Close();
  // The overlay still holds the input until the end of this frame; a tap sent before it would not
  // be the game's.
  engine().Frame(kFrame);
  Tap({0, 0});
  EXPECT_EQ(gameClicks, 1);
}

TEST_F(OverlayTest, APressHeldOnTheGameWhenTheOverlayComesIsLetGoWithoutAClick) {
  // As a touch is cancelled when another screen comes in front: the finger
  // lifted over the button after the overlay has gone clicks nothing.
  engine().input().PointerDown(At({0, 0}));
  // The game's button takes the press in this frame, before there is an overlay.
  engine().Frame(kFrame);
  Overlay* overlay = Overlay::Open("Test overlay");
  engine().Advance(0.5f);
  overlay->Close();
  engine().Advance(0.1f);
  // The release is over the very button that was pressed, so a press that had outlived the overlay
  // would count as a click here.
  engine().input().PointerUp(At({0, 0}));
  engine().Frame(kFrame);
  EXPECT_EQ(gameClicks, 0);
  // A fresh tap shows that the cancelled press did not leave the button or the pointer stuck.
  Tap({0, 0});
  EXPECT_EQ(gameClicks, 1);
}

TEST_F(OverlayTest, EscapeGoesToTheTopOverlayAndNeverToTheGame) {
  std::vector<std::string> backs;
  Overlay* lower = Overlay::Open("Lower");
  // Only records the call and leaves the overlay open, so `lower` is still there to be on top once
  // `upper` has gone.
  lower->onBack = [&] { backs.push_back("lower"); };
  Overlay* upper = Overlay::Open("Upper");
  // `upper` is captured by value, and the overlay is closed from inside its own callback, which
  // has to work.
  upper->onBack = [&, upper] {
    backs.push_back("upper");
    upper->Close();
  };
  engine().Frame(kFrame);
  EXPECT_EQ(Overlay::Top(), upper);
  engine().input().KeyDown(Key::Escape);
  engine().input().KeyUp(Key::Escape);
  // The key went down and up before this frame, and the press must still be seen.
  engine().Frame(kFrame);
  // One press goes to one overlay. Although `upper` closes while handling it, the same press must
  // not fall through to `lower`.
  EXPECT_EQ(backs, (std::vector<std::string>{"upper"}));
  EXPECT_EQ(Overlay::Top(), lower);
  engine().input().KeyDown(Key::Escape);
  engine().Frame(kFrame);
  EXPECT_EQ(backs, (std::vector<std::string>{"upper", "lower"}));
  // Escape is still down when the last overlay closes. The frames that follow show that the press
  // isn't handed on to the game late.
  lower->Close();
  engine().input().KeyUp(Key::Escape);
  engine().Advance(0.2f);
  EXPECT_FALSE(watcher->sawEscape);
}

}  // namespace
}  // namespace wz

// The toast strip: its timeline on real time, a second message cutting the
// first short, messages before it is armed, and the strip living across
// scene loads.
#include "ui/toast_message.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/event_names.h"
#include "core/tag_manager.h"
#include "platform/event_bus.h"
#include "support/game_fixture.h"

using namespace wz;

namespace {

// Sends toast messages over the event bus and times what the strip does, one frame at a time on
// the unscaled clock. The tests note a start time, send, and let Until step frames until the
// strip's place, opacity or text changes; About then compares the seconds passed with the expected
// timeline. Times count from the first message, so later checks add up the earlier phases. The
// game has to be running before a message counts.
constexpr float kFrame = 1.f / 60.f;

class ToastTest : public test::GameFixture {
 protected:
  // Looked up afresh on each call, so no pointer is kept across a scene load. The helpers below
  // use the result unchecked and need a started app.
  ToastMessage* Toast() {
    for (Canvas* c : Canvas::Live())
      if (c->object()->name == "ToastCanvas") return c->object()->GetComponentInChildren<ToastMessage>(true);
    return nullptr;
  }
  float Y() { return Toast()->object()->GetComponent<Rect>()->anchoredPosition.y; }
  // positions[0] is the resting place and positions[1] the place where a toast is read.
  bool AtRest() { return std::abs(Y() - Toast()->positions[0].y) < 0.01f; }
  bool Shown() { return std::abs(Y() - Toast()->positions[1].y) < 0.01f; }
  float Alpha() { return Toast()->canvasGroup->alpha; }
  std::string Text() { return Toast()->toastText->text; }
  void Send(const std::string& text) { EventBus::Emit(EventNames::SHOW_TOAST, text); }
  float Now() { return Time::unscaledTime(); }
  // Real seconds from `from` until pred() holds, frame by frame; -1 if never within `limit`.
  float Until(float from, const std::function<bool()>& pred, float limit = 6.f) {
    // The condition is tested before each frame, so one that already holds returns without
    // advancing. The -1 for a timeout lies below every range About accepts.
    for (int i = 0; i < int(limit * 60); ++i) {
      if (pred()) return Now() - from;
      Advance(kFrame);
    }
    return -1;
  }
};

// One frame of slack: a call made between frames starts counting on the next one.
MATCHER_P(About, seconds, "") { return arg >= seconds - 0.001f && arg <= seconds + 2 * kFrame + 0.001f; }

TEST_F(ToastTest, AToastSlidesInStaysAndFadesOnRealTimeWhileTheGameIsStopped) {
  StartApp();
  TapOn(controller()->btSettings);  // the settings stop the game's time
  ASSERT_EQ(Time::timeScale(), 0);
  // Kept to prove at the end that the whole toast ran while game time stood still.
  const float gameTime = Time::time();
  ASSERT_TRUE(AtRest());

  const float t0 = Now();
  Send("Hello");
  EXPECT_THAT(Until(t0, [&] { return Shown(); }), About(ToastMessage::SLIDE_SECONDS));
  EXPECT_EQ(Text(), "Hello");
  EXPECT_EQ(Alpha(), 1);
  EXPECT_THAT(Until(t0, [&] { return Alpha() < 1; }),
              About(ToastMessage::SLIDE_SECONDS + ToastMessage::STAY_SECONDS));
  EXPECT_TRUE(Shown()) << "it fades where it was read";
  EXPECT_THAT(Until(t0, [&] { return AtRest(); }),
              About(ToastMessage::SLIDE_SECONDS + ToastMessage::STAY_SECONDS + ToastMessage::FADE_SECONDS));
  EXPECT_EQ(Alpha(), 0);
  EXPECT_EQ(Time::time(), gameTime) << "the game stayed stopped";
}

TEST_F(ToastTest, ASecondMessageASecondLaterFadesTheFirstAtOnceAndSlidesInHalfASecondAfter) {
  StartApp();
  const float t0 = Now();
  Send("first");
  Advance(1.f);
  ASSERT_TRUE(Shown());
  Send("second");
  // Two frames: the message starts counting on the first, and the opacity has dropped by the
  // second.
  Advance(kFrame);
  Advance(kFrame);
  EXPECT_LT(Alpha(), 1) << "the first starts fading at once";
  EXPECT_EQ(Text(), "first");
  // It slides in 0.5 s after the second message, arrives 0.5 s later and stays 3 s.
  EXPECT_THAT(Until(t0, [&] { return Text() == "second"; }), About(1.5f));
  EXPECT_THAT(Until(t0, [&] { return Shown(); }), About(2.f));
  EXPECT_EQ(Alpha(), 1);
  EXPECT_THAT(Until(t0, [&] { return Alpha() < 1; }), About(5.f));
}

TEST_F(ToastTest, MessagesBeforeTheGameArmsTheStripAreDroppedAndTheEmptyOneChangesNothing) {
  // The app runs but no game scene has started yet, so the strip exists and is not armed.
  StartApp({.startGame = false});
  ASSERT_NE(Toast(), nullptr);
  Advance(0.2f);
  ASSERT_EQ(controller(), nullptr);
  Send("too early");
  Advance(1.f);
  EXPECT_TRUE(AtRest());
  EXPECT_EQ(Text(), "");
  ASSERT_TRUE(AdvanceUntil([&] { return controller() != nullptr; }, 5.f));
  Advance(1.f);
  EXPECT_TRUE(AtRest()) << "the early message was not kept for later";

  const float t0 = Now();
  Send("in time");
  Advance(1.f);
  ASSERT_TRUE(Shown());
  Send("");
  // Half a second of frames, long enough for a real second message to have faded this one, as in
  // the test above.
  for (int i = 0; i < 30; ++i) {
    Advance(kFrame);
    ASSERT_TRUE(Shown());
    ASSERT_EQ(Alpha(), 1);
  }
  EXPECT_EQ(Text(), "in time");
  EXPECT_THAT(Until(t0, [&] { return Alpha() < 1; }), About(3.5f)) << "its stay was not cut short";
}

TEST_F(ToastTest, AMessageThatComesWhileOneSlidesInIsShownAfterIt) {
  StartApp();
  const float t0 = Now();
  Send("first");
  Advance(0.2f);
  // Sent at 0.2 s, in the middle of the slide. The first arrives at 0.5 and fades until 1, then
  // the second arrives at 1.5 and starts to fade at 4.5, after its full stay.
  Send("second");
  // The first reaches its place, then gives way at once.
  EXPECT_THAT(Until(t0, [&] { return Shown(); }), About(0.5f));
  EXPECT_EQ(Text(), "first");
  EXPECT_THAT(Until(t0, [&] { return Text() == "second"; }), About(1.f));
  EXPECT_THAT(Until(t0, [&] { return Shown(); }), About(1.5f));
  EXPECT_THAT(Until(t0, [&] { return Alpha() < 1; }), About(4.5f));
}

TEST_F(ToastTest, AToastUnderWayWhenTheGameSceneReloadsFinishesOnTheNewOne) {
  StartApp();
  Handle<GameController> first(controller());
  const float t0 = Now();
  Send("restarting");
  Advance(0.2f);
  SceneManager::LoadScene(TagManager::TAG_GAME_SCENE);
  ASSERT_TRUE(AdvanceUntil([&] { return !first && controller(); }, 1.f));
  // Still measured from before the reload: the slide goes on where it was and ends on its usual
  // schedule instead of starting over.
  EXPECT_THAT(Until(t0, [&] { return Shown(); }), About(0.5f));
  EXPECT_EQ(Text(), "restarting");
}

}  // namespace

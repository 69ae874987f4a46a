// The advert break between a release and its drop: 3, 2, 1 on real time
// while the game stands still, then the interstitial over a game that is
// held (no game time, no physics, no input), and the drop going on behind it.
#include "monetisation/timer_before_ad.h"

#include <gtest/gtest.h>

#include "collection/map_window.h"
#include "gameplay/jelly.h"
#include "monetisation/advert_manager.h"
#include "monetisation/monetisation_fixture.h"
#include "platform/physics.h"
#include "ui/confirm_window.h"

using namespace wz;

namespace {

class TimerBeforeAdTest : public test::MonetisationFixture {
 protected:
  // A game with an interstitial loaded and due; the held animal ready to drop.
  void StartWithAnAdvertDue(const std::string& standIns = R"({"ads": {"headlessCloseSeconds": 4}})") {
    StartWith(standIns);
    ASSERT_TRUE(WaitUntilHolding());
    AdvertManager::Instance().CacheInterstitial();
    ASSERT_TRUE(AdvanceUntil([] { return AdvertManager::Instance().IsInterstitialReady(); }, 3));
    controller()->SetTimeForAd(-1);
    timer = controller()->timerBeforeAdWindow;
  }
  void KeyDown(Key k) { engine().input().KeyDown(k); }
  void KeyUp(Key k) { engine().input().KeyUp(k); }
  TimerBeforeAd* timer = nullptr;
};

TEST_F(TimerBeforeAdTest, ThreeTwoOneOnRealTimeWithTheGameStoppedThenTheAdvertAndTheDrop) {
  StartWithAnAdvertDue();
  Handle<Jelly> held(controller()->lastAnimal.get());
  KeyDown(Key::Space);
  Advance(1.f / 60);
  KeyUp(Key::Space);
  ASSERT_TRUE(timer->isOpen());
  const float t0 = Time::unscaledTime(), gameTime = Time::time(), timeForAd = controller()->timeForAd;
  EXPECT_EQ(Time::timeScale(), 0.f);
  // When each text first shows, on the real clock.
  std::vector<std::pair<std::string, float>> texts{{timer->message->text, 0.f}};
  while (timer->isOpen() && Time::unscaledTime() - t0 < 4) {
    PressKey(Key::Space);  // the drop is under way: a second one is not taken
    if (timer->message->text != texts.back().first)
      texts.push_back({timer->message->text, Time::unscaledTime() - t0});
    if (timer->isOpen()) {
      EXPECT_TRUE(held && !held->canCollided) << "the animal waits behind the break";
    }
  }
  ASSERT_EQ(texts.size(), 4u);
  const char* expected[] = {"Ad break in 3", "Ad break in 2", "Ad break in 1", ""};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(texts[i].first, expected[i]);
    EXPECT_NEAR(texts[i].second, 0.75f * float(i), 2.5f / 60) << expected[i];
  }
  EXPECT_EQ(Time::time(), gameTime) << "no game time passed during the break";
  EXPECT_EQ(controller()->timeForAd, timeForAd);
  // The advert is up, the window gone, the time scale back, the drop done.
  EXPECT_EQ(Calls("Show(3)"), 1);
  ASSERT_NE(Advert(), nullptr);
  EXPECT_FALSE(timer->isOpen());
  EXPECT_EQ(Time::timeScale(), 1.f);
  EXPECT_TRUE(held->canCollided);
  EXPECT_FALSE(controller()->lastAnimal);
}

TEST_F(TimerBeforeAdTest, WhileTheAdvertCoversTheGameNothingOfTheGameMovesOrHearsTheFinger) {
  StartWithAnAdvertDue();
  Handle<Jelly> dropped(controller()->lastAnimal.get());
  PressDropKey();
  ASSERT_TRUE(AdvanceUntil([this] { return Advert() != nullptr; }, 3));
  Advance(2.f / 60);
  const float gameTime = Time::time();
  const Vec3 at = dropped->GetCenterPos();
  const int step = controller()->step;
  TapOn(controller()->btMap);
  PressKey(Key::Space);
  Advance(2);
  ASSERT_NE(Advert(), nullptr);
  EXPECT_EQ(Time::time(), gameTime);
  EXPECT_EQ(dropped->GetCenterPos().y, at.y) << "no physics under the advert";
  EXPECT_EQ(controller()->step, step) << "no next animal behind the advert";
  EXPECT_FALSE(controller()->mapWindow->isOpen()) << "the tap went to the advert, not to the game";
  ASSERT_TRUE(UntilTheAdvertHasGone());
  EXPECT_TRUE(AdvanceUntil([&] { return dropped->GetCenterPos().y < at.y - 1; }, 2)) << "it falls again";
  EXPECT_TRUE(WaitUntilHolding());
  EXPECT_EQ(controller()->step, step + 1);
}

TEST_F(TimerBeforeAdTest, TheBackKeyDoesNothingDuringTheBreak) {
  StartWithAnAdvertDue();
  PressDropKey();
  ASSERT_TRUE(timer->isOpen());
  PressKey(Key::Escape);
  EXPECT_FALSE(controller()->confirmWindow->isOpen()) << "Escape asked about leaving during the break";
  EXPECT_TRUE(timer->isOpen());
  EXPECT_EQ(Time::timeScale(), 0.f);
}

TEST_F(TimerBeforeAdTest, AnAdvertGoneWhenTheBreakEndsStillLetsTheDropGoOn) {
  StartWithAnAdvertDue();
  PressDropKey();
  ASSERT_TRUE(timer->isOpen());
  network().settings().failShow = true;  // it cannot come up after all
  ASSERT_TRUE(AdvanceUntil([&] { return !timer->isOpen(); }, 3));
  EXPECT_EQ(Advert(), nullptr);
  EXPECT_FALSE(controller()->lastAnimal);
  EXPECT_TRUE(WaitUntilHolding());
}

TEST_F(TimerBeforeAdTest, AHostsLateErrorAfterTheBreakDropsNothingTwice) {
  StartWithAnAdvertDue();
  PressDropKey();
  ASSERT_TRUE(AdvanceUntil([&] { return !timer->isOpen(); }, 3));
  ASSERT_TRUE(UntilTheAdvertHasGone());
  ASSERT_TRUE(WaitUntilHolding());
  const int step = controller()->step;
  timer->ErrorFullscreenAd();
  Advance(2);
  EXPECT_EQ(controller()->step, step);
  EXPECT_TRUE(controller()->lastAnimal && !controller()->lastAnimal->canCollided)
      << "the held animal stays held";
  EXPECT_EQ(Time::timeScale(), 1.f);
}

}  // namespace

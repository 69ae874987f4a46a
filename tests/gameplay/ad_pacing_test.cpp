// When a drop waits for an interstitial: the pacing rule at the release,
// with the interval of the remote settings, the time left, and whether an
// advert has loaded, read back from the network's requests.
#include <gtest/gtest.h>

#include <cmath>

#include "core/game_manager.h"
#include "gameplay/game_controller.h"
#include "monetisation/advert_manager.h"
#include "monetisation/monetisation_fixture.h"
#include "monetisation/timer_before_ad.h"

namespace {

class AdPacingTest : public test::MonetisationFixture {
 protected:
  // Runs until an interstitial has loaded, then forgets the requests so far.
  void LoadAnInterstitial() {
    AdvertManager::Instance().CacheInterstitial();
    ASSERT_TRUE(AdvanceUntil([] { return AdvertManager::Instance().IsInterstitialReady(); }, 3));
    network().ClearCalls();
  }
};

TEST_F(AdPacingTest, TheReleaseAsksTheRuleWhetherTheDropWaitsForAnAdvert) {
  const struct {
    const char* what;
    int interval;
    int timeForAd;
    bool loaded;
    bool countdown;
    int loads;             // interstitial loads asked for by both drops
    float timeForAdAfter;  // right after the first drop (or the break)
  } cases[] = {
      {"an interval of 160 switches them off", 160, -1, true, false, 0, -1},
      {"5 s left, nothing loaded: the load starts, once", 200, 5, false, false, 1, 5},
      {"50 s left: nothing yet", 200, 50, false, false, 0, 50},
      {"due and loaded: the break, then a whole interval", 200, -1, true, true, 0, 200},
      {"due and loaded, another interval", 90, -1, true, true, 0, 90},
      {"due, nothing loaded: ten more seconds and one load", 200, -1, false, false, 1, 9},
  };
  for (const auto& c : cases) {
    StartWith("{}");
    manager()->timeBeforeAdDuration = c.interval;
    ASSERT_TRUE(WaitUntilHolding()) << c.what;
    if (c.loaded) LoadAnInterstitial();
    network().ClearCalls();
    controller()->SetTimeForAd(c.timeForAd);
    PressDropKey();
    TimerBeforeAd* timer = controller()->timerBeforeAdWindow;
    EXPECT_EQ(timer->isOpen(), c.countdown) << c.what;
    EXPECT_EQ(bool(controller()->lastAnimal), c.countdown) << c.what << ": the drop waits only for a break";
    if (c.countdown) {
      ASSERT_TRUE(AdvanceUntil([&] { return !timer->isOpen(); }, 3)) << c.what;
      EXPECT_FALSE(controller()->lastAnimal) << c.what << ": the drop went on after the break";
      EXPECT_EQ(Calls("Show(3)"), 1) << c.what;
      EXPECT_NEAR(controller()->timeForAd, c.timeForAdAfter, 2.f / 60) << c.what;
      ASSERT_TRUE(UntilTheAdvertHasGone()) << c.what;
    } else {
      EXPECT_NEAR(controller()->timeForAd, c.timeForAdAfter, 2.f / 60) << c.what;
      EXPECT_EQ(Calls("Show(3)"), 0) << c.what;
      // The next drop a second later asks for nothing more.
      ASSERT_TRUE(WaitUntilHolding()) << c.what;
      Advance(1.f - 0.8f);
      PressDropKey();
      EXPECT_FALSE(timer->isOpen()) << c.what;
    }
    EXPECT_EQ(Calls("Load(3)"), c.loads) << c.what;
    if (c.interval == 160) {
      EXPECT_TRUE(network().calls().empty()) << c.what << ": the network is not even asked";
    }
  }
}

TEST_F(AdPacingTest, EveryIntervalLoadsAndShowsAnAdvertOfItsOwn) {
  StartWith("{}");
  manager()->timeBeforeAdDuration = 20;
  ASSERT_TRUE(WaitUntilHolding());
  LoadAnInterstitial();
  controller()->SetTimeForAd(-1);
  TimerBeforeAd* timer = controller()->timerBeforeAdWindow;
  const float xs[] = {-3.5f, 3.5f, -1.5f, 1.5f, 0.f, -4.f, 4.f, -2.5f, 2.5f};
  for (int drop = 0; drop < 60 && Calls("Show(3)") < 3; ++drop) {
    ASSERT_TRUE(WaitUntilHolding());
    DropAt(xs[drop % 9]);
    if (timer->isOpen()) {
      ASSERT_TRUE(AdvanceUntil([&] { return !timer->isOpen(); }, 3));
      ASSERT_TRUE(UntilTheAdvertHasGone());
    }
    Advance(1.f);
  }
  EXPECT_EQ(Calls("Show(3)"), 3) << "a break every 20 s of play";
  EXPECT_EQ(Calls("Load(3)"), 2) << "the last ten seconds of each later interval ask for one";
}

TEST_F(AdPacingTest, AStoredOffSwitchDoesNotStopTheAdverts) {
  StartWith("{}");
  manager()->showAds = false;  // as the remote settings may leave it: nothing reads it
  ASSERT_TRUE(WaitUntilHolding());
  LoadAnInterstitial();
  controller()->SetTimeForAd(-1);
  PressDropKey();
  EXPECT_TRUE(controller()->timerBeforeAdWindow->isOpen());
}

}  // namespace

// The advert manager in the running game against the recording advertising
// network: which devices get adverts, the start of the network step by step,
// when the callbacks of interstitials and rewarded videos run, and a reward
// granted exactly once per closed video while adverts are shown, closed and
// failed many times. The suite's name starts with "Threaded": CI runs it
// under ThreadSanitizer too (the network answers on a thread of its own).
#include "monetisation/advert_manager.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>

#include "gameplay/jelly.h"
#include "monetisation/monetisation_fixture.h"
#include "monetisation/shop_item.h"
#include "monetisation/shop_window.h"
#include "monetisation/timer_before_ad.h"

namespace {

using wz::ads::INTERSTITIAL;
using wz::ads::REWARDED_VIDEO;

class ThreadedAdvertManagerTest : public test::MonetisationFixture {
 protected:
  AdvertManager& ads() { return AdvertManager::Instance(); }
  // Asks for a load and runs until it has arrived.
  void Load(int type) {
    if (type == INTERSTITIAL)
      ads().CacheInterstitial();
    else
      ads().CacheRewardedVideo([] {});
    ASSERT_TRUE(AdvanceUntil([&] { return wz::ads::IsLoaded(type); }, 3));
  }
};

TEST_F(ThreadedAdvertManagerTest, OnlyTheBlockedModelsOnTheTwoBlockedSystemsGetNoAdverts) {
  const struct {
    const char* model;
    const char* os;
    bool blocked;
  } devices[] = {
      {"HUAWEI P20", "Android OS 8.1.0 / API-27 (HUAWEIEML-L29/9.1.0.300C432)", true},
      {"huawei y6 2018", "Android OS 8.0.0 / api-26", true},
      {"HWDRA-MG", "Android OS 8.1.0 / API-27", true},
      {"hwATU-L31", "Android OS 8.0.0 / API-26", true},
      {"HUAWEI P20", "Android OS 9 / API-28", false},
      {"samsung SM-A505F", "Android OS 8.0.0 / API-26", false},
      {"", "", false},  // this machine
  };
  for (const auto& d : devices) {
    StartWith(std::string(R"({"device": {"model": ")") + d.model + R"(", "os": ")" + d.os + R"("}})");
    EXPECT_EQ(ads().showAd, !d.blocked) << d.model << " / " << d.os;
    // A due advert, the change-animal offer and a rewarded video asked for.
    controller()->SetTimeForAd(-1);
    ASSERT_TRUE(WaitUntilHolding());
    PressDropKey();
    EXPECT_FALSE(controller()->lastAnimal) << "the drop never waits on " << d.model;
    ads().CacheRewardedVideo([] {});
    ads().ShowRewardVideo([] {}, [] {});
    int interstitialDone = 0;  // a host's own request: the game never waits for an advert
    ads().ShowInterstitial([&] { ++interstitialDone; });
    EXPECT_EQ(interstitialDone, 1) << d.model;
    Advance(3);
    if (d.blocked)
      EXPECT_TRUE(network().calls().empty()) << "a request reached the network on " << d.model;
    else
      EXPECT_EQ(Calls("Initialize(131)"), 1) << d.model;
  }
}

TEST_F(ThreadedAdvertManagerTest, TheNetworkIsStartedStepByStepWithTheKeyAndLoadsNothingByItself) {
  StartWith("{}");
  std::vector<std::string> expected = {"SetLogLevel(none)", "SetTestMode(off)", "SetUseSafeArea(on)"};
  for (const char* n :
       {"facebook", "yandex", "amazon", "inmobi", "mintegral", "admob", "admob_mediation", "dt_exchange"})
    expected.push_back(std::string("DisableNetwork(") + n + ")");
  for (const char* c : {"SetMuteVideosWhenCallsMuted(on)", "SetBannerListener()", "SetInterstitialListener()",
                        "SetRewardedVideoListener()", "DisableLocationCheck()", "SetAutoLoading(3, off)",
                        "SetAutoLoading(128, off)", "Initialize(131)"})
    expected.push_back(c);
  EXPECT_EQ(network().calls(), expected);
  const std::string& key = network().appKey();
  EXPECT_EQ(key.size(), 48u);
  EXPECT_EQ(key.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(key, ads().appKey);
  EXPECT_FALSE(log_->Contains(key)) << "the key is never logged";
  Advance(10);
  EXPECT_EQ(Calls("Load(3)") + Calls("Load(128)"), 0) << "nothing loads unless asked for";
  EXPECT_FALSE(wz::ads::IsLoaded(INTERSTITIAL));
}

TEST_F(ThreadedAdvertManagerTest, ABannerShownOutsideTheGameSceneIsHiddenOnTheMainThread) {
  // No banner is ever asked for in this build: the network's event stands alone.
  const struct {
    const char* what;
    bool gameScene;
    int hides;
  } cases[] = {{"in the loading scene", false, 1}, {"in the game scene", true, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::GameOptions o;
    o.startGame = c.gameScene;
    StartWith("{}", o);
    network().ClearCalls();
    std::thread network([&] { ads().OnBannerShown(); });
    network.join();
    EXPECT_EQ(Calls("Hide(8)"), 0) << "the scene is read on the main thread";
    Advance(1.f / 60);
    EXPECT_EQ(wz::SceneManager::ActiveScene()->name(), c.gameScene ? "GameScene" : "LoadingScene");
    EXPECT_EQ(Calls("Hide(8)"), c.hides);
  }
}

TEST_F(ThreadedAdvertManagerTest, AnInterstitialsCallbackRunsRightAfterTheRequestAndNeverAgain) {
  StartWith(R"({"ads": {"headlessCloseSeconds": 2}})");
  Load(INTERSTITIAL);
  int ran = 0;
  bool advertWasUp = false;
  ads().ShowInterstitial([&] {
    ++ran;
    advertWasUp = Advert() != nullptr;
  });
  EXPECT_EQ(ran, 1);
  EXPECT_TRUE(advertWasUp) << "the callback runs once the advert has come up";
  EXPECT_TRUE(UntilTheAdvertHasGone());
  EXPECT_EQ(ran, 1) << "the closed event finds nothing pending";

  // Nothing loaded: a load is asked for and the callback runs at once; the load's end changes nothing.
  ads().ShowInterstitial([&] { ++ran; });
  EXPECT_EQ(ran, 2);
  EXPECT_EQ(Calls("Load(3)"), 2);
  Advance(2);
  EXPECT_EQ(ran, 2);
  EXPECT_EQ(Advert(), nullptr);
}

TEST_F(ThreadedAdvertManagerTest, ARewardedVideoClosedEarlyOrAfterItsEndRewardsOnce) {
  const struct {
    const char* what;
    const char* settings;
  } cases[] = {
      {"closed after two seconds, before its end",
       R"({"ads": {"closeButtonSeconds": 1, "videoSeconds": 5, "headlessCloseSeconds": 2}})"},
      {"played to its end, then closed (both events)",
       R"({"ads": {"closeButtonSeconds": 1, "videoSeconds": 1, "headlessCloseSeconds": 2}})"},
  };
  for (const auto& c : cases) {
    StartWith(c.settings);
    Load(REWARDED_VIDEO);
    int success = 0, failed = 0;
    std::thread::id ranOn;
    ads().ShowRewardVideo(
        [&] {
          ++success;
          ranOn = std::this_thread::get_id();
        },
        [&] { ++failed; });
    ASSERT_NE(Advert(), nullptr) << c.what;
    Advance(1.9f);
    EXPECT_EQ(success, 0) << c.what << ": nothing before the video is closed";
    EXPECT_TRUE(UntilTheAdvertHasGone()) << c.what;
    EXPECT_EQ(success, 1) << c.what;
    EXPECT_EQ(failed, 0) << c.what;
    EXPECT_EQ(ranOn, std::this_thread::get_id()) << c.what << ": on the main thread";
    Advance(3);
    EXPECT_EQ(success, 1) << c.what;
    // Of two events the second finds nothing to run.
    EXPECT_FALSE(log_->Contains(wz::log::Level::Error, "Exception")) << c.what;
    // The reward took the failure with it: a later load that fails shows no error.
    network().FailNextLoad();
    ads().ShowRewardVideo();
    Advance(3);
    EXPECT_EQ(failed, 0) << c.what;
  }
}

TEST_F(ThreadedAdvertManagerTest, OnlyTheLastOfTwoLoadCallbacksRunsWhenTheVideoArrives) {
  StartWith("{}");
  int first = 0, second = 0;
  std::thread::id ranOn;
  ads().CacheRewardedVideo([&] { ++first; });
  Advance(0.5f);
  ads().CacheRewardedVideo([&] {
    ++second;
    ranOn = std::this_thread::get_id();
  });
  ASSERT_TRUE(AdvanceUntil([&] { return second > 0; }, 3));
  Advance(1);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
  EXPECT_EQ(ranOn, std::this_thread::get_id()) << "on the main thread";
  ads().CacheRewardedVideo([&] { ++first; });  // one is loaded: neither kept nor run
  Advance(3);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(Calls("Load(128)"), 2);
}

TEST_F(ThreadedAdvertManagerTest, AFailedVideoLoadRunsTheFailureOnlyWhenOneIsPending) {
  StartWith(R"({"ads": {"failLoad": true}})");
  ads().CacheRewardedVideo([] {});
  Advance(2);  // failed with nothing pending: nothing happens
  int success = 0, failed = 0;
  std::thread::id ranOn;
  ads().ShowRewardVideo([&] { ++success; },
                        [&] {
                          ++failed;
                          ranOn = std::this_thread::get_id();
                        });
  EXPECT_EQ(Advert(), nullptr) << "not loaded: only a load is asked for";
  EXPECT_EQ(Calls("Load(128)"), 2);
  Advance(2);
  EXPECT_EQ(failed, 1);
  EXPECT_EQ(ranOn, std::this_thread::get_id()) << "on the main thread";
  network().settings().failLoad = false;
  ads().ShowRewardVideo();  // the callbacks were cleared: the next load and video reward nobody
  Advance(2);
  ads().ShowRewardVideo();
  EXPECT_TRUE(UntilTheAdvertHasGone());
  EXPECT_EQ(success, 0);
  EXPECT_EQ(failed, 1);
}

// The shop's advert offer tapped again and again while frames run, against a
// network that fills some loads and not others, fails some shows, lets some
// videos play to their end and closes others early, with interstitials in
// between: every video that was on screen pays its 50 coins once, nothing
// else pays anything.
TEST_F(ThreadedAdvertManagerTest, EveryClosedVideoPaysOnceInEveryInterleavingTried) {
  StartWith(R"({"host": {"showShopButton": true},
                "ads": {"loadSeconds": 0.1, "fillRate": 0.7, "closeButtonSeconds": 0,
                        "videoSeconds": 0.2, "headlessCloseSeconds": 0.3}})");
  TapOn(controller()->btAddMoney);
  Advance(0.3f);
  ShopWindow* shop = controller()->shopWindow;
  ASSERT_TRUE(shop->isOpen());
  wz::Button* offer = shop->items[0]->buttons[1];
  std::mt19937 random(11);
  const int money0 = Money();
  int videosOnScreen = 0, interstitials = 0;
  wz::local::AdvertOverlay* last = nullptr;
  auto frame = [&] {
    Advance(1.f / 60);
    wz::local::AdvertOverlay* now = Advert();
    if (now && now != last && now->type() == REWARDED_VIDEO) ++videosOnScreen;
    last = now;
  };
  for (int round = 0; round < 300; ++round) {
    auto& s = network().settings();
    s.videoSeconds = random() % 2 ? 0.1 : 1.0;  // finished before the close, or closed early
    s.failShow = random() % 6 == 0;
    if (random() % 7 == 0) network().FailNextLoad();
    if (!Advert()) {
      if (random() % 5 == 0)
        AdvertManager::Instance().ShowInterstitial([&] { ++interstitials; });
      else
        TapAt(CentreOf(offer->object()));
    }
    for (int f = int(random() % 12); f >= 0; --f) frame();
  }
  ASSERT_TRUE(AdvanceUntil([this] { return Advert() == nullptr; }, 5));
  Advance(0.1f);
  EXPECT_GT(videosOnScreen, 30);
  EXPECT_EQ(Money() - money0, ShopWindow::kCoinsForAd * videosOnScreen);
  const auto shown = Shown();
  EXPECT_EQ(int(std::count(shown.begin(), shown.end(), LiteLocalization::SuccessAdReward())), videosOnScreen);
  EXPECT_GT(interstitials, 0);
}

}  // namespace

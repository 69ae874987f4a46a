// The desktop advertising network through a real headless engine: every
// request recorded, loads on the engine's clock with the fill rate and the
// failure switches, adverts as overlays that close by themselves, and every
// event on the network's own thread. The suite's name starts with
// "Threaded": CI runs it under ThreadSanitizer too.
#include "platform/local/local_ad_network.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>

#include "platform/ads.h"
#include "platform/input.h"
#include "platform/local/advert_overlay.h"
#include "platform/local/stand_ins.h"
#include "platform/overlay.h"
#include "support/stand_in_engine.h"
#include "support/window_engine.h"

namespace wz::local {
namespace {

// One frame in seconds. Tests advance by a frame or two after a change when they go on to count
// the event that tells of it.
constexpr float kFrame = 1.f / 60;
// A run of 48 equal letters cannot turn up by chance in a recorded call, so finding it there means
// the key leaked.
const std::string kKey(48, 'a');

// Writes down every event it hears and whether it came on the main thread.
class Recorder : public ads::InitializationListener,
                 public ads::InterstitialListener,
                 public ads::RewardedVideoListener,
                 public ads::BannerListener {
 public:
  // The thread that builds the recorder counts as the main one, so it must be built on the thread
  // that runs the engine's frames.
  Recorder() : main_(std::this_thread::get_id()) {}
  // Returns a copy made under the lock, so a test can compare it while the network's thread goes
  // on adding events.
  std::vector<std::string> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }
  bool anyOnMainThread() const { return onMain_; }
  // Forgets the events but not onMain_: one event on the main thread stays noted for the
  // recorder's whole life.
  void Clear() {
    std::lock_guard lock(mutex_);
    events_.clear();
  }
  // Compares whole strings, so "rewarded closed early" is not counted as "rewarded closed". The
  // lock is taken inside events(), and since the mutex is not recursive it must not be held here
  // as well.
  int count(const std::string& e) const {
    auto all = events();
    return int(std::count(all.begin(), all.end(), e));
  }

  void OnInitializationFinished(const std::vector<std::string>& errors) override {
    Add(errors.empty() ? "initialised" : "initialised with errors");
  }
  void OnInterstitialLoaded(bool) override { Add("interstitial loaded"); }
  void OnInterstitialFailedToLoad() override { Add("interstitial failed to load"); }
  void OnInterstitialShowFailed() override { Add("interstitial show failed"); }
  void OnInterstitialShown() override { Add("interstitial shown"); }
  void OnInterstitialClosed() override { Add("interstitial closed"); }
  void OnInterstitialClicked() override { Add("interstitial clicked"); }
  void OnInterstitialExpired() override { Add("interstitial expired"); }
  void OnRewardedVideoLoaded(bool) override { Add("rewarded loaded"); }
  void OnRewardedVideoFailedToLoad() override { Add("rewarded failed to load"); }
  void OnRewardedVideoShowFailed() override { Add("rewarded show failed"); }
  void OnRewardedVideoShown() override { Add("rewarded shown"); }
  void OnRewardedVideoFinished(double, const std::string&) override { Add("rewarded finished"); }
  // The flag becomes part of the text, so a comparison of the whole event list also tells a
  // watched video from one closed early.
  void OnRewardedVideoClosed(bool finished) override {
    Add(finished ? "rewarded closed finished" : "rewarded closed early");
  }
  void OnRewardedVideoExpired() override { Add("rewarded expired"); }
  void OnRewardedVideoClicked() override { Add("rewarded clicked"); }
  void OnBannerLoaded(int, bool) override { Add("banner loaded"); }
  void OnBannerFailedToLoad() override { Add("banner failed to load"); }
  void OnBannerShown() override { Add("banner shown"); }
  void OnBannerShowFailed() override { Add("banner show failed"); }
  void OnBannerClicked() override { Add("banner clicked"); }
  void OnBannerExpired() override { Add("banner expired"); }

 private:
  // Every callback ends here, on whatever thread it was called; the lock keeps the events in one
  // order of arrival.
  void Add(const std::string& e) {
    std::lock_guard lock(mutex_);
    if (std::this_thread::get_id() == main_) onMain_ = true;
    events_.push_back(e);
  }
  std::thread::id main_;
  mutable std::mutex mutex_;
  std::vector<std::string> events_;
  // Atomic because anyOnMainThread reads it without taking the lock.
  std::atomic<bool> onMain_{false};
};

class ThreadedAdNetworkTest : public ::testing::Test {
 protected:
  void Start(const std::string& settings = R"({"ads": {"loadSeconds": 1.5}})") {
    // Assigning the new engine alone would build it while the old one still lived, so the old one
    // goes first. The recorder is cleared after that, so nothing the old engine sent on its way
    // out is counted for the new one.
    game.reset();  // one engine at a time
    recorder.Clear();
    game = std::make_unique<test::StandInEngine>(settings);
    ads::SetInterstitialListener(&recorder);
    ads::SetRewardedVideoListener(&recorder);
    ads::SetBannerListener(&recorder);
    // Switched off before Initialize, which would otherwise start loads of its own and add events
    // the tests did not ask for.
    ads::SetAutoLoading(ads::INTERSTITIAL | ads::REWARDED_VIDEO, false);
    ads::Initialize(kKey, ads::INTERSTITIAL | ads::REWARDED_VIDEO, &recorder);
  }
  LocalAdNetwork& network() { return game->standIns().ads(); }
  void Advance(float s) { game->Advance(s); }
  // Loads one advert of `type` and waits for it.
  void LoadOne(int type) {
    // The wait of 1.6 s just covers the default load time of 1.5 s; settings with a longer
    // loadSeconds would fail here.
    ads::Load(type);
    Advance(1.6f);
    ASSERT_TRUE(ads::IsLoaded(type));
  }

  // Declared before the engine, so it is destroyed after it: the network holds pointers to the
  // recorder and may call it until the engine is gone.
  Recorder recorder;
  std::unique_ptr<test::StandInEngine> game;
};

TEST_F(ThreadedAdNetworkTest, EveryRequestIsRecordedInOrderAndTheKeyIsKeptOutOfTheRecord) {
  // Built directly instead of through Start, whose own calls would stand in the record compared
  // below.
  game = std::make_unique<test::StandInEngine>();
  ads::SetLogLevel(ads::LogLevel::None);
  ads::SetTestMode(false);
  ads::SetUseSafeArea(true);
  for (const char* n : {"facebook", "yandex"}) ads::DisableNetwork(n);
  ads::SetMuteVideosWhenCallsMuted(true);
  ads::SetBannerListener(&recorder);
  ads::SetInterstitialListener(&recorder);
  ads::SetRewardedVideoListener(&recorder);
  ads::DisableLocationCheck();
  ads::SetAutoLoading(3, false);
  ads::SetAutoLoading(128, false);
  // 131 is 128 + 3, the two masks given to SetAutoLoading. The record shows masks as plain numbers
  // and leaves out the key and the listeners.
  ads::Initialize(kKey, 131, &recorder);
  ads::IsLoaded(3);
  ads::Load(128);
  ads::Show(3);
  ads::Hide(8);
  EXPECT_EQ(network().calls(),
            (std::vector<std::string>{
                "SetLogLevel(none)", "SetTestMode(off)", "SetUseSafeArea(on)", "DisableNetwork(facebook)",
                "DisableNetwork(yandex)", "SetMuteVideosWhenCallsMuted(on)", "SetBannerListener()",
                "SetInterstitialListener()", "SetRewardedVideoListener()", "DisableLocationCheck()",
                "SetAutoLoading(3, off)", "SetAutoLoading(128, off)", "Initialize(131)", "IsLoaded(3)",
                "Load(128)", "Show(3)", "Hide(8)"}));
  EXPECT_EQ(network().appKey(), kKey);
  for (const std::string& call : network().calls()) EXPECT_EQ(call.find(kKey), std::string::npos);
  Advance(kFrame * 2);
  EXPECT_EQ(recorder.count("initialised"), 1);
}

TEST_F(ThreadedAdNetworkTest, ALoadEndsAfterTheLoadTimeOfTheEnginesClockOnTheNetworksThread) {
  Start();
  ads::Load(ads::INTERSTITIAL);
  // With a load time of 1.5 s, the two steps stop on either side of the end: 1.45 s is too early,
  // 1.55 s is past it.
  Advance(1.45f);
  EXPECT_FALSE(ads::IsLoaded(ads::INTERSTITIAL));
  EXPECT_EQ(recorder.count("interstitial loaded"), 0);
  Advance(0.1f);
  EXPECT_TRUE(ads::IsLoaded(ads::INTERSTITIAL));
  EXPECT_FALSE(ads::IsLoaded(ads::REWARDED_VIDEO));
  // IsLoaded is read at once, but the event comes by way of the network's thread, so it gets one
  // more frame before it is counted.
  Advance(kFrame);
  EXPECT_EQ(recorder.count("interstitial loaded"), 1);
  EXPECT_FALSE(recorder.anyOnMainThread()) << "events come on the network's own thread";
  ads::Load(ads::INTERSTITIAL);  // already loaded: nothing new
  // Two seconds exceed the load time, so a second load, had one begun, would have ended and been
  // counted.
  Advance(2);
  EXPECT_EQ(recorder.count("interstitial loaded"), 1);
}

TEST_F(ThreadedAdNetworkTest, TheFillRateDecidesHowManyLoadsFill) {
  struct Case {
    double rate;
    int least, most;
  };
  // At a rate of 0.5, a hundred independent draws average 50 with a standard deviation of 5, so 30
  // to 70 leaves four deviations on either side. Rates 0 and 1 allow no spread.
  for (Case c : {Case{0, 0, 0}, Case{1, 100, 100}, Case{0.5, 30, 70}}) {
    Start(R"({"ads": {"loadSeconds": 0.05, "headlessCloseSeconds": 0.02, "fillRate": )" +
          std::to_string(c.rate) + "}}");
    int filled = 0;
    for (int i = 0; i < 100; ++i) {
      ads::Load(ads::REWARDED_VIDEO);
      // Four frames are about 0.067 s, enough for the load of 0.05 s and, below, for the advert
      // that closes after 0.02 s.
      Advance(4 * kFrame);
      if (ads::IsLoaded(ads::REWARDED_VIDEO)) {
        ++filled;
        // A filled advert is shown to use it up; left loaded, it would make the next Load do
        // nothing and the count of loads would fall short of 100.
        ASSERT_TRUE(ads::Show(ads::REWARDED_VIDEO));
        Advance(4 * kFrame);
        ASSERT_FALSE(Overlay::HoldsApp());
      }
    }
    Advance(kFrame);
    EXPECT_GE(filled, c.least) << c.rate;
    EXPECT_LE(filled, c.most) << c.rate;
    // The two counts add up to 100: each load reports exactly one result, either loaded or failed.
    EXPECT_EQ(recorder.count("rewarded loaded"), filled);
    EXPECT_EQ(recorder.count("rewarded failed to load"), 100 - filled);
  }
}

TEST_F(ThreadedAdNetworkTest, FailureSwitchesFailLoadsAndShows) {
  Start(R"({"ads": {"loadSeconds": 0.5, "failLoad": true}})");
  ads::Load(ads::INTERSTITIAL);
  Advance(0.6f);
  EXPECT_FALSE(ads::IsLoaded(ads::INTERSTITIAL));
  Advance(kFrame);
  EXPECT_EQ(recorder.count("interstitial failed to load"), 1);

  Start(R"({"ads": {"loadSeconds": 0.5, "failShow": true}})");
  LoadOne(ads::INTERSTITIAL);
  EXPECT_FALSE(ads::Show(ads::INTERSTITIAL));
  EXPECT_FALSE(Overlay::HoldsApp());
  Advance(kFrame);
  EXPECT_EQ(recorder.count("interstitial show failed"), 1);

  Start(R"({"ads": {"loadSeconds": 0.5}})");
  // Unlike the failLoad and failShow settings, which hold for the engine's whole run, these calls
  // spoil a single load or show.
  network().FailNextLoad();
  ads::Load(ads::REWARDED_VIDEO);
  Advance(0.6f);
  EXPECT_FALSE(ads::IsLoaded(ads::REWARDED_VIDEO));
  LoadOne(ads::REWARDED_VIDEO);  // only the next one failed
  network().FailNextShow();
  EXPECT_FALSE(ads::Show(ads::REWARDED_VIDEO));
  EXPECT_TRUE(ads::Show(ads::REWARDED_VIDEO)) << "a failed show keeps the advert loaded";
  Advance(kFrame);
  EXPECT_EQ(recorder.count("rewarded show failed"), 1);
  EXPECT_EQ(recorder.count("rewarded shown"), 1);
}

TEST_F(ThreadedAdNetworkTest, NothingLoadsOrShowsBeforeTheNetworkIsStarted) {
  game = std::make_unique<test::StandInEngine>(R"({"ads": {"loadSeconds": 0.1}})");
  ads::SetInterstitialListener(&recorder);
  // Initialize is never called here. Both requests fail outright instead of waiting for a later
  // start, and the exact list proves that each is reported once.
  ads::Load(ads::INTERSTITIAL);
  EXPECT_FALSE(ads::Show(ads::INTERSTITIAL));
  Advance(0.5f);
  EXPECT_FALSE(ads::IsLoaded(ads::INTERSTITIAL));
  EXPECT_EQ(recorder.events(),
            (std::vector<std::string>{"interstitial failed to load", "interstitial show failed"}));
}

TEST_F(ThreadedAdNetworkTest, AutomaticLoadingLoadsAfterStartingAndAfterEachAdvertUntilSwitchedOff) {
  game = std::make_unique<test::StandInEngine>(R"({"ads": {"loadSeconds": 0.5, "headlessCloseSeconds": 1}})");
  ads::SetInterstitialListener(&recorder);
  ads::SetRewardedVideoListener(&recorder);
  ads::SetAutoLoading(ads::REWARDED_VIDEO, false);
  ads::Initialize(kKey, ads::INTERSTITIAL | ads::REWARDED_VIDEO, &recorder);
  // No Load is called in this test: the interstitial comes from automatic loading, which is on
  // unless switched off, as it is for the rewarded video.
  Advance(0.6f);
  EXPECT_TRUE(ads::IsLoaded(ads::INTERSTITIAL));
  EXPECT_FALSE(ads::IsLoaded(ads::REWARDED_VIDEO));
  ASSERT_TRUE(ads::Show(ads::INTERSTITIAL));
  // The advert closes at 1 s and the next load takes 0.5 s, so the 1.7 s of this step and the next
  // one are enough for both.
  Advance(1.1f);  // closes by itself; the next one loads
  EXPECT_FALSE(Overlay::HoldsApp());
  Advance(0.6f);
  EXPECT_TRUE(ads::IsLoaded(ads::INTERSTITIAL));
}

TEST_F(ThreadedAdNetworkTest, AnInterstitialCoversTheGameUntilItClosesByItselfInAHeadlessRun) {
  Start(R"({"ads": {"loadSeconds": 0.5, "closeButtonSeconds": 3, "headlessCloseSeconds": 5}})");
  LoadOne(ads::INTERSTITIAL);
  ASSERT_TRUE(ads::Show(ads::INTERSTITIAL));
  EXPECT_FALSE(ads::IsLoaded(ads::INTERSTITIAL)) << "a shown advert is used up";
  // The pointer is used only while the advert is up; after it closes, the test asks the network
  // again.
  AdvertOverlay* advert = network().advertOnScreen();
  ASSERT_NE(advert, nullptr);
  EXPECT_EQ(advert->type(), ads::INTERSTITIAL);
  // Counted from the show, the steps stop at 2.9, 3.1, 4.9 and 5.1 s, just before and after the
  // close button at 3 s and the closing at 5 s.
  Advance(2.9f);
  EXPECT_FALSE(advert->closeButtonShown());
  EXPECT_FALSE(advert->closeButton()->object()->activeSelf());
  Advance(0.2f);
  EXPECT_TRUE(advert->closeButton()->object()->activeSelf());
  EXPECT_TRUE(Overlay::HoldsApp());
  Advance(1.8f);
  EXPECT_TRUE(Overlay::HoldsApp());
  Advance(0.2f);
  EXPECT_FALSE(Overlay::HoldsApp());
  EXPECT_EQ(network().advertOnScreen(), nullptr);
  EXPECT_EQ(recorder.events(), (std::vector<std::string>{"initialised", "interstitial loaded",
                                                         "interstitial shown", "interstitial closed"}));
}

// In a window an advert waits for the player's tap on its close button,
// unless the window replays a game recorded headless: that one's adverts
// closed by themselves, so the replay's do too.
TEST_F(ThreadedAdNetworkTest, InAWindowAnAdvertClosesByItselfOnlyForAGameRecordedHeadless) {
  for (bool recordedHeadless : {false, true}) {
    SCOPED_TRACE(recordedHeadless ? "recorded headless" : "recorded in a window");
    // The fixture's engine has to be gone before the window's is built, as there may be one engine
    // at a time. Each turn of the loop builds and drops its own window.
    game.reset();
    test::WindowEngine window(
        R"({"ads": {"loadSeconds": 0.1, "closeButtonSeconds": 0.2, "headlessCloseSeconds": 1}})");
    window.engine->StartScene("Window");
    // With true, the advert follows headlessCloseSeconds even in a window; with false, it is still
    // up 1.1 s after the show, past that 1 s.
    Current().KeepInStep(recordedHeadless);
    ads::SetInterstitialListener(&recorder);
    ads::SetAutoLoading(ads::INTERSTITIAL | ads::REWARDED_VIDEO, false);
    ads::Initialize(kKey, ads::INTERSTITIAL, &recorder);
    ads::Load(ads::INTERSTITIAL);
    window.engine->Advance(0.2f);
    ASSERT_TRUE(ads::Show(ads::INTERSTITIAL));
    window.engine->Advance(1.1f);
    EXPECT_EQ(Overlay::HoldsApp(), !recordedHeadless);
  }
}

TEST_F(ThreadedAdNetworkTest, ARewardedVideoWatchedToItsEndFinishesBeforeItCloses) {
  Start(R"({"ads": {"loadSeconds": 0.5, "videoSeconds": 4, "headlessCloseSeconds": 5}})");
  LoadOne(ads::REWARDED_VIDEO);
  ads::Show(ads::REWARDED_VIDEO);
  // The steps stop at 3.9, 4.1 and 5.2 s after the show: before the video's end at 4 s, after it,
  // and after the closing at 5 s.
  Advance(3.9f);
  EXPECT_EQ(recorder.count("rewarded finished"), 0);
  Advance(0.2f);
  EXPECT_EQ(recorder.count("rewarded finished"), 1);
  Advance(1.1f);
  EXPECT_EQ(recorder.events(), (std::vector<std::string>{"initialised", "rewarded loaded", "rewarded shown",
                                                         "rewarded finished", "rewarded closed finished"}));
}

TEST_F(ThreadedAdNetworkTest, ARewardedVideoClosedAfterTwoSecondsClosesUnfinished) {
  Start(
      R"({"ads": {"loadSeconds": 0.5, "closeButtonSeconds": 1, "videoSeconds": 5, "headlessCloseSeconds": 2}})");
  LoadOne(ads::REWARDED_VIDEO);
  ads::Show(ads::REWARDED_VIDEO);
  // The advert closes at 2 s, before the video's end at 5 s, so no finished event comes and the
  // closed event carries false.
  Advance(2.2f);
  EXPECT_FALSE(Overlay::HoldsApp());
  EXPECT_EQ(recorder.events(), (std::vector<std::string>{"initialised", "rewarded loaded", "rewarded shown",
                                                         "rewarded closed early"}));
}

TEST_F(ThreadedAdNetworkTest, ThePlayerClosesTheAdvertOnlyOnceItsCloseButtonShowsAndATapOnTheCardIsAClick) {
  // Closing by itself is put off to 600 s, so within this test it is the player's input that
  // closes the advert.
  Start(R"({"ads": {"loadSeconds": 0.5, "closeButtonSeconds": 3, "headlessCloseSeconds": 600}})");
  LoadOne(ads::INTERSTITIAL);
  ads::Show(ads::INTERSTITIAL);
  Advance(0.5f);
  // Canvas (0, -500) is where the close button sits: screen (270, 730) at 540 x 960.
  auto tap = [&](Vec2 screen) {
    // Press and release get a frame each, so the engine sees them as two separate states of the
    // pointer.
    game->engine->input().PointerDown(screen);
    game->Frame();
    game->engine->input().PointerUp(screen);
    game->Frame();
  };
  // The point is the middle of the screen moved down: 500 canvas units are 250 pixels at this
  // size, and 480 + 250 = 730. About half a second in, no button is there yet, so the card takes
  // the tap.
  tap({270, 730});
  game->engine->input().KeyDown(Key::Escape);
  game->Frame();
  game->engine->input().KeyUp(Key::Escape);
  Advance(0.1f);
  EXPECT_TRUE(Overlay::HoldsApp()) << "no way out before the close button";
  EXPECT_EQ(recorder.count("interstitial clicked"), 1) << "the tap fell on the card";
  Advance(3);
  // The same point more than 3 s after the show: now the button takes the tap, so the advert
  // closes and the count of clicks stays at 1.
  tap({270, 730});
  Advance(kFrame);
  EXPECT_FALSE(Overlay::HoldsApp());
  EXPECT_EQ(recorder.count("interstitial closed"), 1);
  EXPECT_EQ(recorder.count("interstitial clicked"), 1);

  LoadOne(ads::INTERSTITIAL);
  ads::Show(ads::INTERSTITIAL);
  Advance(3.1f);
  game->engine->input().KeyDown(Key::Escape);
  Advance(2 * kFrame);
  EXPECT_FALSE(Overlay::HoldsApp()) << "Escape closes it once it may be closed";
  EXPECT_EQ(recorder.count("interstitial closed"), 2);
}

// As the game's advert manager does: the video's events hand its reward to
// the main thread, which grants each video's reward once (a video sends both
// finished and closed).
class RewardGranter : public ads::RewardedVideoListener {
 public:
  std::set<int> granted;  // main thread
  void OnRewardedVideoLoaded(bool) override {}
  void OnRewardedVideoFailedToLoad() override {}
  void OnRewardedVideoShowFailed() override {}
  // Numbers the videos from 1. This relies on the events of one video all coming before the next
  // one is shown.
  void OnRewardedVideoShown() override { ++video_; }
  void OnRewardedVideoFinished(double, const std::string&) override { Step(); }
  void OnRewardedVideoClosed(bool) override { Step(); }
  void OnRewardedVideoExpired() override {}
  void OnRewardedVideoClicked() override {}

 private:
  // The number is copied into the task when it is posted, because video_ may have moved on by the
  // time the main thread runs it. Finished and closed post the same number, and the set keeps it
  // once.
  void Step() {
    Engine::Post([this, video = video_] { granted.insert(video); });
  }
  int video_ = 0;  // the network's thread only
};

TEST_F(ThreadedAdNetworkTest, ManyAdvertsShownClosedAndFailedWhileFramesRunGrantEachRewardOnce) {
  game = std::make_unique<test::StandInEngine>(
      R"({"ads": {"loadSeconds": 0.05, "fillRate": 0.7, "closeButtonSeconds": 0, "videoSeconds": 0.1,
                  "headlessCloseSeconds": 0.15}})");
  RewardGranter granter;
  ads::SetRewardedVideoListener(&granter);
  ads::SetInterstitialListener(&recorder);
  ads::Initialize(kKey, ads::INTERSTITIAL | ads::REWARDED_VIDEO, &recorder);
  int shown = 0;
  for (int i = 0; i < 300; ++i) {
    // Every seventh frame arms one failed show, so failures fall among the successes; shown counts
    // a video only when Show returned true.
    if (i % 7 == 0) network().FailNextShow();
    if (ads::IsLoaded(ads::REWARDED_VIDEO) && ads::Show(ads::REWARDED_VIDEO)) ++shown;
    if (ads::IsLoaded(ads::INTERSTITIAL)) ads::Show(ads::INTERSTITIAL);
    // Asked for in every frame, also while an advert is loading, loaded or on screen: repeated
    // requests must not lead to extra rewards.
    ads::Load(ads::INTERSTITIAL | ads::REWARDED_VIDEO);
    game->Frame();
  }
  // Gives the last advert time to close, at 0.15 s, and its posted rewards time to run before the
  // set is read.
  Advance(1);
  EXPECT_GT(shown, 20);
  EXPECT_EQ(int(granter.granted.size()), shown);
  // Numbers start at 1, so a set of that size whose highest number equals shown holds each video
  // from 1 to shown, with no gap.
  EXPECT_EQ(*granter.granted.rbegin(), shown);
}

}  // namespace
}  // namespace wz::local

namespace wz::local {
namespace {

TEST(AdvertOverlayPicture, APlainlyMarkedCardOverTheDimmedGame) {
  test::StandInEngine game(
      R"({"ads": {"loadSeconds": 0.1, "closeButtonSeconds": 1, "headlessCloseSeconds": 60}})", true,
      WOBBLE_ASSETS_DIR);
  // Automatic loading is left on, so the video loads without a Load call, and 0.2 s covers its 0.1
  // s. No listener is needed, as the test looks at pixels and not at events.
  ads::Initialize(kKey, ads::REWARDED_VIDEO, nullptr);
  game.Advance(0.2f);
  ASSERT_TRUE(ads::Show(ads::REWARDED_VIDEO));
  game.Advance(2.5f);
  const std::string png = game.dir.path() + "/advert.png";
  ASSERT_TRUE(game.engine->SaveScreenshot(png));
  Renderer& r = *game.engine->renderer();
  // The three points are a corner outside the card, the card's left side at mid-height, and the
  // band higher up; moving or resizing the card means choosing them again.
  const Color backdrop = r.ReadPixel(10, 10), card = r.ReadPixel(70, 480), band = r.ReadPixel(60, 200);
  EXPECT_LT(backdrop.r, 0.35f) << "the game behind is dimmed";
  EXPECT_GT(card.r, 0.95f);
  EXPECT_GT(card.g, 0.95f);
  EXPECT_GT(card.b, 0.95f);
  EXPECT_NEAR(band.r, 1.0f, 0.05f) << "the band is the game's accent";
  // Colours are read as 0 to 1: 0x8A is 138, so about 0.54, and 0x3D is 61, so about 0.24. The
  // tolerance of 0.05 is about 13 steps of 255.
  EXPECT_NEAR(band.g, 0x8A / 255.f, 0.05f);
  EXPECT_NEAR(band.b, 0x3D / 255.f, 0.05f);
}

}  // namespace
}  // namespace wz::local

// The advertising settings fetched at launch from a settings endpoint served
// on the loopback inside the test: both keys, none, keys of the wrong type,
// an interval arriving in the middle of a game, and every kind of bad
// endpoint, after which the game plays on its defaults without the main
// thread ever waiting for the fetch. The suite's name starts with
// "Threaded": CI runs it under ThreadSanitizer too (the fetch runs on a
// thread of its own).
#include "monetisation/remote_config.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "core/game_manager.h"
#include "monetisation/monetisation_fixture.h"
#include "platform/local/local_remote_settings.h"
#include "support/hostile_input.h"
#include "support/loopback_server.h"

namespace {

using Clock = std::chrono::steady_clock;

// An endpoint that answers only once the test lets it.
class Gate {
 public:
  void Wait() {
    std::unique_lock lock(mutex_);
    opened_.wait(lock, [this] { return open_; });
  }
  void Open() {
    {
      std::lock_guard lock(mutex_);
      open_ = true;
    }
    opened_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable opened_;
  bool open_ = false;
};

// An address on the loopback that takes connections and never says a word:
// a socket that listens and is never read.
class SilentListener {
 public:
  SilentListener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(fd_, 8);
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
  }
  ~SilentListener() { ::close(fd_); }
  SilentListener(const SilentListener&) = delete;
  SilentListener& operator=(const SilentListener&) = delete;
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

class ThreadedRemoteConfigTest : public test::MonetisationFixture {
 protected:
  void SetUp() override {
    MonetisationFixture::SetUp();
    auto json = [this](const std::string& path, const std::string& body, int status = 200) {
      server.server.Get(path, [body, status](const httplib::Request&, httplib::Response& res) {
        res.status = status;
        res.set_content(body, "application/json");
      });
    };
    json("/both", R"({"show_ads_helloween": false, "time_ad_helloween": 45})");
    json("/none", R"({"other": 1})");
    json("/wrong-types", R"({"show_ads_helloween": "false", "time_ad_helloween": "60"})");
    json("/fractions", R"({"show_ads_helloween": 0, "time_ad_helloween": 60.5})");
    json("/sixty", R"({"time_ad_helloween": 60})");
    json("/error", R"({"show_ads_helloween": false, "time_ad_helloween": 45})", 500);
    json("/text", "<html>down for maintenance</html>");
    json("/huge", "{\"pad\": \"" + std::string(1'000'000, 'x') + "\", \"time_ad_helloween\": 45}");
    // About 200 KB, under the size limit: the game logs the settings it has,
    // and writing this back would take a stack frame a level.
    json("/deep", R"({"time_ad_helloween": 45, "more": )" + test::Nested(test::kDeep) + "}");
    json("/probe", "ok");
    server.server.Get("/late", [this](const httplib::Request&, httplib::Response& res) {
      gate.Wait();
      res.set_content(R"({"time_ad_helloween": 60})", "application/json");
    });
    server.server.Get("/never", [this](const httplib::Request&, httplib::Response& res) {
      server.Hold();
      res.set_content(R"({"time_ad_helloween": 45})", "application/json");
    });
    server.Start();
  }
  void TearDown() override {
    gate.Open();
    MonetisationFixture::TearDown();  // the game first: its transfers are cut off
    server.Stop();
  }
  static std::string Settings(const std::string& url, const std::string& probe = "", double fetchTimeout = 1,
                              double probeTimeout = 0.3, const std::string& more = "") {
    return R"({"remoteSettings": {"url": ")" + url + R"(", "probeUrl": ")" + probe +
           R"(", "fetchTimeoutSeconds": )" + std::to_string(fetchTimeout) + R"(, "probeTimeoutSeconds": )" +
           std::to_string(probeTimeout) + R"(, "maxBytes": 262144})" + more + "}";
  }
  bool Fetched() { return log_->Contains(wz::log::Level::Info, "RemoteConfig. App settings: "); }
  // The game goes on: a drop and the next animal.
  void Plays(const std::string& what) {
    ASSERT_TRUE(WaitUntilHolding()) << what;
    const int step = controller()->step;
    PressDropKey();
    EXPECT_TRUE(WaitUntilHolding()) << what;
    EXPECT_EQ(controller()->step, step + 1) << what;
  }
  wz::local::LocalRemoteSettings& service() { return wz::local::Current().remoteSettings(); }

  Gate gate;
  test::LoopbackServer server;
};

TEST_F(ThreadedRemoteConfigTest, TheKeysThatArriveReplaceTheDefaultsAndOthersKeepThem) {
  const struct {
    const char* what;
    const char* path;
    bool showAds;
    int interval;
  } cases[] = {
      {"both keys", "/both", false, 45},
      {"neither key", "/none", true, 200},
      {"texts instead of a bool and a whole number", "/wrong-types", true, 200},
      {"a number instead of a bool, a fraction instead of a whole number", "/fractions", true, 200},
  };
  for (const auto& c : cases) {
    // The answer is applied in the loading scene: frames stop while it comes over the network.
    test::GameOptions o;
    o.startGame = false;
    StartWith(Settings(server.Url(c.path), server.Url("/probe"), 5, 2), o);
    // The internet check answers over the loopback while the frames run: they
    // wait for it in real time, within half a second of the game's.
    for (int frame = 0; frame < 30 && service().fetchesStarted() == 0; ++frame) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      Advance(1.f / 60);
    }
    ASSERT_EQ(service().fetchesStarted(), 1) << c.what;
    const auto end = Clock::now() + std::chrono::seconds(20);
    while (service().fetchesAnswered() == 0 && Clock::now() < end) std::this_thread::yield();
    Advance(1.f / 60);
    ASSERT_TRUE(Fetched()) << c.what;
    ASSERT_EQ(controller(), nullptr) << c.what;
    EXPECT_EQ(manager()->showAds, c.showAds) << c.what;
    EXPECT_EQ(manager()->timeBeforeAdDuration, c.interval) << c.what;
    EXPECT_TRUE(service().IsSignedIn()) << c.what << ": a connection, so the services started and signed in";
    EXPECT_TRUE(log_->Contains("RemoteConfig. App settings: " + service().SettingsJson())) << c.what;
    ASSERT_TRUE(AdvanceUntil([this] { return controller() != nullptr; }, 30)) << c.what;
    EXPECT_GT(controller()->timeForAd, 179) << c.what << ": a new game starts on its own 180 s";
    EXPECT_EQ(service().fetchesStarted(), 1) << c.what;
  }
}

TEST_F(ThreadedRemoteConfigTest, WithoutAConnectionTheFetchIsStillAskedForButNobodySignsIn) {
  StartWith(Settings(server.Url("/both"), test::RefusingUrl()));
  ASSERT_TRUE(FramesUntil([this] { return Fetched(); }));
  EXPECT_FALSE(service().IsSignedIn());
  EXPECT_EQ(service().fetchesStarted(), 1);
  EXPECT_EQ(manager()->timeBeforeAdDuration, 45);
}

TEST_F(ThreadedRemoteConfigTest, AServicesStartThatFailsFetchesNothingAndTheGamePlaysOnItsDefaults) {
  StartWith(R"({"remoteSettings": {"url": ")" + server.Url("/both") + R"(", "probeUrl": ")" +
            server.Url("/probe") + R"(", "probeTimeoutSeconds": 2, "start": "fail"}})");
  Plays("after the services failed to start");
  Advance(2);
  EXPECT_EQ(service().fetchesStarted(), 0);
  EXPECT_FALSE(service().IsSignedIn());
  EXPECT_FALSE(Fetched());
  EXPECT_EQ(manager()->timeBeforeAdDuration, 200);
  EXPECT_TRUE(manager()->showAds);
}

TEST_F(ThreadedRemoteConfigTest, AnIntervalArrivingMidGameRestartsTheCountdownAtTheNewLength) {
  StartWith(Settings(server.Url("/late"), "", 30));
  Plays("before the settings came");
  Advance(30);
  EXPECT_NEAR(controller()->timeForAd, 150, 1);
  gate.Open();
  ASSERT_TRUE(FramesUntil([this] { return manager()->timeBeforeAdDuration == 60; }));
  EXPECT_NEAR(controller()->timeForAd, 60, 1.f / 60);
  Advance(59.5f);
  EXPECT_GT(controller()->timeForAd, 0);
  Advance(1);
  EXPECT_LT(controller()->timeForAd, 0) << "due 60 s of play after the settings came";
}

TEST_F(ThreadedRemoteConfigTest, EveryBadEndpointLeavesTheGamePlayingOnItsDefaults) {
  const struct {
    const char* what;
    std::string url;
    const char* said;  // in the log line of the failed fetch, when a row checks it
  } cases[] = {
      {"an answer later than the time limit", server.Url("/late"), nullptr},
      {"a refused connection", test::RefusingUrl(), nullptr},
      {"an error status with settings in its body", server.Url("/error"), nullptr},
      {"a body that is not JSON", server.Url("/text"), "the answer is not JSON"},
      {"a body over the size limit", server.Url("/huge"), nullptr},
      {"no answer ever", server.Url("/never"), nullptr},
      {"a body nested 100 000 deep", server.Url("/deep"), "the answer nests deeper than 32 levels"},
  };
  for (const auto& c : cases) {
    log_->Clear();  // each case waits for its own fetch
    StartWith(Settings(c.url, server.Url("/probe")));
    Plays(c.what);
    ASSERT_TRUE(FramesUntil([this] { return Fetched(); })) << c.what << ": the fetch ends at its time limit";
    EXPECT_TRUE(manager()->showAds) << c.what;
    EXPECT_EQ(manager()->timeBeforeAdDuration, 200) << c.what;
    Plays(c.what);
    EXPECT_TRUE(Shown().empty()) << c.what << ": nothing is said to the player";
    if (c.said) {
      EXPECT_TRUE(log_->Contains(wz::log::Level::Warning, std::string("Remote settings: the fetch failed (") + c.said))
          << c.what;
    }
  }
}

TEST_F(ThreadedRemoteConfigTest, APageAndAnEndpointThatNeverAnswerHoldTheGameNoLongerThanTheCheck) {
  // The check may block for its limit of 0.3 s; the fetch of 600 s must not block at all.
  SilentListener silentPage;
  const auto start = Clock::now();
  StartWith(Settings(server.Url("/never"), silentPage.Url(), 600, 0.3));
  Plays("with the fetch still waiting");
  // A guard, not a speed figure: waiting for the fetch would take ten minutes.
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
  EXPECT_FALSE(Fetched());
  EXPECT_FALSE(service().IsSignedIn()) << "the check failed: no connection";
  EXPECT_EQ(manager()->timeBeforeAdDuration, 200);
}

TEST_F(ThreadedRemoteConfigTest, TheCheckWaitsBesideTheFramesAndTheStepGoesOnWithItsAnswer) {
  // A probe page that never answers: the game plays while the check waits
  // for its limit, and the step goes on only once the check has answered.
  SilentListener silentPage;
  StartWith(Settings(server.Url("/both"), silentPage.Url(), 5, 3));
  Plays("while the check waits");
  EXPECT_EQ(service().fetchesStarted(), 0) << "the step went on before the check answered";
  ASSERT_TRUE(FramesUntil([this] { return Fetched(); })) << "the check's limit passed: offline, the fetch goes";
  EXPECT_FALSE(service().IsSignedIn()) << "no connection: nobody signs in";
  EXPECT_EQ(service().fetchesStarted(), 1);
  EXPECT_EQ(manager()->timeBeforeAdDuration, 45);
}

}  // namespace

// The desktop remote-settings service against a server on the loopback inside
// the test: the settings object arrives on the main thread, every kind of bad
// endpoint fails the fetch and keeps the settings, and nothing waits on the
// main thread but the internet check, for at most its time limit. The suite's
// name starts with "Threaded": CI runs it under ThreadSanitizer too.
#include "platform/remote_settings.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <thread>

#include "platform/local/local_remote_settings.h"
#include "platform/log.h"
#include "support/loopback_server.h"
#include "support/stand_in_engine.h"

namespace wz::remote_settings {
namespace {

using Status = FetchResponse::Status;

// Each test shares one set of routes, one per kind of answer, but builds its own engine, through
// Start or by hand. The handler added with an engine appends each completed fetch to answers, so a
// test can check that nothing has arrived yet as well as what arrived.
class ThreadedRemoteSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server.server.Get("/settings", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(R"({"show_ads_helloween": false, "time_ad_helloween": 60})", "application/json");
    });
    // Each value narrowly misses its type: text for a bool, a fraction for an int, 1 for a bool,
    // and 4000000000, which is past the 2147483647 a 32-bit int holds. Only -7 is a proper int, to
    // show that negative numbers still pass.
    server.server.Get("/wrong-types", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(R"({"show_ads_helloween": "no", "time_ad_helloween": 60.5, "big": 4000000000,
                         "neg": -7, "flag": 1})",
                      "application/json");
    });
    // The body is a well-formed settings object on purpose. If the status were ignored,
    // time_ad_helloween would become 1, and the test that expects the earlier 60 would fail.
    server.server.Get("/error", [](const httplib::Request&, httplib::Response& res) {
      res.status = 500;
      res.set_content(R"({"time_ad_helloween": 1})", "application/json");
    });
    server.server.Get("/text", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("<html>maintenance</html>", "text/html");
    });
    server.server.Get("/array", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("[1, 2]", "application/json");
    });
    // The body is valid JSON of just over 2,000,000 bytes, against the maxBytes of 100000 that
    // Start configures, so its size is the only ground for refusing it.
    server.server.Get("/huge", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("{\"pad\": \"" + std::string(2'000'000, 'x') + "\"}", "application/json");
    });
    server.server.Get("/never", [this](const httplib::Request&, httplib::Response& res) {
      server.Hold();
      res.set_content("{}", "application/json");
    });
    // The service does read file addresses when its own settings name one, so this route checks
    // that a server cannot redirect it to a file.
    server.server.Get("/to-file", [](const httplib::Request&, httplib::Response& res) {
      res.set_redirect("file:///etc/hostname");
    });
    server.Start();
  }
  // The addresses are pasted into the JSON text without escaping, so they must hold no quotes or
  // backslashes. The old engine is reset first because make_unique would otherwise build the new
  // one while the old one was still alive. answers is not cleared here.
  void Start(const std::string& url, double fetchTimeout = 5, const std::string& probe = "",
             double probeTimeout = 2) {
    game.reset();
    game = std::make_unique<test::StandInEngine>(
        R"({"remoteSettings": {"url": ")" + url + R"(", "probeUrl": ")" + probe +
        R"(", "fetchTimeoutSeconds": )" + std::to_string(fetchTimeout) + R"(, "probeTimeoutSeconds": )" +
        std::to_string(probeTimeout) + R"(, "maxBytes": 100000}})");
    AddFetchCompletedHandler([this](const FetchResponse& r) { answers.push_back(r); });
  }
  // Fetches and runs frames until the answer came.
  FetchResponse Fetch() {
    // Earlier fetches may already have left entries, so the wait is for the count to grow, not for
    // answers to be non-empty. If nothing comes, the EXPECT has already failed and an empty
    // response is returned instead of a stale one.
    const size_t before = answers.size();
    FetchSettings(nlohmann::json::object(), nlohmann::json::object());
    EXPECT_TRUE(game->FramesUntil([&] { return answers.size() > before; }));
    return answers.size() > before ? answers.back() : FetchResponse{};
  }

  test::LoopbackServer server;
  std::unique_ptr<test::StandInEngine> game;
  std::vector<FetchResponse> answers;
};

TEST_F(ThreadedRemoteSettingsTest, WithNoAddressSetItIsOfflineAtOnceAndTheDefaultsStay) {
  wz::log::Capture log;
  // Built without Start, so no settings text is passed and there is neither an address to fetch
  // nor a page to probe.
  game = std::make_unique<test::StandInEngine>();
  AddFetchCompletedHandler([this](const FetchResponse& r) { answers.push_back(r); });
  EXPECT_FALSE(CheckInternet());
  FetchSettings(nlohmann::json::object(), nlohmann::json::object());
  EXPECT_TRUE(answers.empty()) << "the handler runs in a later frame, never inside the fetch";
  game->Frame();
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].status, Status::Failed);
  EXPECT_EQ(SettingsJson(), "{}");
  EXPECT_TRUE(GetBool("show_ads_helloween", true));
  EXPECT_EQ(GetInt("time_ad_helloween", 200), 200);
  // Offline is the desktop's ordinary case, not a fault to warn about.
  for (const auto& line : log.lines()) EXPECT_NE(line.level, wz::log::Level::Warning) << line.text;
}

TEST_F(ThreadedRemoteSettingsTest, TheSettingsObjectArrivesOnTheMainThread) {
  Start(server.Url("/settings"));
  const auto main = std::this_thread::get_id();
  // It starts false, so a handler that never ran fails the check just as one run on another thread
  // does. This handler is added beside the one from Start.
  bool onMain = false;
  AddFetchCompletedHandler([&](const FetchResponse&) { onMain = std::this_thread::get_id() == main; });
  EXPECT_EQ(Fetch().status, Status::Success);
  EXPECT_TRUE(onMain);
  EXPECT_FALSE(GetBool("show_ads_helloween", true));
  EXPECT_EQ(GetInt("time_ad_helloween", 200), 60);
  EXPECT_EQ(GetInt("missing", 5), 5);
  EXPECT_EQ(nlohmann::json::parse(SettingsJson()),
            nlohmann::json::parse(R"({"show_ads_helloween": false, "time_ad_helloween": 60})"));
}

TEST_F(ThreadedRemoteSettingsTest, AnAnsweredFetchIsCountedBeforeTheFrameThatAppliesIt) {
  Start(server.Url("/settings"));
  FetchSettings(nlohmann::json::object(), nlohmann::json::object());
  auto& service = game->standIns().remoteSettings();
  // The loop below runs no frames, so the count can rise only through work done off this thread.
  // The deadline turns a lost answer into a failed assertion instead of a hang.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (service.fetchesAnswered() == 0 && std::chrono::steady_clock::now() < end) std::this_thread::yield();
  ASSERT_EQ(service.fetchesAnswered(), 1);
  EXPECT_TRUE(answers.empty()) << "handed over, not yet applied";
  EXPECT_EQ(GetInt("time_ad_helloween", 200), 200);
  game->Frame();
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(GetInt("time_ad_helloween", 200), 60);
}

TEST_F(ThreadedRemoteSettingsTest, AKeyOfAnotherTypeGivesItsDefault) {
  Start(server.Url("/wrong-types"));
  ASSERT_EQ(Fetch().status, Status::Success);
  EXPECT_TRUE(GetBool("show_ads_helloween", true));
  EXPECT_FALSE(GetBool("flag", false)) << "1 is not a bool";
  EXPECT_EQ(GetInt("time_ad_helloween", 200), 200) << "60.5 is not an int";
  EXPECT_EQ(GetInt("big", 200), 200) << "too large for an int";
  EXPECT_EQ(GetInt("neg", 200), -7);
  EXPECT_EQ(GetInt("show_ads_helloween", 3), 3);
}

TEST_F(ThreadedRemoteSettingsTest, EveryBadEndpointFailsTheFetchAndKeepsWhatWasThere) {
  const std::vector<std::string> bad = {server.Url("/error"), server.Url("/text"), server.Url("/array"),
                                        server.Url("/huge"),  test::RefusingUrl(), server.Url("/to-file"),
                                        server.Url("/never")};
  for (const std::string& url : bad) {
    // A fresh engine first loads good settings, which makes the kept value 60, distinct both from
    // the default of 200 and from the 1 in the error body. The limit of 0.5 s keeps the endpoint
    // that never answers short.
    Start(server.Url("/settings"), 0.5);
    ASSERT_EQ(Fetch().status, Status::Success);
    // The address is changed on the running service. Another Start would replace the engine, and
    // with it the settings that are supposed to survive the failure.
    game->standIns().remoteSettings().config().url = url;
    FetchResponse r = Fetch();
    EXPECT_EQ(r.status, Status::Failed) << url;
    EXPECT_FALSE(r.error.empty()) << url;
    EXPECT_EQ(GetInt("time_ad_helloween", 200), 60) << url << ": the last good settings stay";
  }
}

TEST_F(ThreadedRemoteSettingsTest, AFileAddressWorksToo) {
  test::TempDir dir;
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before anything reads it.
  std::ofstream(dir.path() + "/s.json") << R"({"time_ad_helloween": 160})";
  Start("file://" + dir.path() + "/s.json");
  EXPECT_EQ(Fetch().status, Status::Success);
  EXPECT_EQ(GetInt("time_ad_helloween", 200), 160);
}

TEST_F(ThreadedRemoteSettingsTest, AnEndpointThatNeverAnswersHoldsNoFrameAndNotTheStop) {
  // A limit of 600 s cannot run out during the test, so neither the frames nor the stop can owe
  // their return to the timeout.
  Start(server.Url("/never"), 600);
  FetchSettings(nlohmann::json::object(), nlohmann::json::object());
  for (int i = 0; i < 120; ++i) game->Frame();  // every frame comes back
  EXPECT_TRUE(answers.empty());
  game.reset();  // the transfer is cut off; nothing answers into a gone engine
  EXPECT_TRUE(answers.empty());
}

TEST_F(ThreadedRemoteSettingsTest, TheInternetCheckOpensThePageAndFailsOnAnythingElse) {
  Start("", 5, server.Url("/settings"));
  EXPECT_TRUE(CheckInternet());
  for (const std::string& probe : {server.Url("/error"), test::RefusingUrl(), server.Url("/never")}) {
    // The settings address stays empty, so only the probe page decides the result. The limit of
    // 0.3 s is what ends the check of the page that never answers.
    Start("", 5, probe, 0.3);
    EXPECT_FALSE(CheckInternet()) << probe;
  }
}

TEST_F(ThreadedRemoteSettingsTest, TheProbeAnswersOnTheMainThreadLaterOnlineOnlyForAPageThatOpens) {
  // No page to probe: offline at once, inside the call, as the blocking check.
  game = std::make_unique<test::StandInEngine>();
  // An optional tells "not called" from "called with false", which a plain bool could not do for
  // the offline cases.
  std::optional<bool> now;
  ProbeInternet([&](bool online) { now = online; });
  EXPECT_EQ(now, std::optional<bool>(false));
  const struct {
    std::string probe;
    bool online;
  } cases[] = {
      {server.Url("/settings"), true},
      {server.Url("/error"), false},
      {test::RefusingUrl(), false},
      {server.Url("/never"), false},  // within the probe's limit of 0.3 s
  };
  const auto main = std::this_thread::get_id();
  for (const auto& c : cases) {
    Start("", 5, c.probe, 0.3);
    std::optional<bool> answer;
    bool onMain = false;
    ProbeInternet([&](bool online) {
      answer = online;
      onMain = std::this_thread::get_id() == main;
    });
    EXPECT_FALSE(answer.has_value()) << c.probe << ": never inside the call";
    // Five seconds is well above the probe's 0.3 s, so a slow machine does not fail the case,
    // while a probe that ignored its limit would.
    ASSERT_TRUE(game->FramesUntil([&] { return answer.has_value(); }, std::chrono::seconds(5))) << c.probe;
    EXPECT_EQ(*answer, c.online) << c.probe;
    EXPECT_TRUE(onMain) << c.probe;
  }
}

TEST_F(ThreadedRemoteSettingsTest, TheServicesStartAndSignInAnAnonymousAccountOnTheMainThreadLater) {
  Start(server.Url("/settings"));
  std::vector<std::string> steps;
  EXPECT_FALSE(IsSignedIn());
  InitializeServices([&](bool ok) {
    steps.push_back(ok ? "started" : "not started");
    // The sign-in is asked for from inside the first callback, so its own answer must wait for
    // another frame: "started" comes in the first frame and "signed in" in the second.
    SignInAnonymously([&](bool ok2) { steps.push_back(ok2 ? "signed in" : "not signed in"); });
  });
  EXPECT_TRUE(steps.empty());
  game->Frame();
  EXPECT_EQ(steps, std::vector<std::string>{"started"});
  game->Frame();
  EXPECT_EQ(steps, (std::vector<std::string>{"started", "signed in"}));
  EXPECT_TRUE(IsSignedIn());
}

}  // namespace
}  // namespace wz::remote_settings

// A host without threads (lanes on the main thread, no network: what a
// browser has) against the desktop's headless host on threads: the same
// frames of saves, adverts, games-services answers, purchases and web
// answers, and not one thread started. The suite's name starts with
// "Threaded": the desktop host's side runs threads, so CI runs it under
// ThreadSanitizer too.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/ads.h"
#include "platform/engine.h"
#include "platform/file_store.h"
#include "platform/games_services.h"
#include "platform/store.h"
#include "platform/web.h"
#include "support/headless_engine.h"
#include "support/window_engine.h"

namespace wz {
namespace {

constexpr float kFrame = 1.f / 60;
const std::string kKey(48, 'a');
const std::string kPassword = "pass";

// The threads of this process, as the system counts them.
int ThreadsNow() {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
  return -1;
}

// What the game hears and when: "frame N: what".
struct Timeline {
  std::vector<std::string> lines;
  void Add(const std::string& what) { lines.push_back("frame " + std::to_string(Time::frameCount()) + ": " + what); }
};

// Hears the network's events on its thread and hands them to the main
// thread, as the game's advert manager does.
class Listener : public ads::InitializationListener, public ads::InterstitialListener {
 public:
  explicit Listener(Timeline& t) : t_(t) {}
  void OnInitializationFinished(const std::vector<std::string>&) override { Hand("initialised"); }
  void OnInterstitialLoaded(bool) override { Hand("interstitial loaded"); }
  void OnInterstitialFailedToLoad() override { Hand("interstitial failed to load"); }
  void OnInterstitialShowFailed() override { Hand("interstitial show failed"); }
  void OnInterstitialShown() override { Hand("interstitial shown"); }
  void OnInterstitialClosed() override { Hand("interstitial closed"); }
  void OnInterstitialClicked() override {}
  void OnInterstitialExpired() override {}

 private:
  void Hand(std::string what) {
    Engine::Post([this, what] { t_.Add(what); });
  }
  Timeline& t_;
};

const char* kSettings = R"({"ads": {"loadSeconds": 0.5, "headlessCloseSeconds": 0.4},
                            "gamesServices": {"latencySeconds": 0.2}, "store": {"answerSeconds": 0.3}})";

// Three seconds of a game's dealings with the platform, on `engine`; an
// advert is shown once it has loaded when `showAdvert`.
std::vector<std::string> Play(Engine& engine, bool showAdvert) {
  Timeline t;
  Listener listener(t);
  ads::SetInterstitialListener(&listener);
  ads::SetAutoLoading(ads::INTERSTITIAL, false);
  ads::Initialize(kKey, ads::INTERSTITIAL, &listener);
  ads::Load(ads::INTERSTITIAL);
  store::SetPurchaseHandlers([&](const std::string& id) { t.Add("bought " + id); },
                             [&](const std::string& id) { t.Add("not bought " + id); });
  games_services::Activate();
  games_services::SignInSilently([&](games_services::SignInStatus s) {
    t.Add(s == games_services::SignInStatus::Success ? "signed in" : "not signed in");
    games_services::OpenSavedGame("save", games_services::DataSource::ReadCacheOrNetwork,
                                  games_services::ConflictStrategy::UseLongestPlaytime,
                                  [&](games_services::RequestStatus s, games_services::SavedGame g) {
                                    t.Add(s == games_services::RequestStatus::Success ? "opened" : "not opened");
                                    games_services::CommitSavedGame(
                                        g, {std::chrono::milliseconds(5000), "a field"}, {1, 2, 3},
                                        [&](games_services::RequestStatus s, games_services::SavedGame) {
                                          t.Add(s == games_services::RequestStatus::Success ? "committed"
                                                                                             : "not committed");
                                        });
                                  });
  });
  web::Request photo = web::Get("", [&](const web::Result& r) { t.Add("photo: " + r.error); });
  for (int frame = 0; frame < 180; ++frame) {
    if (frame < 6) {
      FileStore f("file" + std::to_string(frame % 3));
      f.Add("frame", std::to_string(frame));
      f.Save(kPassword);
      FileStore::WhenSaved([&t, frame] { t.Add("saved " + std::to_string(frame)); });
    }
    if (frame == 4) {
      FileStore back("file1");
      t.Add(back.Load(kPassword) ? "file1 holds frame " + back.GetText("frame") : "file1 unread");
    }
    if (frame == 40) store::Purchase("coins1");
    if (frame == 60 && showAdvert) t.Add(ads::Show(ads::INTERSTITIAL) ? "show asked" : "nothing to show");
    engine.Advance(kFrame);
  }
  FileStore last("file2");
  t.Add(last.Load(kPassword) ? "file2 holds frame " + last.GetText("frame") : "file2 unread");
  return t.lines;
}

std::vector<std::string> PlayHeadless(bool threads, int* threadsStarted) {
  const int before = ThreadsNow();
  test::HeadlessEngine::Options options;
  options.standInSettings = kSettings;
  options.threads = threads;
  test::HeadlessEngine game(options);
  std::vector<std::string> lines = Play(*game.engine, true);
  *threadsStarted = ThreadsNow() - before;
  return lines;
}

// "frame N: what" as what -> N.
std::map<std::string, int> FrameOf(const std::vector<std::string>& lines) {
  std::map<std::string, int> at;
  for (const std::string& line : lines) {
    const size_t colon = line.find(": ");
    at.emplace(line.substr(colon + 2), std::stoi(line.substr(6, colon - 6)));
  }
  return at;
}

TEST(ThreadedHostWithoutThreadsTest, HearsEverythingInTheSameFramesAsTheDesktopAndStartsNoThread) {
  int started = 0, startedWithout = 0;
  const std::vector<std::string> desktop = PlayHeadless(true, &started);
  const std::vector<std::string> without = PlayHeadless(false, &startedWithout);
  // The saves' afterwards in their own frames, a load that waits for them,
  // answers at their latency (a sign-in 0.2 s in, a load 0.5 s in), an
  // advert that closes itself.
  const std::vector<std::string> heard = {
      "frame 0: saved 0",         "frame 4: file1 holds frame 4", "frame 12: signed in",
      "frame 30: interstitial loaded", "frame 58: bought coins1",   "frame 85: interstitial closed",
      "frame 180: file2 holds frame 5",
  };
  for (const std::string& line : heard)
    EXPECT_NE(std::find(desktop.begin(), desktop.end(), line), desktop.end()) << line;
  // Within a frame, what two threads posted may come in either order on the
  // desktop: the frames are what must agree.
  auto byFrame = [](std::vector<std::string> lines) {
    std::sort(lines.begin(), lines.end());
    return lines;
  };
  EXPECT_EQ(byFrame(without), byFrame(desktop));
  EXPECT_EQ(startedWithout, 0) << "a host without threads started one";
  EXPECT_GT(started, 0) << "the desktop's host runs its lanes on threads: the count should see them";
}

// In a window nothing waits for a lane: a host without threads runs what its
// lanes were given at the start of each frame, so everything still comes, at
// most a frame after a headless run hears it.
TEST(ThreadedHostWithoutThreadsTest, InAWindowEverythingComesAtMostAFrameLater) {
  int started = 0;
  const std::map<std::string, int> headless = FrameOf(PlayHeadless(true, &started));
  const int before = ThreadsNow();
  test::WindowEngine window(kSettings, false);
  window.engine->StartScene("Window");
  const std::map<std::string, int> windowed = FrameOf(Play(*window.engine, false));
  EXPECT_EQ(ThreadsNow() - before, 0) << "a host without threads started one";
  ASSERT_EQ(windowed.size(), headless.size() - 3) << "all but the advert's show, shown and closed";
  for (const auto& [what, frame] : windowed) {
    ASSERT_TRUE(headless.count(what)) << what;
    EXPECT_GE(frame, headless.at(what)) << what;
    EXPECT_LE(frame, headless.at(what) + 1) << what;
  }
}

}  // namespace
}  // namespace wz

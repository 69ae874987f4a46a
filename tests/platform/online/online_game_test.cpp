// The game against the real wobble-server, started by the test on
// 127.0.0.1 (on SQLite, or on a throwaway PostgreSQL): devices are data
// folders of the headless game, played through its input on the virtual
// clock. The suite's name starts with "Threaded": the HTTP client works on
// a thread of its own, so CI runs it under ThreadSanitizer too.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "gameplay/dashed_line.h"
#include "gameplay/jelly.h"
#include "persistence/game_field_storage.h"
#include "persistence/google_games_save_manager.h"
#include "persistence/player_stats_storage.h"
#include "pg_cluster.h"
#include "platform/desktop/desktop_host.h"
#include "platform/crypto.h"
#include "platform/file_read.h"
#include "platform/online/device_state.h"
#include "platform/online/online_games_services.h"
#include "platform/online/online_panel.h"
#include "platform/overlay.h"
#include "server_process.h"
#include "services/google_play_manager.h"
#include "services/leaderboard_window.h"
#include "services/player_highscore_ui.h"
#include "support/game_fixture.h"
#include "support/headless_game_process.h"
#include "support/loopback_server.h"
#include "ui/settings_window.h"

using namespace wz;
using wz::server::test::ServerProcess;

namespace {

const char* kServerConfig = R"({"rateLimits": {"perAccount": {"perSecond": 1000, "burst": 1000},
  "perAddress": {"perSecond": 1000, "burst": 1000}, "signInPerAddress": {"perSecond": 100, "burst": 100}},
  "threads": 2, "workers": 4})";

uint16_t FreePort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t n = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
  close(fd);
  return ntohs(a.sin_port);
}

class ThreadedOnlineGameTest : public test::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    signal(SIGPIPE, SIG_IGN);
    port = FreePort();
  }

  // The server program on SQLite (or `database`) at this test's port.
  ServerProcess& StartServer(const std::string& database = "") {
    server = std::make_unique<ServerProcess>(database.empty() ? "sqlite:" + serverDir.path() + "/server.db" : database,
                                             serverDir.path(), kServerConfig);
    server->Listen("127.0.0.1:" + std::to_string(port));
    server->Start();
    return *server;
  }
  // The internet check blocks the frame that asks (by design), so it is kept short here.
  std::string Settings(uint16_t at, double timeout = 10) const {
    return R"({"ads": {"failLoad": true}, "remoteSettings": {"probeTimeoutSeconds": 0.1}, "online": {"serverUrl": "http://127.0.0.1:)" + std::to_string(at) +
           R"(", "timeoutSeconds": )" + std::to_string(timeout) + "}}";
  }
  // This data folder's game, on the server at `at`.
  void StartDevice(uint16_t at = 0, double timeout = 10) {
    // The player chose English (the screens' texts and keyboard follow the game's language).
    if (!std::ifstream(dataDir() + "/prefs.json")) std::ofstream(dataDir() + "/prefs.json") << R"({"saved_lang":"en"})";
    StartApp({.startGame = false, .standIns = Settings(at ? at : port, timeout)});
    // The loading scene waits for the sign-in, which takes real time on the network.
    ASSERT_TRUE(RunUntil([this] { return controller() != nullptr; })) << "the game scene did not open";
  }
  // Swaps the fixture's data folder with the other device's (the app stopped).
  void SwitchDevice() {
    StopApp();
    std::swap(data_, other_);
    if (!data_) data_ = std::make_unique<test::TempDir>();
  }
  online::OnlineGamesServices& client() {
    auto* online = static_cast<desktop::DesktopHost&>(engine().host()).onlineGames();
    EXPECT_NE(online, nullptr) << "the host did not choose the online client";
    return *online;
  }
  // Frames run (never waiting) until `pred` holds or `seconds` of real time passed.
  bool RunUntil(const std::function<bool()>& pred, double seconds = 20) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!pred()) {
      if (std::chrono::steady_clock::now() > end) return false;
      engine().Advance(1.f / 60.f);
    }
    return true;
  }
  bool SignedIn() {
    return RunUntil([this] { return manager()->googlePlayManager->IsSignedIn() && client().state().signedIn; });
  }
  bool AllSent() { return RunUntil([this] { return client().unsent() == 0 && client().inFlight() == 0; }); }
  // Two chicks that meet and merge: points, an achievement, saves with the cloud flag.
  void MergeTwoChicks(float x = 2.f) {
    ASSERT_TRUE(WaitUntilHolding());
    Jelly* a = PlaceFree(0, {x, -7.f});
    PlaceFree(0, {x + 0.1f, -5.8f});
    ASSERT_TRUE(AdvanceUntil([&] { return a->collided; }, 3));
    Advance(1.5f);
  }
  const PlayerStatsData& Stats() { return manager()->playerStats->data; }

  // The settings window's achievements (or leaderboards) button: the client's own screen.
  online::OnlinePanel* OpenScreen(bool achievements) {
    GameController* gc = controller();
    TapOn(gc->btSettings);
    Advance(0.3f);
    EXPECT_TRUE(gc->settingsWindow->isOpen());
    TapOn(achievements ? gc->settingsWindow->buttonAchievs : gc->settingsWindow->buttonLeaderboard);
    EXPECT_TRUE(RunUntil([this] { return client().screenOnTop() != nullptr; }, 5));
    return client().screenOnTop();
  }
  void Tap(online::OnlinePanel* panel, const std::string& button) {
    ASSERT_NE(panel, nullptr);
    Button* b = panel->button(button);
    ASSERT_NE(b, nullptr) << button;
    TapOn(b);
    Advance(0.1f);
  }
  void CloseScreen() {
    while (Overlay::Top()) {
      PressKey(Key::Escape);
      Advance(0.2f);
    }
  }
  // What the server holds, asked as the device (with its session).
  nlohmann::json AskServer(const std::string& path) {
    httplib::Client c("127.0.0.1", port);
    c.set_read_timeout(10);
    auto r = c.Get(path, {{"Authorization", "Bearer " + client().state().token}});
    EXPECT_TRUE(r && r->status == 200) << path << (r ? r->body : std::string(" (no answer)"));
    return r ? nlohmann::json::parse(r->body, nullptr, false) : nlohmann::json();
  }
  // Every version the client heard is one of 1, 2, ... with none left out:
  // no commit was stored twice behind its back.
  void ExpectNoVersionMadeTwice(uint64_t newest, uint64_t first = 1) {
    std::vector<uint64_t> heard = client().versionsHeard();
    std::sort(heard.begin(), heard.end());
    heard.erase(std::unique(heard.begin(), heard.end()), heard.end());
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.front(), first);
    EXPECT_EQ(heard.back(), newest);
    for (size_t i = 1; i < heard.size(); ++i) EXPECT_EQ(heard[i], heard[i - 1] + 1) << "a version was never heard of";
  }
  std::string LocalBundle() {
    return GoogleGamesSaveManager::WriteSaveGameData({manager()->playerStats->GetJson(), manager()->gameFieldStorage->GetJson()});
  }

  test::TempDir serverDir;
  uint16_t port = 0;
  std::unique_ptr<ServerProcess> server;
  std::unique_ptr<test::TempDir> other_;
};

TEST_F(ThreadedOnlineGameTest, TwoDevicesLinkedByACodeShareProgressBothWaysAndAConflictKeepsTheBestScore) {
  StartServer();
  // Device A: a new account, a merge, everything on the server.
  StartDevice();
  ASSERT_TRUE(SignedIn());
  MergeTwoChicks();
  ASSERT_GT(Stats().score, 0);
  ASSERT_TRUE(AllSent());
  const int scoreA = Stats().score;

  // A shows a code on its account screen.
  online::OnlinePanel* panel = OpenScreen(true);
  Tap(panel, "Account");
  ASSERT_EQ(panel->page(), online::OnlinePanel::Page::Account);
  Tap(panel, "ShowCode");
  ASSERT_TRUE(RunUntil([&] { return !panel->code().empty(); }));
  const std::string code = panel->code();
  EXPECT_NE(panel->message().find(code), std::string::npos);
  CloseScreen();

  // Device B: an account of its own at first; it enters A's code.
  SwitchDevice();
  StartDevice();
  ASSERT_TRUE(SignedIn());
  EXPECT_EQ(Stats().score, 0);
  panel = OpenScreen(false);
  Tap(panel, "Account");
  Tap(panel, "EnterCode");
  for (char c : code)
    if (c != '-') Tap(panel, std::string("Key:") + c);
  EXPECT_EQ(panel->typed(), code);
  Tap(panel, "Ok");
  ASSERT_TRUE(RunUntil([&] { return panel->page() == online::OnlinePanel::Page::Account && !panel->message().empty(); }));
  CloseScreen();
  // From its next start B plays on from A's progress.
  StartDevice();
  ASSERT_TRUE(SignedIn());
  EXPECT_EQ(Stats().score, scoreA) << "A's progress crossed to B";
  MergeTwoChicks(-2.f);
  Advance(30);  // B plays on longer than A has
  MergeTwoChicks(1.f);
  ASSERT_TRUE(AllSent());
  const int scoreB = Stats().score;
  ASSERT_GT(scoreB, scoreA);

  // Back on A: B's progress crossed the other way.
  SwitchDevice();
  StartDevice();
  ASSERT_TRUE(SignedIn());
  EXPECT_EQ(Stats().score, scoreB) << "B's progress crossed to A";

  // A conflict: A plays offline to a new best, B plays longer online meanwhile.
  server->Kill();
  MergeTwoChicks(-1.f);
  MergeTwoChicks(2.5f);
  const int bestA = Stats().highscore;
  ASSERT_GT(bestA, scoreB);
  EXPECT_GT(client().unsent(), 0u) << "A's commits wait on the device";
  SwitchDevice();
  StartServer();
  StartDevice();
  ASSERT_TRUE(SignedIn());
  // Far longer than A's offline play, whose game time also runs on while
  // its frames wait for the killed server's retries (more on a busy machine).
  Advance(600);
  MergeTwoChicks(0.f);
  ASSERT_TRUE(AllSent());
  const int bestB = Stats().highscore;
  ASSERT_LT(bestB, bestA);
  // A comes back: its stale commit is settled (B played longer), its best stays
  // on A and reaches the board; A's next save carries it to the cloud copy.
  SwitchDevice();
  StartDevice();
  ASSERT_TRUE(SignedIn());
  ASSERT_TRUE(AllSent());
  EXPECT_TRUE(log_->Contains("changed on another device, which played longer")) << "the conflict was settled";
  EXPECT_GE(Stats().highscore, bestA) << "the best score is never lowered";
  auto board = AskServer("/v1/leaderboards/" + GooglePlayManager::LeaderboardId() + "/scores?top=5&around=0");
  ASSERT_TRUE(board["player"].is_object());
  EXPECT_EQ(board["player"]["score"], Stats().highscore) << "the account's best reached the board";
  MergeTwoChicks(-2.5f);
  ASSERT_TRUE(AllSent());
  const int bestNow = Stats().highscore;
  SwitchDevice();
  StartDevice();
  ASSERT_TRUE(SignedIn());
  EXPECT_GE(Stats().highscore, bestNow) << "B took the best score with A's copy";
}

TEST_F(ThreadedOnlineGameTest, TwoAccountsSeeEachOtherOnTheLeaderboardWindowAndAchievementsShow) {
  StartServer();
  // The first player names themself on the account screen's keyboard.
  StartDevice();
  ASSERT_TRUE(SignedIn());
  online::OnlinePanel* panel = OpenScreen(false);
  Tap(panel, "Account");
  ASSERT_TRUE(RunUntil([&] { return !panel->displayName().empty(); }));
  EXPECT_EQ(panel->displayName().rfind("Player ", 0), 0u);
  Tap(panel, "ChangeName");
  ASSERT_EQ(panel->page(), online::OnlinePanel::Page::EnterName);
  for (size_t i = panel->typed().size(); i > 0; --i) Tap(panel, "Key:Erase");
  EXPECT_EQ(panel->typed(), "");
  for (int i = 0; i < 30; ++i) Tap(panel, "Key:B");
  EXPECT_EQ(panel->typed(), std::string(online::OnlinePanel::kMaxNameLength, 'B')) << "a name is at most 24 characters";
  for (size_t i = 0; i < online::OnlinePanel::kMaxNameLength; ++i) Tap(panel, "Key:Erase");
  Tap(panel, "Key:A");
  Tap(panel, "Key:Case");
  Tap(panel, "Key:n");
  Tap(panel, "Key:n");
  Tap(panel, "Key:Space");
  Tap(panel, "Key:Space");  // one space between words
  Tap(panel, "Key:7");
  EXPECT_EQ(panel->typed(), "Ann 7");
  Tap(panel, "Ok");
  ASSERT_TRUE(RunUntil([&] { return panel->page() == online::OnlinePanel::Page::Account && panel->displayName() == "Ann 7"; }));
  CloseScreen();
  MergeTwoChicks();
  ASSERT_TRUE(AllSent());
  const int annBest = Stats().highscore;

  // The second player ends a game with a better score: the game's own window lists both.
  SwitchDevice();
  StartDevice();
  ASSERT_TRUE(SignedIn());
  MergeTwoChicks(-2.f);
  MergeTwoChicks(1.f);
  ASSERT_GT(Stats().highscore, annBest);
  ASSERT_TRUE(AllSent());
  ASSERT_TRUE(WaitUntilHolding());
  PressDropKey();
  controller()->dashedLine->triggerStayCount = 3;
  ASSERT_TRUE(RunUntil([this] { return controller()->IsGameOver(); }));
  LeaderboardWindow* window = controller()->leaderboardWindow;
  ASSERT_TRUE(RunUntil([&] { return window->isOpen() && window->message().empty() && window->players.size() >= 2; }));
  std::vector<std::string> names;
  for (auto& row : window->players)
    if (PlayerHighscoreUI* p = row.get()) names.push_back(p->playerName->text);
  ASSERT_EQ(names.size(), 2u);
  EXPECT_NE(names[0].find("Player "), std::string::npos) << "the better score first";
  EXPECT_EQ(names[1], "Ann 7");

  // The client's own screens: the board, and the achievement the merge unlocked.
  StartDevice();
  ASSERT_TRUE(SignedIn());
  panel = OpenScreen(false);
  ASSERT_TRUE(RunUntil([&] { return !panel->rows().empty(); }));
  std::vector<std::string> rows = panel->rows();
  ASSERT_GE(rows.size(), 2u);
  EXPECT_NE(rows[rows.size() - 2].find("(you)"), std::string::npos) << rows[rows.size() - 2];
  EXPECT_NE(rows.back().find("Ann 7\t" + std::to_string(annBest)), std::string::npos) << rows.back();
  CloseScreen();
  panel = OpenScreen(true);
  ASSERT_TRUE(RunUntil([&] { return !panel->rows().empty(); }));
  int unlocked = 0, locked = 0;
  for (const std::string& r : panel->rows()) {
    unlocked += r.size() > 9 && r.substr(r.size() - 9) == "\tunlocked";
    locked += r.size() > 7 && r.substr(r.size() - 7) == "\tlocked";
  }
  EXPECT_EQ(unlocked, 1) << "the chicks' merge unlocked one achievement";
  EXPECT_EQ(unlocked + locked, GooglePlayManager::kAchievementCount);
}


// The client's screens speak the language the player chose, as the stand-ins' do,
// and the name keyboard has that language's letters.
TEST_F(ThreadedOnlineGameTest, TheClientsScreensSpeakTheGamesLanguage) {
  StartServer();
  struct Case {
    const char* lang;
    const char* locked;
    const char* account;
    const char* letter;  // a key of this language's keyboard alone
  };
  for (const Case& c : {Case{"ru", "не получено", "Аккаунт", "Ж"}, Case{"tr", "kilitli", "Hesap", "Ş"},
                        Case{"en", "locked", "Account", "W"}}) {
    SCOPED_TRACE(c.lang);
    StopApp();
    data_ = std::make_unique<test::TempDir>();
    std::ofstream(dataDir() + "/prefs.json") << R"({"saved_lang":")" << c.lang << "\"}";
    StartApp({.render = std::getenv("WOBBLE_ONLINE_SHOTS") != nullptr, .startGame = false,
              .standIns = Settings(port)});
    ASSERT_TRUE(RunUntil([this] { return controller() != nullptr; }));
    ASSERT_TRUE(SignedIn());
    online::OnlinePanel* panel = OpenScreen(true);
    ASSERT_TRUE(RunUntil([&] { return !panel->rows().empty(); }));
    EXPECT_NE(panel->rows().front().find(std::string("\t") + c.locked), std::string::npos) << panel->rows().front();
    ASSERT_NE(panel->button("Account"), nullptr);
    EXPECT_EQ(panel->button("Account")->object()->GetComponentsInChildren<Label>().front()->text, c.account);
    auto shot = [&](const std::string& what) {
      if (const char* dir = std::getenv("WOBBLE_ONLINE_SHOTS"))
        engine().SaveScreenshot(std::string(dir) + "/" + c.lang + "-" + what + ".png");
    };
    shot("achievements");
    Tap(panel, "Account");
    ASSERT_TRUE(RunUntil([&] { return !panel->displayName().empty(); }));
    Tap(panel, "ShowCode");
    ASSERT_TRUE(RunUntil([&] { return !panel->code().empty(); }));
    Advance(0.1f);
    shot("account");
    Tap(panel, "ChangeName");
    EXPECT_NE(panel->button(std::string("Key:") + c.letter), nullptr) << c.letter;
    Advance(0.1f);
    shot("name");
    CloseScreen();
  }
}

// What the server holds of the game's saved game, as the game's own bundle.
SaveGameData ServerBundle(const nlohmann::json& save) {
  auto bytes = crypto::Base64Decode(save.value("data", ""));
  EXPECT_TRUE(bytes.has_value());
  return GoogleGamesSaveManager::ParseGameDataJson(GoogleGamesSaveManager::FromSavedGameBytes(bytes.value_or(crypto::Bytes{})))
      .value_or(SaveGameData{});
}

TEST_F(ThreadedOnlineGameTest, AServerKilledInTheMiddleOfACommitLosesAndDoublesNothingAndTheClientRetries) {
  StartServer();
  StartDevice();
  ASSERT_TRUE(SignedIn());
  const std::string save = "/v1/saves/" + GooglePlayManager::GOOGLE_DEFAULT_SAVED_GAME_NAME + "/data";
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    // A merge, a save with the cloud flag, and the server killed while its commit is on the way.
    MergeTwoChicks(-2.f + 2.f * float(round));
    ASSERT_TRUE(AllSent());
    manager()->playerStats->SavePlayerStats(true);
    ASSERT_TRUE(RunUntil([this] { return client().inFlight() > 0 && !client().state().commits.empty(); }));
    server->Kill();
    // The game plays on while the server is away: its commits wait on the device.
    MergeTwoChicks(1.f - float(round));
    EXPECT_FALSE(client().state().commits.empty());
    StartServer();
    ASSERT_TRUE(AllSent()) << "the client sends what waits once the server answers again";
    auto stored = AskServer(save);
    EXPECT_EQ(ServerBundle(stored).playerStats, manager()->playerStats->GetJson()) << "nothing lost";
    ExpectNoVersionMadeTwice(stored["version"]);
  }
  const uint64_t version = AskServer(save)["version"];

  // The device ends too while the server is away; what it accepted is on its disk.
  server->Kill();
  MergeTwoChicks(0.5f);
  ASSERT_FALSE(client().state().commits.empty());
  const int best = Stats().highscore;
  StopApp();
  std::string why;
  auto kept = online::DeviceState::Read(ReadFileAtMost(dataDir() + "/online.json", 1 << 24).bytes, why);
  ASSERT_TRUE(kept) << why;
  ASSERT_EQ(kept->commits.size(), 1u);
  StartServer();
  StartDevice();
  ASSERT_TRUE(SignedIn());
  ASSERT_TRUE(AllSent());
  auto stored = AskServer(save);
  // What waited made the next version, once; the game's saves since made the rest.
  ExpectNoVersionMadeTwice(stored["version"], version + 1);
  EXPECT_GE(PlayerStatsStorage::ParseJson(ServerBundle(stored).playerStats, false).value_or(PlayerStatsData{}).highscore,
            best);
  EXPECT_EQ(ServerBundle(stored).playerStats, manager()->playerStats->GetJson());
  auto board = AskServer("/v1/leaderboards/" + GooglePlayManager::LeaderboardId() + "/scores?top=1&around=0");
  EXPECT_EQ(board["player"]["score"], Stats().highscore) << "the best score went up too";
}

TEST_F(ThreadedOnlineGameTest, AServerThatNeverAnswersOrAnswersSlowlyNeverHoldsAFrame) {
  // Every frame is timed: none may take as long as one answer does.
  double longest = 0;
  auto timedRun = [&](const std::function<bool()>& pred, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!pred()) {
      if (std::chrono::steady_clock::now() > end) return false;
      const auto start = std::chrono::steady_clock::now();
      engine().Advance(1.f / 60.f);
      longest = std::max(longest, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return true;
  };
  {
    // Never: every request is held until the server stops.
    test::LoopbackServer silent;
    // One thread of its own: httplib's pool shares buffers between its
    // threads in ways ThreadSanitizer cannot see through (the library is not
    // instrumented), and one is all a server that never answers needs.
    silent.server.new_task_queue = [] { return new httplib::ThreadPool(1); };
    silent.server.Post(".*", [&](const httplib::Request&, httplib::Response&) { silent.Hold(); });
    silent.server.Get(".*", [&](const httplib::Request&, httplib::Response&) { silent.Hold(); });
    silent.Start();
    const uint16_t at = uint16_t(std::stoi(silent.Url("").substr(17)));
    StartApp({.startGame = false, .standIns = Settings(at, 3)});
    // The loading scene waits for the sign-in's answer, which never comes:
    // it fails at the request's limit, and the game plays on this device's saves.
    ASSERT_TRUE(timedRun([this] { return controller() != nullptr; }, 20));
    EXPECT_FALSE(manager()->googlePlayManager->IsSignedIn());
    EXPECT_LT(longest, 1.0) << "a frame waited for the network";
    ASSERT_TRUE(WaitUntilHolding());
    StopApp();

    // A device signed in before signs in from itself, and its start waits
    // for the server's list and open no longer than a short limit each (3 s,
    // well under the requests' 10 s), then plays on what it knows.
    StartFreshApp({.startGame = false});
    StopApp();
    online::DeviceState known;
    known.server = "http://127.0.0.1:" + std::to_string(at);
    known.deviceId = "device-known-0123456789";
    known.deviceSecret = "secret-known-0123456789abcdefghijklmnop";
    known.signedIn = true;
    std::ofstream(dataDir() + "/online.json") << known.Write();
    longest = 0;
    StartApp({.startGame = false, .standIns = Settings(at, 10)});
    ASSERT_TRUE(timedRun([this] { return controller() != nullptr; }, 9)) << "the start waited for the server";
    EXPECT_TRUE(manager()->googlePlayManager->IsSignedIn());
    EXPECT_LT(longest, 1.0) << "a frame waited for the network";
    ASSERT_TRUE(WaitUntilHolding());
    StopApp();
  }
  // Slowly: a server in front of the real one that holds every answer 0.4 s.
  StartServer();
  test::LoopbackServer slow;
  auto forward = [&](const httplib::Request& in, httplib::Response& out) {
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    httplib::Client c("127.0.0.1", port);
    httplib::Headers headers;
    if (in.has_header("Authorization")) headers.emplace("Authorization", in.get_header_value("Authorization"));
    httplib::Result r = in.method == "GET"    ? c.Get(in.path + (in.params.empty() ? "" : "?" + [&] {
                                                 std::string q;
                                                 for (auto& [k, v] : in.params) q += (q.empty() ? "" : "&") + k + "=" + v;
                                                 return q;
                                               }()), headers)
                        : in.method == "PUT"  ? c.Put(in.path, headers, in.body, "application/json")
                                              : c.Post(in.path, headers, in.body, "application/json");
    if (!r) {
      out.status = 502;
      return;
    }
    out.status = r->status;
    out.set_content(r->body, "application/json");
  };
  slow.server.new_task_queue = [] { return new httplib::ThreadPool(1); };
  slow.server.Get(".*", forward);
  slow.server.Put(".*", forward);
  slow.server.Post(".*", forward);
  slow.Start();
  const uint16_t at = uint16_t(std::stoi(slow.Url("").substr(17)));
  longest = 0;
  StartApp({.startGame = false, .standIns = Settings(at, 10)});
  ASSERT_TRUE(timedRun([this] { return controller() != nullptr; }, 20));
  ASSERT_TRUE(manager()->googlePlayManager->IsSignedIn());
  MergeTwoChicks();
  ASSERT_TRUE(timedRun([this] { return client().unsent() == 0 && client().inFlight() == 0; }, 20));
  EXPECT_LT(longest, 0.3) << "a frame waited for an answer";
  slow.Stop();
}

TEST_F(ThreadedOnlineGameTest, ADatabaseRestartedDuringPlayLosesNothing) {
  if (server::testing::PgCluster::SkipWanted()) GTEST_SKIP() << "WOBBLE_SKIP_POSTGRES is set";
  std::unique_ptr<server::testing::PgCluster> cluster;
  try {
    cluster = std::make_unique<server::testing::PgCluster>();
  } catch (const std::exception& e) {
    FAIL() << "no PostgreSQL: " << e.what();
  }
  StartServer(cluster->NewDatabase());
  StartDevice();
  ASSERT_TRUE(SignedIn());
  MergeTwoChicks();
  ASSERT_TRUE(AllSent());
  cluster->Stop();
  // The server answers 503 meanwhile: the client keeps what it accepted and backs off.
  MergeTwoChicks(-2.f);
  ASSERT_TRUE(RunUntil([this] { return client().inFlight() == 0 && !client().state().commits.empty(); }));
  Advance(3);
  EXPECT_FALSE(client().state().commits.empty());
  cluster->Start();
  ASSERT_TRUE(AllSent());
  const std::string save = "/v1/saves/" + GooglePlayManager::GOOGLE_DEFAULT_SAVED_GAME_NAME + "/data";
  auto stored = AskServer(save);
  EXPECT_EQ(ServerBundle(stored).playerStats, manager()->playerStats->GetJson());
  ExpectNoVersionMadeTwice(stored["version"]);
  EXPECT_EQ(server->Terminate(), 0);
}

// Two servers on one PostgreSQL serve one account at once: device A is the
// real game played by its bot through the first, device B this fixture
// through the second.
TEST_F(ThreadedOnlineGameTest, TwoServersOnOnePostgresServeOneAccountAtOnce) {
  if (server::testing::PgCluster::SkipWanted()) GTEST_SKIP() << "WOBBLE_SKIP_POSTGRES is set";
  std::string database;
  try {
    database = server::testing::PgCluster::Shared().NewDatabase();
  } catch (const std::exception& e) {
    FAIL() << "no PostgreSQL: " << e.what();
  }
  test::TempDir secondDir;
  ServerProcess second(database, secondDir.path(), kServerConfig);
  second.Start();
  StartServer(database);  // the first, at the test's port

  // B signs in through the second server and makes a code; A joins with it.
  StartDevice(second.port());
  ASSERT_TRUE(SignedIn());
  std::string code;
  client().MakeLinkCode([&](bool ok, online::LinkCode c, std::string) { code = ok ? c.code : "?"; });
  ASSERT_TRUE(RunUntil([&] { return !code.empty(); }));
  ASSERT_NE(code, "?");
  test::TempDir deviceA;
  online::DeviceState a;
  a.server = "http://127.0.0.1:" + std::to_string(port);
  a.deviceId = "device-a-0123456789abcdef";
  a.deviceSecret = "secret-a-0123456789abcdefghijklmnopqrstuv";
  {
    httplib::Client c("127.0.0.1", port);
    auto r = c.Post("/v1/link-codes/join",
                    nlohmann::json{{"code", code}, {"deviceId", a.deviceId}, {"deviceSecret", a.deviceSecret}}.dump(),
                    "application/json");
    ASSERT_TRUE(r && r->status == 200) << (r ? r->body : "no answer");
  }
  a.signedIn = true;
  std::ofstream(deviceA.path() + "/online.json") << a.Write();
  std::ofstream(deviceA.path() + "/settings.json") << Settings(port);

  // At once: A's bot plays through the first server while B merges through the second.
  std::thread devicePlays([&] {
    EXPECT_EQ(test::RunHeadlessGame(deviceA.path(), {"--bot", "--seconds", "40", "--seed", "5"}), 0);
  });
  for (int i = 0; i < 4; ++i) MergeTwoChicks(-2.f + float(i));
  devicePlays.join();
  ASSERT_TRUE(AllSent());
  const int bestB = Stats().highscore;
  const auto heardByB = client().versionsHeard();

  // A looks in again through the first server: what it kept goes up.
  SwitchDevice();
  data_ = std::make_unique<test::TempDir>();  // not the fixture's other folder: A's
  StopApp();
  std::filesystem::copy(deviceA.path(), data_->path(), std::filesystem::copy_options::recursive |
                                                            std::filesystem::copy_options::overwrite_existing);
  StartDevice(port);
  ASSERT_TRUE(SignedIn());
  ASSERT_TRUE(AllSent());
  const int bestA = Stats().highscore;
  EXPECT_FALSE(log_->Contains(log::Level::Error, "refuses")) << "no commit was refused";
  auto board = AskServer("/v1/leaderboards/" + GooglePlayManager::LeaderboardId() + "/scores?top=5&around=0");
  EXPECT_EQ(board["total"], 1) << "one account";
  EXPECT_EQ(board["player"]["score"], std::max(bestA, bestB));
  const uint64_t newest = AskServer("/v1/saves/" + GooglePlayManager::GOOGLE_DEFAULT_SAVED_GAME_NAME)["version"];
  EXPECT_GE(newest, heardByB.empty() ? 1 : *std::max_element(heardByB.begin(), heardByB.end()));
  EXPECT_EQ(second.Terminate(), 0);
}

}  // namespace

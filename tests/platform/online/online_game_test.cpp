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
  std::string Settings(uint16_t at, double timeout = 10) const {
    return R"({"ads": {"failLoad": true}, "online": {"serverUrl": "http://127.0.0.1:)" + std::to_string(at) +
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
  void ExpectNoVersionMadeTwice(uint64_t newest) {
    std::vector<uint64_t> heard = client().versionsHeard();
    std::sort(heard.begin(), heard.end());
    heard.erase(std::unique(heard.begin(), heard.end()), heard.end());
    ASSERT_FALSE(heard.empty());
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
  Advance(120);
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

}  // namespace

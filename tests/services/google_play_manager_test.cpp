// The games-services manager against the recording local client: the
// sign-in chain at start and each of its ends, cloud save requests, the
// score, achievements and the services' screens, the played time and the
// description of every commit. The manager is driven as its owner drives it
// (Init at start, SaveGame from the storages); the client answers on the
// engine's clock. The suite's name starts with "Threaded": the client works
// on a thread of its own, so CI runs it under ThreadSanitizer too.
#include "services/google_play_manager.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>

#include "persistence/cloud_sync_storage.h"
#include "persistence/game_field_storage.h"
#include "persistence/google_games_save_manager.h"
#include "persistence/json_helper_my.h"
#include "persistence/player_stats_storage.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/local/local_games_services.h"
#include "platform/local/services_panel.h"
#include "platform/log.h"
#include "platform/overlay.h"
#include "services/cloud_copy.h"
#include "support/stand_in_engine.h"
#include "support/temp_dir.h"

using namespace wz;
using games_services::PlayedTime;

namespace {

// The step of the waiting loops and the unit of the timing tolerances: an answer is heard on a
// frame, not at the exact moment it is due.
constexpr float kFrame = 1.f / 60;
// Must equal the latencySeconds written as text in Start, since the tests work out their waits and
// expected times from this constant.
constexpr float kLatency = 0.3f;  // a slow network, so steps can come between the answers
const std::string kSecret = "424242";

// Holds one device at a time. The cloud folder is kept apart from the device, so a second Start
// without a new folder acts as another device of the same account, with fresh local data and a
// clock of its own. Start leaves the chain idle until Init, which gives a test room to set local
// state first.
class ThreadedGooglePlayManagerTest : public ::testing::Test {
 protected:
  void TearDown() override { Stop(); }

  // A device: an engine on a fresh data folder whose client shares `cloud`.
  void Start(const std::string& gamesServices = "") {
    // The old manager works on the storages by reference, so it has to go before they are replaced
    // below.
    Stop();
    // The argument is a fragment of JSON members without braces, such as "signIn": "cancelled". It
    // is appended after cloudDir, with a comma only when it is not empty, so that the object stays
    // valid.
    game =
        std::make_unique<test::StandInEngine>(R"({"gamesServices": {"latencySeconds": 0.3, "cloudDir": ")" +
                                              cloud->path() + "\"" +
                                              (gamesServices.empty() ? "" : ", " + gamesServices) + "}}");
    stats = std::make_unique<PlayerStatsStorage>();
    field = std::make_unique<GameFieldStorage>();
    sync = std::make_unique<CloudSyncStorage>();
    stats->LoadPlayerStats(kSecret);
    field->InitStorage(kSecret);
    sync->Load(kSecret);
    manager = std::make_unique<GooglePlayManager>(*stats, *field, *sync);
    // Callbacks and log lines of an earlier device must not count towards this one.
    signIns.clear();
    log.Clear();
  }
  // The manager goes before the engine whose client it calls. Resetting an empty pointer does
  // nothing, so this may run before the first Start or twice in a row.
  void Stop() {
    manager.reset();
    game.reset();
  }
  void Init() {
    // The same callback also fires at the end of each later save request made while signed in, so
    // the list can grow past the chain's single entry.
    manager->Init([this] { signIns.push_back(Time::unscaledTime()); });
  }
  local::LocalGamesServices& client() { return game->standIns().gamesServices(); }
  // Matches only at the start of a recorded call, so a bare name counts it with whatever
  // arguments, and "Report" counts scores and achievements together.
  int Calls(const std::string& prefix) {
    int n = 0;
    for (const std::string& c : client().calls()) n += c.rfind(prefix, 0) == 0;
    return n;
  }
  // Another device committed this progress to the cloud.
  void SeedCloud(int score, std::vector<GameFieldData> animals) {
    // The best score is derived as twice the score: a seed of 120 gives the 240 that the tests
    // look for, next to 40 money.
    PlayerStatsData s;
    s.score = score;
    s.highscore = score * 2;
    s.money = 40;
    ASSERT_TRUE(test::CommitToCloud(cloud->path(), "Player", s, animals));
  }
  std::optional<PlayerStatsData> CloudStats() { return test::CloudStats(cloud->path()); }
  // A device on a cloud of its own, through its start-up chain.
  void StartThroughTheChain(const std::string& gamesServices) {
    // The running client still uses the old folder, so it is stopped before that folder is
    // replaced.
    Stop();
    cloud = std::make_unique<test::TempDir>();
    Start(gamesServices);
    Init();
    // A fatal assertion leaves only this helper. Callers wrap the call in ASSERT_NO_FATAL_FAILURE
    // so that the test stops as well.
    ASSERT_TRUE(UntilSignedInCallback());
  }
  // Runs frames until the chain has called back, at most `limit` seconds.
  bool UntilSignedInCallback(float limit = 5) {
    // Returns at once if a callback was already recorded, so it can wait for the chain but not for
    // a later save request.
    for (float t = 0; t < limit && signIns.empty(); t += kFrame) game->Frame();
    return !signIns.empty();
  }

  // Declared first so that it is destroyed last, after everything that may still use the folder.
  std::unique_ptr<test::TempDir> cloud = std::make_unique<test::TempDir>();
  std::unique_ptr<test::StandInEngine> game;
  std::unique_ptr<PlayerStatsStorage> stats;
  std::unique_ptr<GameFieldStorage> field;
  std::unique_ptr<CloudSyncStorage> sync;
  std::unique_ptr<GooglePlayManager> manager;
  std::vector<float> signIns;
  log::Capture log;
};

TEST_F(ThreadedGooglePlayManagerTest, EveryEndOfTheStartUpChainCallsBackOnce) {
  const std::vector<GameFieldData> twoAnimals = {{3, -1.f, -6.f, 0}, {4, 1.f, -6.f, 10}};
  struct Step {
    float at;  // seconds after Init
    std::function<void()> act;
  };
  struct Case {
    const char* what;
    const char* settings;
    bool seed;  // another device left a saved game
    std::vector<Step> steps;
    int answers;  // client answers before the callback
    bool signedIn;
    int reads, commits;
    int localScore;  // after the callback (7 is this device's own)
    int cloudScore;
  };
  // The sign-in is asked at 1 s, the listing at about 1.33 s, the open at
  // 1.66 s, the read at 2 s: the network goes between two of them.
  auto loseNetwork = [this] { client().settings().networkLoss = true; };
  // Used at 0.5 s, before the sign-in is even asked. The chain has to remember the request and
  // choose uploading over downloading.
  auto saveRequest = [this] { manager->SaveGame(); };
  // A loss of network hits the requests made after it, not the one already under way. At 1.15 s
  // the pending sign-in still succeeds and the listing fails, which makes two answers. At 1.82 s
  // the read is still asked and recorded, so reads is 1 although nothing is applied.
  const Case cases[] = {
      {"a refused sign-in", R"("signIn": "cancelled")", true, {}, 1, false, 0, 0, 7, 120},
      {"a failed sign-in", R"("signIn": "error")", true, {}, 1, false, 0, 0, 7, 120},
      {"no network", R"("networkLoss": true)", true, {}, 1, false, 0, 0, 7, 120},
      {"an account without a saved game: the local state goes up at once",
       "",
       false,
       {},
       4,
       true,
       0,
       1,
       7,
       7},
      {"a saved game and no save request: it comes down before the callback",
       "",
       true,
       {},
       4,
       true,
       1,
       0,
       120,
       120},
      {"a save request in the first second: the local state goes up instead",
       "",
       true,
       {{0.5f, saveRequest}},
       4,
       true,
       0,
       1,
       7,
       7},
      {"the listing fails", "", true, {{1.15f, loseNetwork}}, 2, true, 0, 0, 7, 120},
      {"the open fails", "", true, {{1.5f, loseNetwork}}, 3, true, 0, 0, 7, 120},
      {"the read fails: the local data stays", "", true, {{1.82f, loseNetwork}}, 4, true, 1, 0, 7, 120},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Stop();
    cloud = std::make_unique<test::TempDir>();
    // The copy has to be in the folder before the chain lists the saved games.
    if (c.seed) SeedCloud(120, twoAnimals);
    Start(c.settings);
    // Set after Start, which creates new storages, and before Init, so that a download would
    // visibly replace it.
    stats->data.score = 7;
    const float start = Time::unscaledTime();
    Init();
    for (const Step& step : c.steps) {
      while (Time::unscaledTime() - start < step.at) game->Frame();
      step.act();
    }
    ASSERT_TRUE(UntilSignedInCallback());
    // One second on real time, then the client's answers, each heard in
    // the frame after it is due.
    EXPECT_GE(signIns[0] - start, 1.f + kLatency * float(c.answers) - kFrame / 2);
    // Allows one frame of delay per answer and two to spare. With four answers the callback is due
    // at 1 + 4 * 0.3 = 2.2 s and may come up to six frames, 0.1 s, later.
    EXPECT_LE(signIns[0] - start, 1.f + kLatency * float(c.answers) + float(c.answers + 2) * kFrame);
    EXPECT_EQ(manager->IsSignedIn(), c.signedIn);
    EXPECT_EQ(Calls("ReadSavedGameData"), c.reads);
    EXPECT_EQ(Calls("CommitSavedGame"), c.commits);
    EXPECT_EQ(stats->data.score, c.localScore);
    // The seeded score on the device means that the copy came down, so the rest of it must have
    // arrived too. Otherwise not even part of it may have been applied.
    if (c.localScore == 120) {
      EXPECT_EQ(stats->data.highscore, 240);
      EXPECT_EQ(stats->data.money, 40);
      EXPECT_EQ(JsonHelperMy::ToJson(field->gameField), JsonHelperMy::ToJson(twoAnimals));
    } else {
      EXPECT_TRUE(field->gameField.empty()) << "the field stays as it was";
    }
    // Leaves time for a late answer to cause a second callback or a stray commit before the final
    // checks.
    game->Advance(3.f);
    EXPECT_EQ(signIns.size(), 1u) << "nothing else called back";
    auto inCloud = CloudStats();
    ASSERT_EQ(inCloud.has_value(), c.cloudScore >= 0);
    if (inCloud) {
      EXPECT_EQ(inCloud->score, c.cloudScore);
    }
  }
}

TEST_F(ThreadedGooglePlayManagerTest, TheStartUpChainAsksInOrderWithTheGamesName) {
  SeedCloud(120, {});
  Start();
  Init();
  ASSERT_TRUE(UntilSignedInCallback());
  // The whole record is compared, so an additional call, such as a commit after the download,
  // fails the test as surely as a wrong order.
  EXPECT_EQ(client().calls(),
            (std::vector<std::string>{"EnableDebugLogging(on)", "Activate()", "SignInSilently()",
                                      "FetchAllSavedGames()", "OpenSavedGame(default_save_jelly)",
                                      "ReadSavedGameData(default_save_jelly)"}));
  // The first flag comes from the listing. The second stays false because nothing asked for a save
  // before the chain ended.
  EXPECT_TRUE(manager->hasSavedGame);
  EXPECT_FALSE(manager->needSaveGame);
}

TEST_F(ThreadedGooglePlayManagerTest, AnySavedGameOfTheAccountCountsWhateverItsName) {
  local::CloudFolder folder(cloud->path());
  auto other = folder.Open("Player", "another_game");
  ASSERT_TRUE(other);
  // Written straight into the folder, under a name the game does not use and with bytes that are
  // no save of this game.
  ASSERT_TRUE(folder.Commit("Player", *other, {PlayedTime(1000), ""}, {'x'}));
  Start();
  Init();
  ASSERT_TRUE(UntilSignedInCallback());
  EXPECT_TRUE(manager->hasSavedGame);
  // The game's own saved game is made empty by the open, and reading it applies nothing.
  EXPECT_EQ(Calls("ReadSavedGameData(default_save_jelly)"), 1);
  // A listing that is not empty sends the chain down the download path, so the local state is not
  // uploaded at the start.
  EXPECT_EQ(Calls("CommitSavedGame"), 0);
}

TEST_F(ThreadedGooglePlayManagerTest, ThreeSaveRequestsInOneFrameOpenAndCommitThreeTimes) {
  for (bool refused : {false, true}) {
    SCOPED_TRACE(refused ? "the client refuses the opens" : "the client takes them");
    ASSERT_NO_FATAL_FAILURE(StartThroughTheChain(""));
    // The empty account already got one commit from the chain, so the commits are counted from
    // here.
    const int commitsBefore = Calls("CommitSavedGame");
    // The network goes only after the chain, so the manager still counts as signed in and it is
    // the opens that fail.
    if (refused) client().settings().networkLoss = true;
    stats->data.score = 31;
    manager->SaveGame();
    manager->SaveGame();
    manager->SaveGame();
    // Checked before any frame has run: the opens are asked inside SaveGame itself. One from the
    // chain and three here make 4.
    EXPECT_EQ(Calls("OpenSavedGame"), 4) << "no merging: one open each, besides the chain's";
    // A request needs two answers, the open and the commit, about 0.6 s in all; 0.9 s leaves a
    // margin.
    game->Advance(3 * kLatency);
    // One callback from the chain and three from the requests, in both passes: a refused open ends
    // its request with a callback too.
    EXPECT_EQ(signIns.size(), 4u) << "each request ends in one callback";
    EXPECT_EQ(Calls("CommitSavedGame") - commitsBefore, refused ? 0 : 3);
    if (!refused) {
      EXPECT_EQ(CloudStats()->score, 31);
    }
  }
}

TEST_F(ThreadedGooglePlayManagerTest, ARequestWhileNotSignedInIsDroppedButRemembered) {
  Start(R"("signIn": "cancelled")");
  Init();
  ASSERT_TRUE(UntilSignedInCallback());
  manager->SaveGame();
  game->Advance(1.f);
  // Only the flag records the request. Nothing is opened, and no callback is made beyond the one
  // that ended the chain.
  EXPECT_TRUE(manager->needSaveGame);
  EXPECT_EQ(Calls("OpenSavedGame"), 0);
  EXPECT_EQ(signIns.size(), 1u);
}

TEST_F(ThreadedGooglePlayManagerTest, AFailedSignInThenAnInteractiveOneNeverDownloadsAndTheNextSaveGoesUp) {
  SeedCloud(120, {{3, 0.f, -6.f, 0}});
  Start(R"("signIn": "error")");
  stats->data.score = 9;
  Init();
  ASSERT_TRUE(UntilSignedInCallback());
  ASSERT_FALSE(manager->IsSignedIn());
  // The setting makes the silent sign-in fail, not the interactive one that this call is allowed
  // to start.
  manager->ShowLeaderboards(true);
  game->Advance(kLatency + kFrame);
  EXPECT_TRUE(manager->IsSignedIn());
  ASSERT_NE(client().screenOnTop(), nullptr) << "the leaderboards screen follows the sign-in";
  client().screenOnTop()->Close();
  game->Advance(2 * kFrame);
  // An interactive sign-in does not resume the start-up chain. The cloud's 120 is therefore never
  // looked at and the local 9 stays.
  EXPECT_EQ(Calls("FetchAllSavedGames"), 0);
  EXPECT_EQ(Calls("ReadSavedGameData"), 0);
  EXPECT_EQ(stats->data.score, 9);
  manager->SaveGame();
  // Long enough for the open and then the commit, one latency each.
  game->Advance(2 * kLatency + kFrame);
  EXPECT_EQ(CloudStats()->score, 9) << "the local state was committed over the cloud copy";
  EXPECT_EQ(stats->data.score, 9);
}

TEST_F(ThreadedGooglePlayManagerTest, TheServicesScreensOpenWhenSignedInOrAfterAnAllowedSignIn) {
  struct Case {
    const char* what;
    const char* settings;
    bool achievements;
    bool needSignIn;
    int interactiveSignIns;
    bool shown;
  };
  // The settings decide how the silent sign-in of the chain ends; the interactive one succeeds
  // unless its own setting says otherwise.
  const Case cases[] = {
      {"signed in: the leaderboards at once", "", false, false, 0, true},
      {"signed in: the achievements at once", "", true, true, 0, true},
      {"not signed in, no sign-in allowed: nothing", R"("signIn": "cancelled")", false, false, 0, false},
      {"not signed in: a sign-in, then the leaderboards", R"("signIn": "cancelled")", false, true, 1, true},
      {"not signed in: a sign-in, then the achievements", R"("signIn": "error")", true, true, 1, true},
      {"the player refuses the sign-in: nothing", R"("signIn": "error", "interactiveSignIn": "cancelled")",
       false, true, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(StartThroughTheChain(c.settings));
    // Taken before the request, which may itself sign the player in.
    const bool signedInBefore = manager->IsSignedIn();
    if (c.achievements)
      manager->ShowAchievements(c.needSignIn);
    else
      manager->ShowLeaderboards(c.needSignIn);
    game->Advance(kLatency + kFrame);
    EXPECT_EQ(Calls("SignInInteractively"), c.interactiveSignIns);
    local::ServicesPanel* screen = client().screenOnTop();
    ASSERT_EQ(screen != nullptr, c.shown);
    if (screen) {
      EXPECT_EQ(screen->achievements(), c.achievements);
    }
    // For a player who was not signed in, a screen can only appear after a successful sign-in, so
    // the shown column also tells the expected state.
    EXPECT_EQ(manager->IsSignedIn(), signedInBefore || c.shown);
    EXPECT_EQ(Calls("FetchAllSavedGames"), signedInBefore ? 1 : 0)
        << "a sign-in here never lists saved games";
  }
}

TEST_F(ThreadedGooglePlayManagerTest, ScoresAndAchievementsGoOutOnlyWhileSignedInAndInRange) {
  struct Case {
    const char* what;
    const char* settings;
    std::function<void(GooglePlayManager&)> act;
    const char* reported;  // the client's record, or "" for none
    const char* warning;
  };
  // The first and last of the sixteen ids mark the valid range, 0 to 15; the table also tries the
  // index just outside each end.
  const std::string first = GooglePlayManager::ACHIEVS()[0], last = GooglePlayManager::ACHIEVS()[15];
  const std::string board = GooglePlayManager::LeaderboardId();
  const std::string reportFirst = "ReportProgress(" + first + ", 100)";
  const std::string reportLast = "ReportProgress(" + last + ", 100)";
  const std::string reportScore = "ReportScore(480, " + board + ")";
  // The rows keep pointers into the report strings above, so those strings must outlive the table.
  const Case cases[] = {
      {"index 0 signed in", "", [](GooglePlayManager& m) { m.Achiev(0); }, reportFirst.c_str(), ""},
      {"index 15 signed in", "", [](GooglePlayManager& m) { m.Achiev(15); }, reportLast.c_str(), ""},
      {"index 16", "", [](GooglePlayManager& m) { m.Achiev(16); }, "", "Achiev out of bounds. n=16 index=16"},
      {"index -1", "", [](GooglePlayManager& m) { m.Achiev(-1); }, "", "Achiev out of bounds. n=16 index=-1"},
      {"index 0 not signed in", R"("signIn": "cancelled")", [](GooglePlayManager& m) { m.Achiev(0); }, "",
       ""},
      {"a score signed in", "", [](GooglePlayManager& m) { m.SendHighscore(480); }, reportScore.c_str(), ""},
      {"a score not signed in", R"("signIn": "cancelled")",
       [](GooglePlayManager& m) { m.SendHighscore(480); }, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(StartThroughTheChain(c.settings));
    // Drops what the chain logged, so a warning found below comes from the action under test.
    log.Clear();
    c.act(*manager);
    game->Advance(kLatency + kFrame);
    // Counts both kinds of report, so a rejected index must not turn into some other report
    // either.
    EXPECT_EQ(Calls("Report"), *c.reported ? 1 : 0);
    if (*c.reported) {
      EXPECT_EQ(client().calls().back(), c.reported);
    }
    if (*c.warning) {
      EXPECT_TRUE(log.Contains(log::Level::Warning, c.warning));
    } else {
      EXPECT_FALSE(log.Contains("out of bounds"));
    }
  }
  // What was reported reached the cloud: the achievement unlocked, the score on the board.
  Start();
  // This device shares the folder of the last case, whose sign-in was cancelled, so what is found
  // below can only have been reported here.
  Init();
  ASSERT_TRUE(UntilSignedInCallback());
  manager->Achiev(0);
  manager->SendHighscore(480);
  game->Advance(kLatency + kFrame);
  EXPECT_EQ(client().cloud().Achievements("Player")->at(first), 100.0);
  EXPECT_EQ(client().cloud().Scores(board, "Player", 3, 0)->at(0).score, 480);
}

TEST_F(ThreadedGooglePlayManagerTest,
       TheIdsAreSixteenAchievementsAndALeaderboardOfEighteenCharactersNeverLogged) {
  // A set drops duplicates, so a size of 16 shows that no id is used twice.
  std::set<std::string> distinct;
  for (const std::string& id : GooglePlayManager::ACHIEVS()) {
    EXPECT_EQ(id.size(), 18u) << id;
    distinct.insert(id);
  }
  EXPECT_EQ(distinct.size(), 16u);
  EXPECT_EQ(GooglePlayManager::LeaderboardId().size(), 18u);
  EXPECT_EQ(distinct.count(GooglePlayManager::LeaderboardId()), 0u);

  Start();
  Init();
  ASSERT_TRUE(UntilSignedInCallback());
  // Makes each kind of request that involves an id, so that all of them get the chance to leak
  // into the log.
  for (int i = 0; i < 16; ++i) manager->Achiev(i);
  manager->SendHighscore(10);
  manager->LoadLeaderboard(3, 3, [](bool, auto) {});
  manager->ShowAchievements(false);
  game->Advance(kLatency + kFrame);
  // Without this check the search below would also pass on a log that holds no request lines at
  // all.
  ASSERT_TRUE(log.Contains("ReportScore(10)")) << "the debug log is on and names the requests";
  for (const auto& line : log.lines()) {
    EXPECT_EQ(line.text.find(GooglePlayManager::LeaderboardId()), std::string::npos) << line.text;
    for (const std::string& id : distinct) EXPECT_EQ(line.text.find(id), std::string::npos) << line.text;
  }
  // Neither does the services' own screen show them.
  ASSERT_NE(client().screenOnTop(), nullptr);
  for (const std::string& row : client().screenOnTop()->rows())
    for (const std::string& id : distinct) EXPECT_EQ(row.find(id), std::string::npos) << row;
}

TEST_F(ThreadedGooglePlayManagerTest, EachCommitRecordsThePlayedTimeOnceAndADescriptionOfWhen) {
  Start();
  Init();
  ASSERT_TRUE(UntilSignedInCallback());  // the empty account's first commit, made about 1.95 s in
  EXPECT_EQ(test::ReadCloudCopy(cloud->path())->game.playedTime, PlayedTime(1000))
      << "the whole seconds since the start, the fraction cut off";
  EXPECT_EQ(test::ReadCloudCopy(cloud->path())->game.description.rfind("Saved at ", 0), 0u);
  EXPECT_GT(test::ReadCloudCopy(cloud->path())->game.description.size(), std::string("Saved at ").size());
  // These are moments on the engine's clock, not durations. The last request is made at 30.5 s and
  // committed about 0.3 s later, so it still counts as 30 whole seconds.
  for (float t : {5.f, 10.f, 30.5f}) {
    game->Advance(t - Time::unscaledTime());
    manager->SaveGame();
  }
  // The four commits fall in seconds 1, 5, 10 and 30. To end at 30 each may add only what is new
  // since the one before: 1 + 4 + 5 + 20.
  game->Advance(1.f);
  // Every second of the run counts once: 30, not 1 + 5 + 10 + 30.
  EXPECT_EQ(test::ReadCloudCopy(cloud->path())->game.playedTime, PlayedTime(30'000));

  // Another device takes the copy and plays on: its seconds add to the total.
  Start();
  Init();
  ASSERT_TRUE(UntilSignedInCallback());
  EXPECT_EQ(Calls("ReadSavedGameData"), 1);
  // The new engine's clock started again at zero. The commit comes at about 20.3 s, so 20 whole
  // seconds are added to the 30 read from the cloud.
  game->Advance(20.f - Time::unscaledTime());
  manager->SaveGame();
  game->Advance(1.f);
  EXPECT_EQ(test::ReadCloudCopy(cloud->path())->game.playedTime, PlayedTime(50'000));
}

TEST_F(ThreadedGooglePlayManagerTest, OverlappingCommitsOfOneDeviceNeverGoBackInPlayedTime) {
  Start();
  Init();
  ASSERT_TRUE(UntilSignedInCallback());
  // The two overlapping commits fall at about 6.3 s and 6.6 s. Both are in the same whole second,
  // so whole seconds alone could not put the later one ahead.
  game->Advance(6.f - Time::unscaledTime());
  // The first request opens; the second opens before the first has committed,
  // so both commits build on the same version and the cloud keeps the one
  // played longest: it must be the later, which carries the newer state.
  stats->data.score = 1;
  manager->SaveGame();
  // Stops two frames short of the first open's answer, so the second open still sees the version
  // from before the first commit.
  game->Advance(kLatency - 2 * kFrame);
  manager->SaveGame();
  game->Advance(4 * kFrame);  // the first commit is made now, the second one later
  // The chain's own commit and the first request's. The second request is still waiting for its
  // open.
  ASSERT_EQ(Calls("CommitSavedGame"), 2);
  // Changed between the two commits. The second must carry this value although it was requested
  // earlier, so the state is read when the commit is made.
  stats->data.score = 2;
  game->Advance(1.f);
  ASSERT_EQ(Calls("CommitSavedGame"), 3);
  // Two commits on one base version leave two heads side by side. Reading then picks the one with
  // more played time, which has to be the one with score 2.
  EXPECT_EQ(client().cloud().HeadCount("Player", GooglePlayManager::GOOGLE_DEFAULT_SAVED_GAME_NAME), 2u);
  EXPECT_EQ(CloudStats()->score, 2);
}

TEST_F(ThreadedGooglePlayManagerTest, ABestScoreAboveTheCloudCopysReachesTheBoardAtStart) {
  struct Case {
    const char* what;
    int localBest;
    bool ownCopy;  // the copy is one this device sent, and its saves moved on since
    int bestAfter;
    bool reported;
  };
  // The copy's best is 240.
  const Case cases[] = {
      {"another device's copy with a lower best: this device's stays and is reported", 500, false, 500, true},
      {"another device's copy with a higher best: it is taken", 100, false, 240, false},
      {"another device's copy with the same best: the board has it", 240, false, 240, false},
      {"this device's older copy, a best made since", 500, true, 500, true},
      {"this device's older copy, the same best", 240, true, 240, false},
  };
  const std::string board = GooglePlayManager::LeaderboardId();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Stop();
    cloud = std::make_unique<test::TempDir>();
    // Gives the copy a score of 120 and a best of 240, the value that the local bests are compared
    // with.
    SeedCloud(120, {});
    Start();
    stats->data.highscore = c.localBest;
    stats->data.score = 7;
    // Recording the cloud's present bundle as sent makes the copy count as this device's own older
    // state, so the chain uploads. Without the record it counts as another device's and is taken,
    // apart from a lower best score.
    if (c.ownCopy)
      sync->RecordSent(GoogleGamesSaveManager::WriteSaveGameData(test::ReadCloudCopy(cloud->path())->bundle));
    Init();
    ASSERT_TRUE(UntilSignedInCallback());
    // The chain's callback does not wait for the score report, so its answer gets one more latency
    // to reach the board.
    game->Advance(kLatency + kFrame);
    EXPECT_EQ(stats->data.highscore, c.bestAfter);
    EXPECT_EQ(stats->data.score, c.ownCopy ? 7 : 120) << "the copy came down, or this device's saves went up";
    EXPECT_EQ(Calls("ReportScore(" + std::to_string(c.localBest) + ", " + board + ")"), c.reported ? 1 : 0);
    // Together with the exact match above, this rules out a report with any other score, such as
    // the copy's 240.
    EXPECT_EQ(Calls("ReportScore"), c.reported ? 1 : 0);
    auto scores = client().cloud().Scores(board, "Player", 1, 0);
    // An unreadable or empty board counts as 0, which is what the cases without a report expect.
    EXPECT_EQ(scores && !scores->empty() ? scores->front().score : 0, c.reported ? c.localBest : 0);
  }
}

}  // namespace

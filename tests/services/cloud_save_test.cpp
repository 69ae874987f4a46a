// Two machines, one cloud: a player's progress follows them from one data
// folder to another through the cloud saved game. Device A is the real game
// played by its bot in a folder of its own; device B is the headless game of
// the fixture, driven through its input. The suite's name starts with
// "Threaded": the games services work on a thread of their own, so CI runs
// it under ThreadSanitizer too.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include <nlohmann/json.hpp>

#include "core/audio_manager.h"
#include "core/lite_localization.h"
#include "gameplay/dashed_line.h"
#include "gameplay/field.h"
#include "gameplay/jelly.h"
#include "persistence/game_field_storage.h"
#include "persistence/inventory_storage.h"
#include "persistence/json_helper_my.h"
#include "persistence/player_stats_storage.h"
#include "platform/file_store.h"
#include "platform/json.h"
#include "platform/local/local_games_services.h"
#include "platform/local/services_panel.h"
#include "platform/local/stand_ins.h"
#include "platform/overlay.h"
#include "platform/ui.h"
#include "services/cloud_copy.h"
#include "services/google_play_manager.h"
#include "services/leaderboard_window.h"
#include "services/player_highscore_ui.h"
#include "support/game_fixture.h"
#include "support/headless_game_process.h"

using namespace wz;

namespace {

class ThreadedCloudSaveTest : public test::GameFixture {
 protected:
  // This device (the fixture's data folder) plays on the shared cloud.
  void UseCloud(const std::string& gamesServices = "") { WriteStandInSettings(SettingsText(gamesServices)); }
  std::string SettingsText(const std::string& gamesServices) const {
    return R"({"gamesServices": {"cloudDir": ")" + cloud.path() + "\"" +
           (gamesServices.empty() ? "" : ", " + gamesServices) + "}}";
  }
  local::LocalGamesServices& client() { return local::Current().gamesServices(); }
  int Calls(const std::string& prefix) {
    int n = 0;
    for (const std::string& c : client().calls()) n += c.find(prefix) == 0;
    return n;
  }
  // Device A: its own volumes, then `seconds` of play by the bot, then a
  // short start without it, as a player who looks in again.
  void PlayOnDeviceA(int seconds) {
    std::ofstream(deviceA.path() + "/settings.json") << SettingsText("");
    PlayerStatsData volumes;
    volumes.musicVolume = 0.8f;
    volumes.soundVolume = 0.1f;
    Store(deviceA.path(), PlayerStatsStorage::FILE_NAME, wz::json::Write(volumes));
    ASSERT_EQ(
        test::RunHeadlessGame(deviceA.path(), {"--bot", "--seconds", std::to_string(seconds), "--seed", "5"}),
        0);
    LookInOnDeviceA();
  }
  void LookInOnDeviceA() { ASSERT_EQ(test::RunHeadlessGame(deviceA.path(), {"--seconds", "4"}), 0); }
  static void Store(const std::string& dir, const std::string& name, const std::string& json) {
    FileStore file(name);
    file.Add("json", json);
    ASSERT_TRUE(file.SaveTo(FileStore::PathIn(dir, name), test::Password()));
  }
  static std::string Stored(const std::string& dir, const std::string& name) {
    FileStore file(name);
    EXPECT_TRUE(file.LoadFrom(FileStore::PathIn(dir, name), test::Password())) << name;
    return file.GetText("json");
  }
  test::CloudCopy Cloud() {
    auto copy = test::ReadCloudCopy(cloud.path());
    EXPECT_TRUE(copy && copy->readable);
    return copy.value_or(test::CloudCopy{});
  }
  static PlayerStatsData StatsOf(const std::string& json) {
    return PlayerStatsStorage::ParseJson(json, false).value_or(PlayerStatsData{});
  }
  size_t AnimalsInTheField() {
    return controller()->animalStartPos->GetComponentsInChildren<Jelly>(false).size();
  }
  // One drop once the game saves again after its restore, and the spawn after it.
  void PlayOneDrop(float x) {
    ASSERT_TRUE(WaitUntilHolding());
    ASSERT_TRUE(AdvanceUntil([this] { return controller()->canSaveGameField; }, 3));
    DropAt(x);
    ASSERT_TRUE(WaitUntilHolding());
    Advance(1.f);
  }
  // Two chicks that meet and merge: points, coins and saves with the cloud flag.
  void MergeTwoChicks() {
    Jelly* a = PlaceFree(0, {2.f, -7.f});
    PlaceFree(0, {2.1f, -5.8f});
    ASSERT_TRUE(AdvanceUntil([&] { return a->collided; }, 3));
    Advance(1.5f);
  }

  // Drops the held animal and keeps the start line occupied until the game
  // ends; the leaderboard window opens half a second later.
  void EndTheGame() {
    ASSERT_TRUE(WaitUntilHolding());
    PressDropKey();
    controller()->dashedLine->triggerStayCount = 3;
    ASSERT_TRUE(AdvanceUntil([this] { return controller()->IsGameOver(); }, 6));
    ASSERT_TRUE(AdvanceUntil([this] { return controller()->leaderboardWindow->isOpen(); }, 1));
  }
  static nlohmann::json ReadJsonFile(const std::string& path) {
    std::ifstream in(path);
    return nlohmann::json::parse(in, nullptr, false);
  }
  static void WriteJsonFile(const std::string& path, const nlohmann::json& j) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << j.dump();
  }

  test::TempDir cloud, deviceA;
};

TEST_F(ThreadedCloudSaveTest, ADeviceStartedFreshPlaysOnFromTheOtherDevicesStatisticsAndField) {
  PlayOnDeviceA(30);
  const test::CloudCopy fromA = Cloud();
  const PlayerStatsData a = StatsOf(fromA.bundle.playerStats);
  const auto fieldA = GameFieldStorage::ParseJsonList(fromA.bundle.gamefield, false);
  ASSERT_GT(a.score, 0) << "the bot's game scored and was still running";
  ASSERT_FALSE(fieldA.empty());
  EXPECT_EQ(fromA.bundle.playerStats, Stored(deviceA.path(), PlayerStatsStorage::FILE_NAME))
      << "A's cloud copy was committed as it saved";
  EXPECT_EQ(fromA.bundle.gamefield, Stored(deviceA.path(), GameFieldStorage::FILE_NAME));
  ASSERT_NE(Stored(deviceA.path(), InventoryStorage::FILE_NAME), R"({"Items":[]})") << "A's collection grew";

  UseCloud();
  StartApp();
  EXPECT_EQ(Calls("ReadSavedGameData"), 1) << "B took the cloud copy before its game opened";
  EXPECT_EQ(manager()->playerStats->GetJson(), fromA.bundle.playerStats);
  EXPECT_NE(controller()->scoreLabel->text.find(std::to_string(a.score)), std::string::npos);
  EXPECT_TRUE(manager()->inventoryStorage->inventory.empty()) << "the collection never travels";
  ASSERT_NE(manager()->audioManager, nullptr);
  EXPECT_EQ(manager()->playerStats->data.musicVolume, 0.8f);
  EXPECT_EQ(manager()->audioManager->musicVolume, 0.25f) << "A's volumes apply from B's next start";
  EXPECT_EQ(manager()->audioManager->soundVolume, 0.5f);

  ASSERT_TRUE(WaitUntilHolding());
  EXPECT_EQ(controller()->field->animalsLoadedToField.size(), fieldA.size()) << "A's field is restored on B";

  // B plays on: its drop counter and its commits follow A's.
  PlayOneDrop(-2.f);
  const test::CloudCopy fromB = Cloud();
  const PlayerStatsData b = StatsOf(fromB.bundle.playerStats);
  EXPECT_GT(b.step, a.step);
  EXPECT_GE(b.highscore, a.highscore);
  EXPECT_GE(b.money, a.money);
  EXPECT_GT(fromB.game.playedTime, fromA.game.playedTime);

  StartApp();  // B again
  EXPECT_EQ(manager()->audioManager->musicVolume, 0.8f);
  EXPECT_EQ(manager()->audioManager->soundVolume, 0.1f);
}

TEST_F(ThreadedCloudSaveTest, ASaveRequestInTheFirstSecondUploadsThisDevicesStateForTheOtherToTake) {
  PlayOnDeviceA(20);
  const std::vector<GameFieldData> fieldB = {{2, -1.f, -7.f, 0}, {5, 1.5f, -7.f, 0}};
  WriteSavedGame(fieldB, 3, 1, 77);
  UseCloud();
  StartApp({.startGame = false});
  Advance(0.5f);
  // Nothing in the loading scene saves by itself; a purchase that the host
  // hands over at start would save the statistics with the cloud flag.
  manager()->playerStats->SavePlayerStats(true);
  ASSERT_TRUE(AdvanceUntil([this] { return controller() != nullptr; }, 5));
  EXPECT_EQ(Calls("ReadSavedGameData"), 0);
  EXPECT_EQ(manager()->playerStats->data.score, 77);
  ASSERT_TRUE(WaitUntilHolding());
  EXPECT_EQ(controller()->field->animalsLoadedToField.size(), 2u);
  EXPECT_EQ(Cloud().bundle.gamefield, JsonHelperMy::ToJson(fieldB));
  EXPECT_EQ(StatsOf(Cloud().bundle.playerStats).score, 77);
  StopApp();

  // The other order: A takes what B left, though A's own copy was there
  // before, and its bot plays on from it.
  ASSERT_EQ(test::RunHeadlessGame(deviceA.path(), {"--bot", "--seconds", "8", "--seed", "6"}), 0);
  const PlayerStatsData a = StatsOf(Stored(deviceA.path(), PlayerStatsStorage::FILE_NAME));
  EXPECT_GE(a.score, 77);
  EXPECT_GT(a.step, 3);
}

TEST_F(ThreadedCloudSaveTest, WithoutTheCloudTheGameStartsOnItsOwnSaves) {
  PlayerStatsData inCloud;
  inCloud.score = 120;
  inCloud.highscore = 300;
  struct Case {
    const char* what;
    const char* settings;
    bool signedIn;
    int lists, reads, commits;
    const char* account;  // whose copy holds this device's state afterwards ("": none)
  };
  const Case cases[] = {
      {"the player refuses the sign-in", R"("signIn": "cancelled")", false, 0, 0, 0, ""},
      {"no network", R"("networkLoss": true)", false, 0, 0, 0, ""},
      {"an account without a saved game takes this device's state at once", R"("account": "Newcomer")", true,
       1, 0, 1, "Newcomer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StopApp();
    data_ = std::make_unique<test::TempDir>();
    ASSERT_TRUE(test::CommitToCloud(cloud.path(), "Player", inCloud, {{3, 0.f, -6.f, 0}}));
    WriteSavedGame({{1, 0.f, -7.f, 0}}, 2, 0, 9);
    UseCloud(c.settings);
    StartApp();
    EXPECT_EQ(manager()->googlePlayManager->IsSignedIn(), c.signedIn);
    EXPECT_EQ(Calls("FetchAllSavedGames"), c.lists);
    EXPECT_EQ(Calls("ReadSavedGameData"), c.reads);
    EXPECT_EQ(Calls("CommitSavedGame"), c.commits);
    EXPECT_EQ(manager()->playerStats->data.score, 9);
    ASSERT_TRUE(WaitUntilHolding());
    EXPECT_EQ(controller()->field->animalsLoadedToField.size(), 1u);
    EXPECT_EQ(test::CloudStats(cloud.path())->score, 120) << "the other account's copy is untouched";
    if (*c.account) {
      EXPECT_EQ(test::CloudStats(cloud.path(), c.account)->score, 9);
    }
  }
}

TEST_F(ThreadedCloudSaveTest, LosingTheNetworkMidGameKeepsTheGameGoingAndItsSaves) {
  UseCloud();
  StartApp();
  MergeTwoChicks();
  const int before = manager()->playerStats->data.score;
  ASSERT_GT(before, 0);
  EXPECT_EQ(test::CloudStats(cloud.path())->score, before);

  client().settings().networkLoss = true;
  MergeTwoChicks();
  const int offline = manager()->playerStats->data.score;
  ASSERT_GT(offline, before);
  EXPECT_EQ(StatsOf(*StoredJson(PlayerStatsStorage::FILE_NAME)).score, offline) << "saved on the device";
  EXPECT_EQ(test::CloudStats(cloud.path())->score, before) << "the cloud keeps its last copy";
  ASSERT_TRUE(WaitUntilHolding());
  DropAt(-3.f);
  ASSERT_TRUE(WaitUntilHolding()) << "the game goes on";

  client().settings().networkLoss = false;
  DropAt(3.f);
  ASSERT_TRUE(WaitUntilHolding());
  Advance(1.f);
  EXPECT_EQ(test::CloudStats(cloud.path())->score, offline) << "the next save commits again";

  // Offline again, and the app ends before the network is back: at the next
  // start the cloud copy is this device's own and older than its saves, so
  // the saves go up instead of the copy coming down over them.
  client().settings().networkLoss = true;
  MergeTwoChicks();
  const int last = manager()->playerStats->data.score;
  ASSERT_GT(last, offline);
  StopApp();
  StartApp();
  EXPECT_EQ(Calls("ReadSavedGameData"), 1);
  EXPECT_TRUE(log_->Contains("the saves of this device are newer than its cloud copy"));
  EXPECT_EQ(manager()->playerStats->data.score, last);
  EXPECT_EQ(test::CloudStats(cloud.path())->score, last);
}

TEST_F(ThreadedCloudSaveTest, AFailedSignInAtStartThenTheLeaderboardButtonsSignInNeverDownloads) {
  PlayerStatsData inCloud;
  inCloud.score = 120;
  ASSERT_TRUE(test::CommitToCloud(cloud.path(), "Player", inCloud, {{3, 0.f, -6.f, 0}}));
  WriteSavedGame({{1, 0.f, -7.f, 0}}, 2, 0, 9);
  UseCloud(R"("signIn": "error")");
  StartApp();
  ASSERT_FALSE(manager()->googlePlayManager->IsSignedIn());
  TapAt(controller()->btLeaderboard->object()->GetComponent<Rect>()->ScreenRect().Center());
  ASSERT_TRUE(AdvanceUntil([this] { return client().screenOnTop() != nullptr; }, 2))
      << "the HUD's button asks for a sign-in and shows the leaderboards";
  EXPECT_TRUE(manager()->googlePlayManager->IsSignedIn());
  EXPECT_TRUE(Overlay::HoldsApp());
  TapAt({20, 20});  // the services' screen closes at a tap
  Advance(0.1f);
  EXPECT_FALSE(Overlay::HoldsApp());
  EXPECT_EQ(Calls("ReadSavedGameData"), 0);
  EXPECT_EQ(manager()->playerStats->data.score, 9);

  PlayOneDrop(-2.f);
  EXPECT_EQ(test::CloudStats(cloud.path())->score, 9) << "the local state went up over the cloud copy";
  EXPECT_EQ(manager()->playerStats->data.score, 9);
}

TEST_F(ThreadedCloudSaveTest, ACloudFileThatCannotBeUsedIsLeftOutWithOneLineAndEveryRequestIsAnswered) {
  namespace fs = std::filesystem;
  using nlohmann::json;
  const std::string game = "/players/Player/saves/" + GooglePlayManager::GOOGLE_DEFAULT_SAVED_GAME_NAME;
  const std::string board = "/leaderboards/" + GooglePlayManager::LeaderboardId() + ".json";
  // Another device's version built on the copy (v2), played longer: it would
  // be the one opened if it could be used.
  auto laterVersion = [game](const std::string& cloudDir) {
    json v = ReadJsonFile(cloudDir + game + "/v2.json");
    v["parents"] = {2};
    v["playedTimeMs"] = 3'600'000;
    return v;
  };
  struct Case {
    const char* what;
    // Damages the shared folder; gives the cloud folder this device uses.
    std::function<std::string(const std::string& cloudDir)> damage;
    const char* line;               // said once, however many requests meet it
    int scoreAtStart;               // 120: the cloud copy came down; 9: this device's own saves
    bool cloudSaves;                // the commits of the game reach the copy
    const char* otherOnBoard = "";  // a player the window shows beside this one
    const char* keptLink = "";      // stays as it was, never written over
  };
  const Case cases[] = {
      {"a version whose name is a number",
       [&](const std::string& dir) {
         json v = laterVersion(dir);
         v["name"] = 5;
         WriteJsonFile(dir + game + "/v3.json", v);
         return dir;
       },
       "v3.json is damaged and left out", 120, true},
      {"a version number too large to hold",
       [&](const std::string& dir) {
         WriteJsonFile(dir + game + "/v99999999999999999999999.json", laterVersion(dir));
         return dir;
       },
       "v99999999999999999999999.json is not a version number", 120, true},
      {"a version that names a saved game outside its folder",
       [&](const std::string& dir) {
         json v = laterVersion(dir);
         v["name"] = "../../elsewhere";
         WriteJsonFile(dir + game + "/v3.json", v);
         return dir;
       },
       "v3.json is damaged and left out: it names another saved game", 120, true},
      // As root a file's mode does not stop a read; a link to itself does.
      {"a version that cannot be read",
       [&](const std::string& dir) {
         fs::create_symlink("v3.json", dir + game + "/v3.json");
         return dir;
       },
       "v3.json cannot be read", 120, true, "", "/v3.json"},
      {"a leaderboard entry that is not an object",
       [&](const std::string& dir) {
         WriteJsonFile(dir + board,
                       {{"id", GooglePlayManager::LeaderboardId()},
                        {"entries", {5, {{"player", "Bob"}, {"score", 500}, {"photoUrl", ""}}}}});
         return dir;
       },
       "has damaged entries", 120, true, "Bob"},
      {"a cloud folder that cannot be used",
       [](const std::string& dir) {
         std::ofstream(dir + "/a file") << "not a folder";
         return dir + "/a file/cloud";
       },
       "cannot be used", 9, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StopApp();
    data_ = std::make_unique<test::TempDir>();
    test::TempDir shared;
    PlayerStatsData inCloud;
    inCloud.score = inCloud.highscore = 120;
    ASSERT_TRUE(test::CommitToCloud(shared.path(), "Player", inCloud, {{3, 0.f, -6.f, 0}}));
    ASSERT_TRUE(fs::exists(shared.path() + game + "/v2.json"));
    WriteSavedGame({{1, 0.f, -7.f, 0}}, 2, 0, 9);
    const std::string used = c.damage(shared.path());
    WriteStandInSettings(R"({"gamesServices": {"cloudDir": ")" + used + "\"}}");
    log_->Clear();
    StartApp();
    if (!controller()) continue;  // the game never left its loading screen: said by StartApp
    EXPECT_EQ(manager()->playerStats->data.score, c.scoreAtStart);
    MergeTwoChicks();  // a new best score, and saves with the cloud flag
    const int best = manager()->playerStats->data.highscore;
    EXPECT_GT(best, c.scoreAtStart);
    EndTheGame();
    LeaderboardWindow* window = controller()->leaderboardWindow;
    EXPECT_TRUE(AdvanceUntil([&] { return window->lastRequest; }, 1)) << "the board answered";
    EXPECT_NE(window->message(), LiteLocalization::Loading());
    EXPECT_EQ(log_->Count(c.line), 1u);
    if (c.cloudSaves) {
      EXPECT_EQ(test::CloudStats(shared.path()).value_or(PlayerStatsData{}).highscore, best)
          << "saving went on";
      std::vector<std::string> names;
      for (auto& row : window->players) names.push_back(row->data.playerName);
      EXPECT_NE(std::find(names.begin(), names.end(), "Player"), names.end())
          << "the best score was reported";
      if (*c.otherOnBoard) {
        EXPECT_NE(std::find(names.begin(), names.end(), c.otherOnBoard), names.end());
      }
    }
    if (*c.keptLink) {
      EXPECT_TRUE(fs::is_symlink(shared.path() + game + c.keptLink));
    }
  }
}

TEST_F(ThreadedCloudSaveTest, ABestScoreMadeOfflineOutlivesTheCopyOfTheDeviceThatSyncedFirst) {
  // Both devices went on from one copy (best 300) without the network: A's
  // best became 546, B's 584. A is back online first, then B.
  PlayerStatsData common;
  common.highscore = 300;
  common.score = 12;
  common.money = 20;
  ASSERT_TRUE(test::CommitToCloud(cloud.path(), "Player", common, {{2, 0.f, -7.f, 0}}));
  auto boardsBest = [this] {
    auto scores =
        local::CloudFolder(cloud.path()).Scores(GooglePlayManager::LeaderboardId(), "Player", 10, 0);
    for (const auto& e : scores.value_or(std::vector<games_services::ScoreEntry>{}))
      if (e.isThisPlayer) return e.score;
    return int64_t(-1);
  };
  PlayerStatsData a;
  a.highscore = 546;
  a.money = 70;
  std::ofstream(deviceA.path() + "/settings.json") << SettingsText("");
  Store(deviceA.path(), PlayerStatsStorage::FILE_NAME, wz::json::Write(a));
  // A plays a few drops: its game saves, with the cloud flag.
  ASSERT_EQ(test::RunHeadlessGame(deviceA.path(), {"--bot", "--seconds", "8", "--seed", "6"}), 0);
  EXPECT_EQ(StatsOf(Stored(deviceA.path(), PlayerStatsStorage::FILE_NAME)).highscore, 546);
  const PlayerStatsData fromA = test::CloudStats(cloud.path()).value_or(PlayerStatsData{});
  EXPECT_EQ(fromA.highscore, 546) << "A's commit carries its best";
  EXPECT_EQ(boardsBest(), 546) << "A's best, made offline, reached the board";

  PlayerStatsData b;
  b.highscore = 584;
  b.score = 31;
  b.money = 50;
  WriteStored(PlayerStatsStorage::FILE_NAME, wz::json::Write(b));
  UseCloud();
  StartApp();
  ASSERT_EQ(Calls("ReadSavedGameData"), 1);
  const PlayerStatsData& now = manager()->playerStats->data;
  EXPECT_EQ(now.highscore, 584) << "B's best stays";
  ASSERT_NE(fromA.money, b.money);
  EXPECT_EQ(now.money, fromA.money) << "the rest comes from the copy";
  EXPECT_EQ(now.score, fromA.score);
  EXPECT_NE(controller()->highscoreLabel->text.find("584"), std::string::npos);
  ASSERT_TRUE(AdvanceUntil([&] { return boardsBest() == 584; }, 1)) << "the board and B's best agree";
  PlayOneDrop(-2.f);
  EXPECT_EQ(test::CloudStats(cloud.path()).value_or(PlayerStatsData{}).highscore, 584)
      << "and so does the copy once B saves";
}

}  // namespace

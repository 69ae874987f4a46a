/*
 * Checks how the player's record is loaded, changed and saved, and what it reports to the outside.
 * Link connects a storage's three callbacks to counters in the fixture, and tests without it look
 * at the record alone. Loading replaces what is in memory, with defaults if nothing readable is
 * stored. Later changes reach the file only through a save, so several tests compare the record
 * with the stored text.
 */
#include "persistence/player_stats_storage.h"

#include <cstdio>
#include <filesystem>

#include "persistence/storage_fixture.h"

namespace {

// The callbacks capture the fixture, which outlives the storages that the tests create locally.
class PlayerStatsTest : public StorageTest {
 protected:
  int highscoreEvents = 0;
  int cloudRequests = 0;
  std::vector<int> sentHighscores;
  // A storage whose reports outward are counted here.
  void Link(PlayerStatsStorage& s) {
    s.onHighscoreChanged = [this] { ++highscoreEvents; };
    s.requestCloudSave = [this] { ++cloudRequests; };
    s.sendHighscore = [this](int v) { sentHighscores.push_back(v); };
  }
};

// Link comes before the load because the load itself announces the best score, even when no file
// exists.
TEST_F(PlayerStatsTest, FirstStartHasTheDefaultRecordAndStillAnnouncesIt) {
  PlayerStatsStorage s;
  Link(s);
  s.LoadPlayerStats(secret);
  EXPECT_EQ(highscoreEvents, 1);
  EXPECT_EQ(s.GetJson(),
            R"({"highscore":0,"score":0,"musicVolume":0.25,"soundVolume":0.5,"animalDropID":0,"step":0,)"
            R"("showAnimalInfoWindow":0,"wasPrompt":0,"money":0})");
  s.SavePlayerStats(false);
  EXPECT_EQ(Stored(PlayerStatsStorage::FILE_NAME), s.GetJson());
}

TEST_F(PlayerStatsTest, UnreadableStoredRecordsGiveTheDefaults) {
  struct Case {
    const char* what;
    std::function<void()> prepare;
    bool logsParseError;
  } cases[] = {
      {"missing file", [] {}, false},
      {"wrong password", [this] {
         // The file is whole but locked with a password the load does not use, so it counts as
         // unreadable.
         wz::FileStore f(PlayerStatsStorage::FILE_NAME);
         f.Add("json", R"({"money":50})");
         f.Save("another password");
       }, false},
      {"damaged file", [this] {
         Store(PlayerStatsStorage::FILE_NAME, R"({"money":50})");
         std::string path = wz::FileStore(PlayerStatsStorage::FILE_NAME).path();
         std::FILE* fp = std::fopen(path.c_str(), "r+b");
         // One bit flipped: writing a fixed byte would leave the file whole
         // whenever its random salt or nonce already held that byte there.
         std::fseek(fp, 40, SEEK_SET);
         const int byte = std::fgetc(fp);
         // Reading moved the position on to 41, so it goes back to 40 to change the same byte. C
         // also requires a repositioning between a read and a write on one stream.
         std::fseek(fp, 40, SEEK_SET);
         std::fputc(byte ^ 0x01, fp);
         std::fclose(fp);
       }, false},
      {"not JSON", [this] { Store(PlayerStatsStorage::FILE_NAME, "money: lots"); }, true},
  };
  for (auto& c : cases) {
    // Leaves no file from the previous case, which the first case needs and the others then
    // replace.
    std::filesystem::remove(wz::FileStore(PlayerStatsStorage::FILE_NAME).path());
    log.Clear();
    c.prepare();
    PlayerStatsStorage s;
    // A value that no default has: finding 0 afterwards shows that a failed load resets the record
    // and does not keep what was in memory.
    s.data.money = 99;
    s.LoadPlayerStats(secret);
    EXPECT_EQ(s.data.money, 0) << c.what;
    EXPECT_FLOAT_EQ(s.data.musicVolume, 0.25f) << c.what;
    // Only a text that was decrypted reaches the JSON parser, so the file-level failures log no
    // parse error.
    EXPECT_EQ(log.Contains(wz::log::Level::Error, "\n"), c.logsParseError) << c.what;
  }
}

TEST_F(PlayerStatsTest, MissingKeysReadAsZeroAndOddValuesAreTakenAsTheyAre) {
  Store(PlayerStatsStorage::FILE_NAME, R"({"score":-5,"musicVolume":7,"money":12})");
  PlayerStatsStorage s;
  s.LoadPlayerStats(secret);
  EXPECT_EQ(s.data.score, -5);
  EXPECT_FLOAT_EQ(s.data.musicVolume, 7.f);
  EXPECT_FLOAT_EQ(s.data.soundVolume, 0.f);  // missing: zero, not 0.5
  s.FillDataFromJson("");
  EXPECT_FLOAT_EQ(s.data.soundVolume, 0.5f);  // an empty text resets everything
  EXPECT_EQ(s.data.money, 0);
}

// 1e39 is beyond the largest float, about 3.4e38. Only that value falls to zero; the best and the
// coins must not be lost with it.
TEST_F(PlayerStatsTest, AnOutOfRangeVolumeLosesOnlyItselfAndTheNextSaveKeepsTheRest) {
  Store(PlayerStatsStorage::FILE_NAME,
        R"({"highscore":5000,"score":0,"musicVolume":1e39,"soundVolume":0.5,"animalDropID":0,"step":0,)"
        R"("showAnimalInfoWindow":0,"wasPrompt":0,"money":900})");
  PlayerStatsStorage s;
  s.LoadPlayerStats(secret);
  EXPECT_EQ(s.data.highscore, 5000);
  EXPECT_EQ(s.data.money, 900);
  EXPECT_FLOAT_EQ(s.data.musicVolume, 0.f);  // as if the key were missing
  EXPECT_FLOAT_EQ(s.data.soundVolume, 0.5f);
  s.SavePlayerStats(false);
  EXPECT_EQ(Stored(PlayerStatsStorage::FILE_NAME),
            R"({"highscore":5000,"score":0,"musicVolume":0.0,"soundVolume":0.5,"animalDropID":0,"step":0,)"
            R"("showAnimalInfoWindow":0,"wasPrompt":0,"money":900})");
}

TEST_F(PlayerStatsTest, AddScoreRaisesTheBestOnlyWhenPassingIt) {
  PlayerStatsStorage s;
  Link(s);
  s.LoadPlayerStats(secret);
  s.data.highscore = 20;
  s.data.score = 10;
  s.SavePlayerStats(false);
  // The load has already announced once, so the checks below count from here.
  int events = highscoreEvents;
  // 10 + 10 = 20 only ties the best. The score grows in memory, but the file still says 10.
  s.AddScore(10);  // exactly the best: nothing saved, no event
  EXPECT_EQ(s.data.highscore, 20);
  EXPECT_EQ(highscoreEvents, events);
  EXPECT_EQ(cloudRequests, 0);
  EXPECT_TRUE(sentHighscores.empty());
  EXPECT_NE(Stored(PlayerStatsStorage::FILE_NAME).find(R"("score":10,)"), std::string::npos);
  // A tie is enough here, unlike in AddScore, which needs more than the best before it saves and
  // reports.
  EXPECT_TRUE(s.UpdateHighscore());  // 20 >= 20
  s.AddScore(1);
  EXPECT_EQ(s.data.highscore, 21);
  EXPECT_EQ(highscoreEvents, events + 1);
  EXPECT_EQ(cloudRequests, 1);  // the new best is saved with the cloud copy
  EXPECT_EQ(sentHighscores, std::vector<int>{21});
  EXPECT_NE(Stored(PlayerStatsStorage::FILE_NAME).find(R"({"highscore":21,"score":21,)"), std::string::npos);
  // The best is already 21, so an equal score counts as new and a lower one does not.
  EXPECT_TRUE(s.IsNewHighscore(21));
  EXPECT_FALSE(s.IsNewHighscore(20));
}

// A refused purchase leaves the coins untouched, and the exact amount is accepted: 31 of 30 fails,
// 30 of 30 leaves 0.
TEST_F(PlayerStatsTest, SpendMoneyOnlyWithEnoughCoins) {
  PlayerStatsStorage s;
  s.data.money = 30;
  EXPECT_FALSE(s.SpendMoney(31));
  EXPECT_EQ(s.data.money, 30);
  EXPECT_FALSE(s.SpendMoney(-5));  // a negative price spends nothing
  EXPECT_EQ(s.data.money, 30);
  EXPECT_TRUE(s.SpendMoney(30));
  EXPECT_EQ(s.data.money, 0);
  s.data.score = 0;
  s.data.highscore = 0;
  EXPECT_TRUE(s.UpdateHighscore());  // a fresh player ending on 0 ties the best
}

}  // namespace

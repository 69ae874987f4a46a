/*
 * Checks how the statistics and the field become one saved game and come back: two record texts go
 * into a bundle JSON, the bundle is encrypted, and the result turns into ASCII bytes, then the
 * same steps run in reverse. The fixture gives each test known progress, held in memory and
 * written to the files. The tests that apply a bundle compare memory, files and cloud requests,
 * because applying changes memory alone. Tables of cases cover whole, partial and unreadable
 * input, and the byte tests at the end need no storage.
 */
#include "persistence/google_games_save_manager.h"

#include <algorithm>

#include "persistence/encryption_helper.h"
#include "persistence/game_field_storage.h"
#include "persistence/player_stats_storage.h"
#include "persistence/storage_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;
using wz::log::Level;

// An empty vector passes too, since all_of holds for no elements, so the caller compares the size
// as well.
bool AllAscii(const Bytes& data) {
  return std::all_of(data.begin(), data.end(), [](uint8_t b) { return b < 0x80; });
}

// Puts progress into both storages that differs from a default record in the best, the score, the
// coins and both volumes. A value that was reset or replaced by mistake therefore shows up when
// the JSON texts are compared.
class CloudBundleTest : public StorageTest {
 protected:
  // The progress on this machine, also written to its files.
  PlayerStatsStorage stats;
  GameFieldStorage field;
  // Shared by both storages, so a test can tell that neither of them asked for an upload.
  int cloudRequests = 0;

  void SetUp() override {
    StorageTest::SetUp();
    stats.LoadPlayerStats(secret);
    field.InitStorage(secret);
    // Both storages get the same lambda, so a request from either one raises the same counter.
    stats.requestCloudSave = field.requestCloudSave = [this] { ++cloudRequests; };
    stats.data.highscore = 500;
    stats.data.score = 30;
    stats.data.musicVolume = 0.8f;
    stats.data.soundVolume = 0.1f;
    stats.data.money = 77;
    // The positions are built from halves, quarters and eighths, which a float holds exactly, so
    // rounding cannot disturb the text comparisons.
    field.gameField = {{1, -1.5f, -3.25f, 10}, {2, 0.5f, -3.5f, -90}, {3, 1.75f, -2.125f, 180}};
    // Memory and files start out equal, so a later difference comes from the test itself. Passing
    // false saves without a cloud request and leaves the counter at zero.
    stats.SavePlayerStats(false);
    field.Save(false);
  }
  std::vector<std::string> StoredFiles() {
    return {Stored(PlayerStatsStorage::FILE_NAME), Stored(GameFieldStorage::FILE_NAME)};
  }
};

TEST_F(CloudBundleTest, TheBundleJsonHoldsBothRecordTextsInOrderAndIsEncrypted) {
  // Starts from the default record, which is where the volumes 0.25 and 0.5 in the expected text
  // come from.
  stats.data = PlayerStatsData{};
  stats.data.highscore = 120;
  stats.data.money = 40;
  field.gameField.clear();
  // Each record travels as a string value and not as a nested object, so its own quotes appear
  // escaped, and playerStats comes before gamefield.
  const std::string expected =
      R"({"playerStats":"{\"highscore\":120,\"score\":0,\"musicVolume\":0.25,\"soundVolume\":0.5,)"
      R"(\"animalDropID\":0,\"step\":0,\"showAnimalInfoWindow\":0,\"wasPrompt\":0,\"money\":40}",)"
      R"("gamefield":"{\"Items\":[]}"})";
  EXPECT_EQ(GoogleGamesSaveManager::WriteSaveGameData({stats.GetJson(), field.GetJson()}), expected);
  std::string bundle = GoogleGamesSaveManager::MakeSaveGameDataJson(stats, field);
  EXPECT_NE(bundle, expected);
  // The encrypted text differs from run to run or build to build at will, as long as it decrypts
  // to exactly this JSON.
  EXPECT_EQ(EncryptionHelper::Decrypt(bundle), expected);
  EXPECT_FALSE(log.Contains(Level::Error, ""));
}

// The optional third argument replaces the encryption. When it throws, the progress still goes
// out, as plain JSON, and the error is only logged.
TEST_F(CloudBundleTest, AFailedEncryptionGivesThePlainBundleJsonAndLogsTheError) {
  // The return type has to be written out: the body only throws, so the lambda would otherwise be
  // deduced to return void instead of a text.
  auto failing = [](const std::string&) -> std::string { throw EncryptionHelper::Error("no cipher today"); };
  std::string bundle = GoogleGamesSaveManager::MakeSaveGameDataJson(stats, field, failing);
  EXPECT_EQ(bundle, GoogleGamesSaveManager::WriteSaveGameData({stats.GetJson(), field.GetJson()}));
  EXPECT_TRUE(log.Contains(Level::Error, "no cipher today\n"));  // message, line break, stack trace
}

TEST_F(CloudBundleTest, BothFormsTravelThroughTheSavedGameDataUnchanged) {
  auto failing = [](const std::string&) -> std::string { throw EncryptionHelper::Error("no cipher"); };
  const struct {
    const char* what;
    std::string text;
  } forms[] = {
      {"encrypted", GoogleGamesSaveManager::MakeSaveGameDataJson(stats, field)},
      {"plain", GoogleGamesSaveManager::MakeSaveGameDataJson(stats, field, failing)},
  };
  for (const auto& form : forms) {
    SCOPED_TRACE(form.what);
    Bytes data = GoogleGamesSaveManager::ToSavedGameBytes(form.text);
    // One byte for each character shows that the text needed no replacement or widening on its
    // way.
    EXPECT_EQ(data.size(), form.text.size());
    EXPECT_TRUE(AllAscii(data));
    // The reader is not told which form it gets; it has to cope with both by itself.
    auto bundle = GoogleGamesSaveManager::ParseGameDataJson(GoogleGamesSaveManager::FromSavedGameBytes(data));
    ASSERT_TRUE(bundle.has_value());
    EXPECT_EQ(bundle->playerStats, stats.GetJson());
    EXPECT_EQ(bundle->gamefield, field.GetJson());
  }
}

// The other storages begin with default records, whose best of 0 is below 500. The rule of the
// higher best therefore picks the sent value, and the whole texts can be compared.
TEST_F(CloudBundleTest, AnotherMachinePlaysOnFromThisOnesStatisticsAndField) {
  Bytes data = GoogleGamesSaveManager::MakeSavedGameBytes(stats, field);
  PlayerStatsStorage otherStats;
  GameFieldStorage otherField;
  ASSERT_TRUE(GoogleGamesSaveManager::ApplySavedGameBytes(data, otherStats, otherField));
  EXPECT_EQ(otherStats.GetJson(), stats.GetJson());
  EXPECT_EQ(otherField.GetJson(), field.GetJson());
}

// Decryption is tried first, and a text that fails it is read as plain JSON. A plain bundle
// therefore logs the Base64 error and still gives a result, while "not JSON" logs both errors and
// gives none. An encrypted note decrypts well and logs only the reading error.
TEST_F(CloudBundleTest, ParseGameDataJsonCases) {
  // Parsing hands the records on as texts without looking inside, so a short record, or even "x",
  // comes back as it was.
  const std::string cloudStats = R"({"highscore":9,"money":5})";
  const std::string bundleJson =
      GoogleGamesSaveManager::WriteSaveGameData({cloudStats, R"({"Items":[{"animalID":4}]})"});
  const struct {
    const char* what;
    std::string text;
    // Any JSON object gives a bundle, even one without either key: a missing key or a value that
    // is not a string becomes an empty text.
    bool gives;
    std::string playerStats;
    std::string gamefield;
    bool logsDecryption;  // the failed decryption of a plain text
    bool logsReading;     // "Exception in ParseGameDataJson:"
  } cases[] = {
      {"encrypted", EncryptionHelper::Encrypt(bundleJson), true, cloudStats, R"({"Items":[{"animalID":4}]})",
       false, false},
      {"plain", bundleJson, true, cloudStats, R"({"Items":[{"animalID":4}]})", true, false},
      {"empty", "", false, "", "", false, false},
      {"without gamefield", R"({"playerStats":"{}"})", true, "{}", "", true, false},
      {"without either key", "{}", true, "", "", true, false},
      {"with keys of another build", R"({"gamefield":"{}","version":3,"playerStats":"x"})", true, "x", "{}",
       true, false},
      {"a value a text cannot hold", R"({"playerStats":7,"gamefield":"{}"})", true, "", "{}", true, false},
      {"not JSON", "cloud? what cloud", false, "", "", true, true},
      {"not an object", "[1,2]", false, "", "", true, true},
      {"encrypted, not JSON", EncryptionHelper::Encrypt("a note, not a bundle"), false, "", "", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Without this, an error logged for an earlier case would satisfy the checks of the next one.
    log.Clear();
    auto bundle = GoogleGamesSaveManager::ParseGameDataJson(c.text);
    ASSERT_EQ(bundle.has_value(), c.gives);
    if (bundle) {
      EXPECT_EQ(bundle->playerStats, c.playerStats);
      EXPECT_EQ(bundle->gamefield, c.gamefield);
    }
    EXPECT_EQ(log.Contains(Level::Error, "not valid Base64\n"), c.logsDecryption);
    EXPECT_EQ(log.Contains(Level::Error, "Exception in ParseGameDataJson:"), c.logsReading);
    // The two checks above look only for known errors; this one makes sure that a clean read logs
    // nothing else either.
    if (!c.logsDecryption && !c.logsReading) {
      EXPECT_TRUE(log.lines().empty());
    }
  }
}

// The two records are judged separately, so refused statistics do not hold back a good field, nor
// the other way round. Statistics are taken whole or not at all, apart from the best score, which
// is the higher of the two.
TEST_F(CloudBundleTest, ApplyingTakesTheStatisticsButTheHigherBestAndOnlyAFieldWithAnimals) {
  // This device: best 500, 77 coins. The copy: best 120, 40 coins.
  auto statsWith = [](int highscore, int money, float music = 0.25f) {
    // Doubled braces come out as single ones. The arguments follow the order of the keys, so music
    // stands before money although the lambda takes it last.
    return fmt::format(R"({{"highscore":{},"score":4,"musicVolume":{},"soundVolume":0.5,)"
                       R"("animalDropID":2,"step":9,"showAnimalInfoWindow":0,"wasPrompt":0,"money":{}}})",
                       highscore, music, money);
  };
  const std::string cloudStats = statsWith(120, 40);
  // The copy's best of 120 loses to the local 500, while the 40 coins replace the local 77.
  const std::string keptBest = statsWith(500, 40);
  // Spelled the way GetJson writes numbers, with -3.0 and not -3, because the field is compared as
  // text afterwards.
  const std::string twoAnimals = R"({"Items":[{"animalID":6,"x":0.25,"y":-3.0,"rotation":0.0},)"
                                 R"({"animalID":7,"x":-0.5,"y":-3.5,"rotation":45.0}]})";
  const std::string localStats = stats.GetJson();
  const std::string localField = field.GetJson();
  const struct {
    const char* what;
    std::string bundleJson;
    // Missing keys do not keep the local values: the record of another build leaves the best at
    // 500 but sets the score, the coins and both volumes to zero.
    std::string statsAfter;
    std::string fieldAfter;
    const char* logged = "";  // the error line said of what was left out
  } cases[] = {
      {"both, the best score this device's",
       GoogleGamesSaveManager::WriteSaveGameData({cloudStats, twoAnimals}), keptBest, twoAnimals},
      {"a higher best in the copy", GoogleGamesSaveManager::WriteSaveGameData({statsWith(900, 40), ""}),
       statsWith(900, 40), localField},
      {"empty statistics", GoogleGamesSaveManager::WriteSaveGameData({"", twoAnimals}), localStats,
       twoAnimals},
      {"no statistics", R"({"gamefield":"{\"Items\":[]}"})", localStats, localField},
      {"unreadable statistics", GoogleGamesSaveManager::WriteSaveGameData({"{oops", ""}), localStats,
       localField, "parse error"},
      {"negative money", GoogleGamesSaveManager::WriteSaveGameData({statsWith(900, -5), twoAnimals}),
       localStats, twoAnimals, "money is -5, which no game reaches"},
      {"a volume no slider gives", GoogleGamesSaveManager::WriteSaveGameData({statsWith(900, 40, 7.5f), ""}),
       localStats, localField, "musicVolume is 7.5, which no game reaches"},
      {"statistics of another build",
       GoogleGamesSaveManager::WriteSaveGameData({R"({"gems":3,"highscore":120})", ""}),
       R"({"highscore":500,"score":0,"musicVolume":0.0,"soundVolume":0.0,"animalDropID":0,"step":0,)"
       R"("showAnimalInfoWindow":0,"wasPrompt":0,"money":0})",
       localField},
      {"an empty field", GoogleGamesSaveManager::WriteSaveGameData({cloudStats, R"({"Items":[]})"}), keptBest,
       localField},
      {"no field", GoogleGamesSaveManager::WriteSaveGameData({cloudStats, ""}), keptBest, localField},
      {"a field without Items", GoogleGamesSaveManager::WriteSaveGameData({cloudStats, "{}"}), keptBest,
       localField},
      {"an unreadable field", GoogleGamesSaveManager::WriteSaveGameData({cloudStats, "[[["}), keptBest,
       localField, "parse error"},
  };
  const std::vector<std::string> files = StoredFiles();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case changes the storages, so both are put back first. After the copy with a best of
    // 900 the record must drop to 500 again, which works because filling from JSON does not keep
    // the higher best.
    stats.FillDataFromJson(localStats);
    field.FillFromJson(localField);
    ASSERT_EQ(stats.GetJson(), localStats);
    // A plain bundle would log a failed decryption, and the check for an unexpected error below
    // would then fail.
    Bytes data = GoogleGamesSaveManager::ToSavedGameBytes(EncryptionHelper::Encrypt(c.bundleJson));
    log.Clear();
    // True means that the bundle could be read, even if both of its records were left out.
    EXPECT_TRUE(GoogleGamesSaveManager::ApplySavedGameBytes(data, stats, field));
    EXPECT_EQ(stats.GetJson(), c.statsAfter);
    EXPECT_EQ(log.Contains(Level::Error, ""), *c.logged != 0);
    if (*c.logged) {
      EXPECT_TRUE(log.Contains(Level::Error, c.logged));
    }
    EXPECT_EQ(field.GetJson(), c.fieldAfter);
    EXPECT_EQ(StoredFiles(), files);  // nothing reaches the files until each storage saves
    // Progress that has just come from the cloud must not be sent straight back.
    EXPECT_EQ(cloudRequests, 0);
  }
}

// Unlike a bundle with bad records, data that gives no bundle at all makes the call return false.
// The damaged case loses four characters of its encrypted text, and the JSON beneath was cut short
// to begin with.
TEST_F(CloudBundleTest, ASavedGameWithNothingReadableAppliesNothing) {
  const std::string localStats = stats.GetJson();
  const std::string localField = field.GetJson();
  const struct {
    const char* what;
    Bytes data;
  } cases[] = {
      {"empty", {}},
      {"not a bundle", GoogleGamesSaveManager::ToSavedGameBytes("not a bundle")},
      {"damaged",
       GoogleGamesSaveManager::ToSavedGameBytes(EncryptionHelper::Encrypt("{\"playerStats\"").substr(4))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(GoogleGamesSaveManager::ApplySavedGameBytes(c.data, stats, field));
    EXPECT_EQ(stats.GetJson(), localStats);
    EXPECT_EQ(field.GetJson(), localField);
  }
}

// Characters are counted, not UTF-8 bytes: three Cyrillic letters take six bytes but give three
// marks, and the elephant takes four bytes but gives one. A byte that belongs to no character
// counts as one by itself.
TEST(SavedGameBytes, AsciiOneToOneAndEachOtherCharacterAsOneQuestionMark) {
  const struct {
    const char* what;
    std::string text;
    std::string bytes;
  } cases[] = {
      {"ASCII", "{\"a\":\"b+/=\"}\t\n", "{\"a\":\"b+/=\"}\t\n"},
      {"Cyrillic", "жук", "???"},
      {"Turkish", "İğ+ş", "??+?"},
      {"outside the BMP", "a🐘b", "a?b"},
      {"a stray byte", "a\x80z", "a?z"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(GoogleGamesSaveManager::ToSavedGameBytes(c.text), Bytes(c.bytes.begin(), c.bytes.end()));
  }
  // The way back goes byte by byte, so 0xD0 and 0x96 give two marks although together they would
  // encode one letter. 0x7F is the last ASCII value and stays.
  EXPECT_EQ(GoogleGamesSaveManager::FromSavedGameBytes({'{', '}', 0xD0, 0x96, 0x7F, 0xFF}), "{}??\x7f?");
}

// The bundle JSON has to write characters beyond ASCII as escapes, since a raw one would reach the
// cloud as a question mark and be lost.
TEST(SavedGameBytes, TheBundleJsonKeepsEveryCharacterThroughTheAsciiData) {
  // The note already holds an escaped quote, so it is escaped a second time inside the bundle and
  // has to lose exactly one layer on reading.
  const SaveGameData bundle{R"({"name":"Ёжик İğ 🐘","note":"a\"b"})", R"({"Items":[]})"};
  const std::string json = GoogleGamesSaveManager::WriteSaveGameData(bundle);
  Bytes data = GoogleGamesSaveManager::ToSavedGameBytes(json);
  EXPECT_EQ(GoogleGamesSaveManager::FromSavedGameBytes(data), json);  // nothing was left to replace
  auto back = GoogleGamesSaveManager::ParseGameDataJson(GoogleGamesSaveManager::FromSavedGameBytes(data));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->playerStats, bundle.playerStats);
  EXPECT_EQ(back->gamefield, bundle.gamefield);
}

}  // namespace

// The progress files written as one: the journal a kill leaves behind is
// finished at the next start, an unreadable one is dropped.
#include "persistence/progress_writer.h"

#include <filesystem>

#include "persistence/game_field_storage.h"
#include "persistence/inventory_storage.h"
#include "persistence/player_stats_storage.h"
#include "persistence/storage_fixture.h"

namespace {

// The storages and the writer share one data folder through the engine of the base fixture. The
// writer is built from the three storages, so it has to stay declared after them: members are
// constructed in the order they are declared.
class ProgressWriterTest : public StorageTest {
 protected:
  PlayerStatsStorage stats;
  GameFieldStorage field;
  InventoryStorage collection;
  ProgressWriter writer{stats, field, collection};
  // Pending saves are waited for first, so that the answer describes the folder at rest and not a
  // save halfway through. The FileStore made here only turns the name into a path; nothing is
  // loaded.
  bool JournalExists() {
    wz::FileStore::WaitForSaves();
    return std::filesystem::exists(wz::FileStore(ProgressWriter::JOURNAL_FILE_NAME).path());
  }
};

// The journal holds, under each file's name, the whole JSON that file should get. Read with the
// right password it replaces both files: score 1 becomes 2, and two animals 0 become one animal 1.
// Unreadable, it changes neither file. Either way the journal is gone afterwards and a warning
// tells which of the two happened.
TEST_F(ProgressWriterTest, AJournalLeftByAKillIsFinishedAtTheNextStart) {
  const struct {
    const char* what;
    bool readable;
  } cases[] = {{"a whole journal", true}, {"a journal saved with another password", false}};
  for (const auto& c : cases) {
    Store(PlayerStatsStorage::FILE_NAME, R"({"score":1})");
    Store(GameFieldStorage::FILE_NAME, R"({"Items":[{"animalID":0},{"animalID":0}]})");
    wz::FileStore journal(ProgressWriter::JOURNAL_FILE_NAME);
    journal.Add(PlayerStatsStorage::FILE_NAME, R"({"score":2})");
    journal.Add(GameFieldStorage::FILE_NAME, R"({"Items":[{"animalID":1}]})");
    ASSERT_TRUE(journal.Save(c.readable ? secret : "another password"));
    // Cleared so that the warning checked below can only come from Recover, not from the saves
    // above or the case before.
    log.Clear();
    writer.Recover(secret);
    EXPECT_FALSE(JournalExists()) << c.what;
    EXPECT_EQ(Stored(PlayerStatsStorage::FILE_NAME), c.readable ? R"({"score":2})" : R"({"score":1})")
        << c.what;
    EXPECT_EQ(Stored(GameFieldStorage::FILE_NAME),
              c.readable ? R"({"Items":[{"animalID":1}]})" : R"({"Items":[{"animalID":0},{"animalID":0}]})")
        << c.what;
    EXPECT_TRUE(log.Contains(wz::log::Level::Warning, c.readable ? "finished" : "removed")) << c.what;
  }
}

// All three hooks lead to the same writer, so saving any one storage makes it consider the whole
// set.
TEST_F(ProgressWriterTest, ASaveWritesOnlyWhatChangedAndABatchWritesOnce) {
  writer.Recover(secret);
  stats.writeProgress = field.writeProgress = collection.writeProgress = [this] { writer.Write(); };
  stats.SavePlayerStats(false);
  EXPECT_EQ(Stored(InventoryStorage::FILE_NAME), R"({"Items":[]})");  // the first save writes all three
  // Put into the file behind the writer's back: a second write of the collection would replace
  // this text, so finding it at the end shows that there was none.
  Store(InventoryStorage::FILE_NAME, "untouched");
  {
    // The batch holds writes back until its closing brace, which is why score 5 is still missing
    // inside the block and present right after it.
    ProgressWriter::Batch batch(writer);
    stats.data.score = 5;
    stats.SavePlayerStats(false);
    field.gameField = {{3, 1, 1, 0}};
    EXPECT_EQ(Stored(PlayerStatsStorage::FILE_NAME).find(R"("score":5)"), std::string::npos);  // not yet
    field.Save(false);
  }
  EXPECT_NE(Stored(PlayerStatsStorage::FILE_NAME).find(R"("score":5)"), std::string::npos);
  EXPECT_NE(Stored(GameFieldStorage::FILE_NAME).find(R"("animalID":3)"), std::string::npos);
  EXPECT_EQ(Stored(InventoryStorage::FILE_NAME), "untouched");  // unchanged: not written again
  EXPECT_FALSE(JournalExists());
}

TEST_F(ProgressWriterTest, AWriteThatFailedGoesAgainWithTheNextSaveAndTheJournalStaysUntilThen) {
  writer.Recover(secret);
  stats.writeProgress = field.writeProgress = collection.writeProgress = [this] { writer.Write(); };
  stats.SavePlayerStats(false);
  // A folder where the field's file should be: its rename fails, as on a full disk.
  const std::string fieldPath = wz::FileStore(GameFieldStorage::FILE_NAME).path();
  // A save still under way could put the file back after it is removed, and the folder could then
  // not take its place.
  wz::FileStore::WaitForSaves();
  std::filesystem::remove(fieldPath);
  // The folder has something in it, so a plain remove would not clear it either; the test needs
  // remove_all further down.
  std::filesystem::create_directories(fieldPath + "/in the way");
  {
    ProgressWriter::Batch batch(writer);
    stats.data.score = 5;
    stats.SavePlayerStats(false);
    field.gameField = {{3, 1, 1, 0}};
    field.Save(false);
  }
  EXPECT_TRUE(JournalExists()) << "the newest whole set stays for the next start";

  std::filesystem::remove_all(fieldPath);
  stats.SavePlayerStats(false);  // nothing new: what failed goes again all the same
  EXPECT_NE(Stored(GameFieldStorage::FILE_NAME).find(R"("animalID":3)"), std::string::npos);
  EXPECT_FALSE(JournalExists());
}

}  // namespace

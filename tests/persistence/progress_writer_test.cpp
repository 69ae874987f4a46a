// The progress files written as one: the journal a kill leaves behind is
// finished at the next start, an unreadable one is dropped.
#include "persistence/progress_writer.h"

#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/statvfs.h>

#include <filesystem>
#include <fstream>

#include "persistence/game_field_storage.h"
#include "persistence/inventory_storage.h"
#include "persistence/player_stats_storage.h"
#include "persistence/storage_fixture.h"

namespace {

// A data folder that runs out of room while the game plays: a small tmpfs
// mounted on it where the test may mount (as root, as CI runs), or else a
// limit on the size of the files this process writes (RLIMIT_FSIZE), which
// fails the same write calls, with EFBIG instead of ENOSPC.
class FullDisk {
 public:
  static constexpr size_t kPage = 4096;
  explicit FullDisk(std::string dir) : dir_(std::move(dir)) {
    mounted_ = mount("tmpfs", dir_.c_str(), "tmpfs", 0, "size=256k,mode=0700") == 0;
    if (!mounted_) std::fprintf(stderr, "No tmpfs here: a file size limit stands in for the full disk\n");
  }
  ~FullDisk() {
    MakeRoom();
    if (mounted_) umount2(dir_.c_str(), MNT_DETACH);
  }
  // From now on a file of at most `bytes` can still be written, and no larger.
  void LeaveRoomFor(size_t bytes) {
    if (!mounted_) {
      signal(SIGXFSZ, SIG_IGN);
      rlimit limit{bytes, RLIM_INFINITY};
      ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
      limited_ = true;
      return;
    }
    struct statvfs fs {};
    ASSERT_EQ(statvfs(dir_.c_str(), &fs), 0);
    const size_t free = size_t(fs.f_bavail) * fs.f_frsize;
    ASSERT_GT(free, bytes);
    std::ofstream(dir_ + "/filler", std::ios::binary) << std::string(free - bytes, 'x');
  }
  void MakeRoom() {
    if (limited_) {
      rlimit none{RLIM_INFINITY, RLIM_INFINITY};
      setrlimit(RLIMIT_FSIZE, &none);
      limited_ = false;
    }
    std::error_code ec;
    std::filesystem::remove(dir_ + "/filler", ec);
  }

 private:
  std::string dir_;
  bool mounted_ = false, limited_ = false;
};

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

TEST_F(ProgressWriterTest, AFullDiskThatRefusesTheJournalLeavesEveryFileOfTheChangeAsItWas) {
  FullDisk disk(engine->dir.path());
  writer.Recover(secret);
  stats.writeProgress = field.writeProgress = collection.writeProgress = [this] { writer.Write(); };
  stats.data.score = 1;
  field.gameField = {{0, -1, -7, 0}, {0, 1, -7, 0}};
  stats.SavePlayerStats(false);  // the first save writes all three
  wz::FileStore::WaitForSaves();
  const std::string oldStats = Stored(PlayerStatsStorage::FILE_NAME),
                    oldField = Stored(GameFieldStorage::FILE_NAME),
                    oldCollection = Stored(InventoryStorage::FILE_NAME);
  // Room for two pages: the new statistics and field fit, the grown collection
  // (and the journal holding it) do not.
  disk.LeaveRoomFor(2 * FullDisk::kPage);
  {
    ProgressWriter::Batch batch(writer);  // the pair merges
    stats.data.score = 2;
    stats.SavePlayerStats(false);
    field.gameField = {{1, 0, -7, 0}};
    field.Save(false);
    for (int id = 0; id < 300; ++id) collection.GetOrCreateInventoryData(id)->collectedCount = 1;
    collection.Save(false);
  }
  wz::FileStore::WaitForSaves();
  EXPECT_EQ(Stored(PlayerStatsStorage::FILE_NAME), oldStats) << "no score paid for a pair still in the field";
  EXPECT_EQ(Stored(GameFieldStorage::FILE_NAME), oldField);
  EXPECT_EQ(Stored(InventoryStorage::FILE_NAME), oldCollection);
  EXPECT_TRUE(log.Contains(wz::log::Level::Warning, ProgressWriter::JOURNAL_FILE_NAME));

  disk.MakeRoom();
  stats.SavePlayerStats(false);  // the next save writes the whole change
  EXPECT_NE(Stored(PlayerStatsStorage::FILE_NAME).find(R"("score":2)"), std::string::npos);
  EXPECT_NE(Stored(GameFieldStorage::FILE_NAME).find(R"("animalID":1)"), std::string::npos);
  EXPECT_NE(Stored(InventoryStorage::FILE_NAME).find(R"("animalID":299)"), std::string::npos);
  EXPECT_FALSE(JournalExists());
}

}  // namespace

// Killing the game at any moment never leaves a save that fails to load, and
// never lets the saved field and the saved rewards disagree: a merge is paid
// at most once and never lost.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <thread>

#include "catalogue/animal_catalogue.h"
#include "persistence/game_field_storage.h"
#include "persistence/inventory_storage.h"
#include "persistence/json_helper_my.h"
#include "persistence/player_stats_data.h"
#include "persistence/player_stats_storage.h"
#include "platform/file_store.h"
#include "platform/json.h"
#include "services/cloud_copy.h"
#include "support/game_fixture.h"
#include "support/headless_game_process.h"

namespace {

pid_t StartGame(const std::string& dataDir, bool bot = true, const char* seconds = "100000") {
  std::vector<std::string> args = {"--seconds", seconds};
  if (bot) args.push_back("--bot");
  return test::StartHeadlessGame(dataDir, args);
}

TEST(CrashSafety, KillingTheGameMidPlayNeverBreaksASave) {
  test::TempDir dir;
  std::mt19937 rng(2024);
  std::uniform_int_distribution<int> delayMs(150, 900);
  int checkedFiles = 0;
  for (int round = 0; round < 12; ++round) {
    pid_t pid = StartGame(dir.path());
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(rng)));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the game ended by itself in round " << round;
    for (const std::string& name :
         {PlayerStatsStorage::FILE_NAME, GameFieldStorage::FILE_NAME, InventoryStorage::FILE_NAME}) {
      std::string path = wz::FileStore::PathIn(dir.path(), name);
      if (!std::filesystem::exists(path)) continue;
      wz::FileStore file(name);
      ASSERT_TRUE(file.LoadFrom(path, test::Password())) << name << " round " << round;
      EXPECT_NO_THROW(wz::json::Json::parse(file.GetText("json"))) << name << " round " << round;
      ++checkedFiles;
    }
  }
  EXPECT_GT(checkedFiles, 12);  // the game did save while it ran
}

// The stored texts of one data folder.
struct Stored {
  PlayerStatsData stats;
  std::vector<GameFieldData> field;
  std::vector<InventoryData> collection;
};

Stored ReadStored(const std::string& dir) {
  auto text = [&](const std::string& name) {
    wz::FileStore file(name);
    std::string path = wz::FileStore::PathIn(dir, name);
    if (!std::filesystem::exists(path)) return std::string();
    EXPECT_TRUE(file.LoadFrom(path, test::Password())) << name;
    return file.GetText("json");
  };
  Stored s;
  s.stats = wz::json::Read<PlayerStatsData>(text(PlayerStatsStorage::FILE_NAME)).value_or(PlayerStatsData{});
  s.field = GameFieldStorage::ParseJsonList(text(GameFieldStorage::FILE_NAME), false);
  s.collection = InventoryStorage::ParseJsonList(text(InventoryStorage::FILE_NAME), false);
  return s;
}

void Write(const std::string& dir, const std::string& name, const std::string& json) {
  wz::FileStore file(name);
  file.Add("json", json);
  ASSERT_TRUE(file.SaveTo(wz::FileStore::PathIn(dir, name), test::Password()));
}

// Pairs of small animals lying side by side on the floor: each pair merges
// as soon as the restore lets it go, and the results may merge on.
std::vector<GameFieldData> PairsOnTheFloor() {
  const float floor = -8.2f;
  return {{0, -3.9f, floor + 0.63f, 0}, {0, -2.7f, floor + 0.63f, 0}, {1, -1.3f, floor + 0.68f, 0},
          {1, -0.f, floor + 0.68f, 0},  {2, 1.4f, floor + 0.74f, 0},  {2, 2.8f, floor + 0.74f, 0},
          {0, 3.7f, floor + 0.63f, 0},  {0, 3.9f, floor + 1.9f, 0}};
}

// Whether the files agree with each other, starting from `start` with no
// coins and an empty collection and with no drop in between: every animal
// made by a merge is in the collection count once, the two it came from are
// gone from the field, and its coins and points are in the statistics.
std::string Disagreement(const AnimalCatalogue& catalogue, const std::vector<GameFieldData>& start,
                         const Stored& s) {
  std::map<int, int> inField, atStart, made;
  for (const auto& d : s.field) inField[d.animalID]++;
  for (const auto& d : start) atStart[d.animalID]++;
  for (const auto& r : s.collection) made[r.animalID] += r.collectedCount;
  // The field's animals are all on the main chain, which merges along the
  // first alternatives: each animal made comes from the one before it.
  std::map<int, const AnimalSO*> chainNext;
  for (const AnimalSO* a = catalogue.Find(0); a && !a->mergedAnimals.empty(); a = a->mergedAnimals[0])
    chainNext[a->id] = a->mergedAnimals[0];
  int64_t money = 0, points = 0;
  std::string out;
  for (const AnimalSO* a : catalogue.list()) {
    int merged = chainNext.count(a->id) ? made[chainNext[a->id]->id] : 0;  // pairs of `a` that merged
    money += int64_t(merged) * a->money;
    points += int64_t(merged) * a->points;
    int expected = atStart[a->id] + made[a->id] - 2 * merged;
    if (inField[a->id] != expected)
      out += "animal " + std::to_string(a->id) + ": " + std::to_string(inField[a->id]) + " in the field, " +
             std::to_string(expected) + " by the collection; ";
  }
  if (s.stats.money != money)
    out += "coins " + std::to_string(s.stats.money) + " for " + std::to_string(money) + "; ";
  if (s.stats.score != points)
    out += "score " + std::to_string(s.stats.score) + " for " + std::to_string(points) + "; ";
  return out;
}

// The k-th write in the data folder (a file closed after writing, renamed
// into place or removed), or the end of the game; the log is left out.
class FolderWrites {
 public:
  explicit FolderWrites(const std::string& dir) : fd_(inotify_init1(IN_NONBLOCK)) {
    inotify_add_watch(fd_, dir.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO | IN_DELETE);
  }
  ~FolderWrites() { close(fd_); }
  // Returns true at the k-th write, false when the game ended first.
  bool WaitFor(int k, pid_t game) {
    int seen = 0;
    alignas(inotify_event) char buf[4096];
    for (;;) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 20) > 0) {
        ssize_t n = read(fd_, buf, sizeof buf);
        for (char* at = buf; n > 0 && at < buf + n;) {
          auto* e = reinterpret_cast<inotify_event*>(at);
          std::string name = e->len ? e->name : "";
          if (name.rfind("wobble", 0) != 0 && name.rfind("prefs", 0) != 0 && ++seen == k) return true;
          at += sizeof(inotify_event) + e->len;
        }
      }
      if (waitpid(game, nullptr, WNOHANG) == game) return false;
    }
  }

 private:
  int fd_;
};

TEST(CrashSafety, AKillAroundMergesNeverPaysAMergeTwiceNorLosesOne) {
  AnimalCatalogue catalogue =
      AnimalCatalogue::Load(std::string(WOBBLE_ASSETS_DIR) + "/animals/catalogue.json");
  const std::vector<GameFieldData> start = PairsOnTheFloor();
  PlayerStatsData stats;
  stats.step = 8;
  auto prepare = [&](const std::string& dir) {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    Write(dir, GameFieldStorage::FILE_NAME, JsonHelperMy::ToJson(start));
    Write(dir, PlayerStatsStorage::FILE_NAME, wz::json::Write(stats));
  };
  test::TempDir base;
  const std::string dir = base.path() + "/zoo";
  int killed = 0;
  // Every other write of the game, from the first on: the kill lands a moment
  // after it, anywhere in a save of several files.
  for (int k = 1;; k += 2) {
    prepare(dir);
    pid_t pid;
    bool endedFirst;
    {
      FolderWrites writes(dir);
      pid = StartGame(dir, false, "4");
      ASSERT_GT(pid, 0);
      endedFirst = !writes.WaitFor(k, pid);
    }
    if (endedFirst) break;  // every write of the game has had its kill
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    ++killed;
    // The player starts the game again and leaves it running.
    pid = StartGame(dir, false, "4");
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    Stored after = ReadStored(dir);
    EXPECT_EQ(Disagreement(catalogue, start, after), "") << "killed at write " << k;
    EXPECT_LT(after.field.size(), start.size()) << "killed at write " << k << ": the pairs merged";
  }
  EXPECT_GT(killed, 4);
}

TEST(CrashSafety, AKillDuringACloudCommitNeverLeavesTheCloudCopyUnreadable) {
  test::TempDir base;
  const std::string dir = base.path() + "/zoo", cloud = dir + "/cloud";
  const std::string saves =
      cloud + "/players/Player/saves/" + GooglePlayManager::GOOGLE_DEFAULT_SAVED_GAME_NAME;
  std::filesystem::create_directories(saves);  // watched from the start
  int committed = 0;
  // Every other write in the saved game's folder (a version's temporary file
  // closed, renamed into place, an old version removed), over several
  // commits: the bot plays, and the kill lands a moment after the write.
  for (int k = 1; k <= 15; k += 2) {
    pid_t pid;
    {
      FolderWrites writes(saves);
      pid = StartGame(dir);
      ASSERT_GT(pid, 0);
      ASSERT_TRUE(writes.WaitFor(k, pid)) << "the game ended by itself";
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    for (const auto& entry : std::filesystem::directory_iterator(saves)) {
      if (entry.path().extension() != ".json") continue;  // what a kill left half-written is not a version
      std::ifstream in(entry.path());
      std::string text((std::istreambuf_iterator<char>(in)), {});
      EXPECT_FALSE(wz::json::Json::parse(text, nullptr, false).is_discarded())
          << entry.path() << " write " << k;
    }
    auto copy = test::ReadCloudCopy(cloud);
    if (!copy || !copy->readable) {
      // No saved game yet (the kill came before the first open's rename), or
      // only the empty one the first open makes: both only before any commit.
      EXPECT_EQ(committed, 0) << "killed at write " << k;
      continue;
    }
    ++committed;
    EXPECT_TRUE(PlayerStatsStorage::ParseJson(copy->bundle.playerStats, false)) << "killed at write " << k;
    EXPECT_NO_THROW(GameFieldStorage::ParseJsonList(copy->bundle.gamefield, false));
  }
  EXPECT_GT(committed, 4);
}

}  // namespace

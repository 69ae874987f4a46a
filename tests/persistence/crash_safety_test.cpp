// Killing the game at any moment never leaves a save that fails to load:
// a headless bot game is killed mid-play again and again, and every file of
// the file store must open and hold a readable record each time.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include "persistence/game_field_storage.h"
#include "persistence/inventory_storage.h"
#include "persistence/player_stats_data.h"
#include "persistence/player_stats_storage.h"
#include "platform/file_store.h"
#include "platform/json.h"
#include "support/game_fixture.h"

namespace {

pid_t StartGame(const std::string& dataDir) {
  pid_t pid = fork();
  if (pid == 0) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("WOBBLE_QUIET_LOG", "1", 1);
    execl(WOBBLE_BINARY, WOBBLE_BINARY, "--headless", "--bot", "--seconds", "100000", "--data-dir",
          dataDir.c_str(), "--assets", WOBBLE_ASSETS_DIR, static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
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

}  // namespace

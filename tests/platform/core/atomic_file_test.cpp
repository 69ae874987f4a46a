// Replacing a file whole: private files, a temporary file per writer, and
// the clean-up of what a killed writer left.
#include "platform/atomic_file.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace wz {
namespace {

namespace fs = std::filesystem;

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  // Directory order is unspecified, so the names are sorted below to compare as plain lists.
  for (auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

pid_t AGoneProcess() {
  pid_t pid = fork();
  // _exit ends the child without running the exit handlers or flushing the buffers it inherited
  // from the test process.
  if (pid == 0) _exit(0);
  // Until it is reaped, a dead child still holds its process id and would look alive to a check by
  // id.
  waitpid(pid, nullptr, 0);
  return pid;
}

TEST(AtomicFile, FilesAndFoldersItMakesAreTheUsersAlone) {
  test::TempDir dir;
  const mode_t old = ::umask(0);  // even a careless umask gives others nothing
  const std::string path = dir.path() + "/deeper/save.dat";
  // The result is asserted only after the umask is restored: a failing ASSERT_TRUE leaves the test
  // at once, and the umask belongs to the whole process.
  const bool written = WriteFileAtomically(path, "record");
  ::umask(old);
  ASSERT_TRUE(written);
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(fs::status(dir.path() + "/deeper").permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_EQ(ReadText(path), "record");
}

TEST(AtomicFile, WritersAtTheSameTimeEachUseTheirOwnTemporaryFile) {
  test::TempDir dir;
  const std::string path = dir.path() + "/shared.dat";
  std::atomic<int> failures{0};
  std::vector<std::thread> writers;
  for (int w = 0; w < 4; ++w)
    writers.emplace_back([&, w] {
      // Each writer has its own letter and length, 4000 to 4003, so a file put together from two
      // of them cannot consist of one repeated letter.
      const std::string text(4000 + w, char('a' + w));
      for (int i = 0; i < 40; ++i)
        if (!WriteFileAtomically(path, text)) ++failures;
    });
  for (auto& t : writers) t.join();
  EXPECT_EQ(failures.load(), 0);
  const std::string last = ReadText(path);
  ASSERT_GE(last.size(), 4000u);
  EXPECT_EQ(last, std::string(last.size(), last[0])) << "two writers mixed their bytes";
  // Any temporary file left behind by one of the 160 writes would show up here as an extra name.
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"shared.dat"});
}

TEST(AtomicFile, OnlyTheTemporaryFilesOfGoneWritersAreRemoved) {
  test::TempDir dir;
  const std::string gone = std::to_string(AGoneProcess()), live = std::to_string(getpid());
  const std::vector<std::string> stale = {
      "H_player_stats_data.dat." + gone + "-a1B2c3.tmp",
      "prefs.json." + gone + "-ZZZZZZ.tmp",
  };
  // These must survive: a live process id, names without an id, and a suffix of five characters
  // where the stale names have six.
  const std::vector<std::string> kept = {
      "H_game_field_data.dat." + live + "-a1B2c3.tmp",  // a writer still at work
      "H_player_stats_data.dat",
      "notes.tmp",
      "H_player_stats_data.dat.tmp",
      "x." + gone + "-short.tmp",
  };
  for (auto& name : stale) std::ofstream(dir.path() + "/" + name) << "half";
  for (auto& name : kept) std::ofstream(dir.path() + "/" + name) << "keep";
  EXPECT_EQ(RemoveStaleTemporaryFiles(dir.path()), 2);
  std::vector<std::string> expected = kept;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Names(dir.path()), expected);
  // A missing folder counts as nothing to remove, not as an error.
  EXPECT_EQ(RemoveStaleTemporaryFiles(dir.path() + "/missing"), 0);
}

}  // namespace
}  // namespace wz

// Where the player's data folder is, and making it ready.
#include "platform/data_folder.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace wz {
namespace {

namespace fs = std::filesystem;

// One row of the table: the two values given to DataDirFor and the folder it must answer. An empty
// folder means that neither value gave a usable place.
struct EnvCase {
  const char* xdgDataHome;  // null: unset
  const char* home;
  std::string folder;
};

TEST(DataFolder, TheDefaultFollowsTheXdgRules) {
  // Only absolute paths count. A usable xdgDataHome wins even when home is null; otherwise
  // .local/share under home is taken, and a home that is empty or relative too gives an empty
  // answer. A trailing slash is not doubled: "/data/" and "/data" lead to the same folder.
  const std::vector<EnvCase> cases = {
      {"/data", "/home/ann", "/data/WobbleZoo/WobbleZoo"},
      {"/data/", "/home/ann", "/data/WobbleZoo/WobbleZoo"},
      {nullptr, "/home/ann", "/home/ann/.local/share/WobbleZoo/WobbleZoo"},
      {"", "/home/ann", "/home/ann/.local/share/WobbleZoo/WobbleZoo"},      // never the root
      {"data", "/home/ann", "/home/ann/.local/share/WobbleZoo/WobbleZoo"},  // relative: ignored
      {"/data", nullptr, "/data/WobbleZoo/WobbleZoo"},
      {nullptr, "", ""},
      {"", "relative/home", ""},
  };
  for (const EnvCase& c : cases)
    EXPECT_EQ(DataDirFor(c.xdgDataHome, c.home), c.folder)
        << (c.xdgDataHome ? c.xdgDataHome : "(unset)") << " / " << (c.home ? c.home : "(unset)");
}

TEST(DataFolder, PreparingMakesTheMissingFoldersPrivateAndLeavesOthersAlone) {
  test::TempDir dir;
  fs::create_directories(dir.path() + "/shared");
  // Sets mode 0755 outright, so the later check does not hang on the umask of whoever runs the
  // test.
  fs::permissions(dir.path() + "/shared", fs::perms::owner_all | fs::perms::group_read |
                                              fs::perms::group_exec | fs::perms::others_read |
                                              fs::perms::others_exec);
  // Two levels are missing, so a parent made on the way is checked as well as the target itself.
  const std::string target = dir.path() + "/shared/a/b";
  EXPECT_EQ(PrepareDataDir(target), "");
  for (const std::string& made : {dir.path() + "/shared/a", target})
    EXPECT_EQ(fs::status(made).permissions() & fs::perms::all, fs::perms::owner_all) << made;
  EXPECT_EQ(fs::status(dir.path() + "/shared").permissions() & fs::perms::others_read,
            fs::perms::others_read);
  EXPECT_TRUE(fs::is_empty(target));      // the write check leaves nothing behind
  EXPECT_EQ(PrepareDataDir(target), "");  // and again, once it is there
}

TEST(DataFolder, PreparingSaysWhyAFolderCannotBeUsed) {
  test::TempDir dir;
  std::ofstream(dir.path() + "/file") << "x";
  EXPECT_EQ(PrepareDataDir(dir.path() + "/file"), "it is a file, not a folder");
  // The message names the ancestor that is in the way, not the longer path that was asked for.
  EXPECT_EQ(PrepareDataDir(dir.path() + "/file/zoo"), dir.path() + "/file is a file, not a folder");
  // The kernel lets nobody make folders in /proc, root included, so this case can stand before the
  // check for root.
  EXPECT_EQ(PrepareDataDir("/proc/wobble-zoo"), "it cannot be made (No such file or directory)");
  // The empty path is what DataDirFor answers when it finds no usable home.
  EXPECT_EQ(PrepareDataDir(""), "there is no home folder to keep it in");
  if (geteuid() == 0) return;  // permissions do not stop root
  fs::create_directories(dir.path() + "/locked");
  fs::permissions(dir.path() + "/locked", fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_EQ(PrepareDataDir(dir.path() + "/locked"), "no file can be written in it (Permission denied)");
  EXPECT_EQ(PrepareDataDir(dir.path() + "/locked/zoo"), "it cannot be made (Permission denied)");
}

}  // namespace
}  // namespace wz

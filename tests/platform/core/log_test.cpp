// The log file: the previous run's log is kept beside it, and neither grows
// past its limit.
#include "platform/log.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace wz::log {
namespace {

namespace fs = std::filesystem;

// A file that can't be opened reads as an empty string, so a check that some text is present also
// proves that the file exists.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class LogFileTest : public ::testing::Test {
 protected:
  void SetUp() override { SetConsole(false); }
  void TearDown() override {
    // dir_ is deleted only after TearDown, so the log file in it is closed first.
    CloseFile();
    SetConsole(true);
  }
  test::TempDir dir_;
  const std::string log_ = dir_.path() + "/wobble.log";
  const std::string old_ = dir_.path() + "/wobble.old.log";
};

TEST_F(LogFileTest, OpeningKeepsThePreviousLogAsTheOldOne) {
  OpenFile(log_);
  Info("first run");
  OpenFile(log_);
  Info("second run");
  EXPECT_NE(ReadText(old_).find("first run"), std::string::npos);
  EXPECT_EQ(ReadText(log_).find("first run"), std::string::npos);
  EXPECT_NE(ReadText(log_).find("second run"), std::string::npos);
  EXPECT_EQ(fs::status(log_).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

  // A run that wrote nothing does not push a useful log out.
  CloseFile();
  // old_ still holds the first run here. If the empty file were moved over it, that text would be
  // lost.
  fs::resize_file(log_, 0);
  OpenFile(log_);
  Info("third run");
  EXPECT_NE(ReadText(old_).find("first run"), std::string::npos);
}

TEST_F(LogFileTest, ALogPastItsLimitMovesAsideSoBothStaySmall) {
  const size_t limit = 2000;
  OpenFile(log_, limit);
  // Two hundred lines of at least 29 characters come to nearly 6000, about three times the limit,
  // so the log has to move aside more than once.
  for (int i = 0; i < 200; ++i) Warning("line number {} of a chatty run", i);
  EXPECT_LE(fs::file_size(log_), limit);
  EXPECT_LE(fs::file_size(old_), limit);
  // The old file must be over half full: a log moved aside too early would keep little history.
  EXPECT_GT(fs::file_size(old_), limit / 2);
  EXPECT_NE(ReadText(log_).find("line number 199 of"), std::string::npos);
  EXPECT_EQ(ReadText(log_).find("line number 0 of"), std::string::npos);
}

}  // namespace
}  // namespace wz::log

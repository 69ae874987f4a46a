// The capped reader every outside file goes through: a file up to its cap
// is read whole, one byte more is refused, and what never ends (/dev/zero)
// or is no file (a folder, a link when links are refused) is refused too.
#include "platform/file_read.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "support/temp_dir.h"

namespace wz {
namespace {

using Status = FileRead::Status;

TEST(FileReadTest, AFileUpToItsCapIsReadWholeAndAnythingBiggerIsRefused) {
  test::TempDir dir;
  auto path = [&](const std::string& name) { return dir.path() + "/" + name; };
  std::ofstream(path("cap")) << std::string(1000, 'x');
  std::ofstream(path("over")) << std::string(1001, 'x');
  std::ofstream(path("empty"));
  // A sparse gigabyte: nothing on the disk, but a gigabyte to read.
  std::ofstream(path("sparse")).close();
  ASSERT_EQ(::truncate(path("sparse").c_str(), off_t(1) << 30), 0);
  ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0600), 0);  // no writer: ends at once
  ASSERT_EQ(::symlink(path("cap").c_str(), path("link").c_str()), 0);
  ::mkdir(path("folder").c_str(), 0700);
  const struct {
    const char* what;
    std::string path;
    bool followLinks;
    Status status;
    size_t bytes;
    const char* why;
  } cases[] = {
      {"exactly the cap", path("cap"), true, Status::Ok, 1000, ""},
      {"one byte over", path("over"), true, Status::TooLarge, 0, "is larger than 1000 bytes"},
      {"an empty file", path("empty"), true, Status::Ok, 0, ""},
      {"a sparse gigabyte", path("sparse"), true, Status::TooLarge, 0, "is larger than 1000 bytes"},
      {"a device that never ends", "/dev/zero", true, Status::TooLarge, 0, "is larger than 1000 bytes"},
      {"a pipe without a writer", path("pipe"), true, Status::Ok, 0, ""},
      {"a link, followed", path("link"), true, Status::Ok, 1000, ""},
      {"a link, refused", path("link"), false, Status::Failed, 0, "is a symbolic link"},
      {"a folder", path("folder"), true, Status::Failed, 0, "is a folder"},
      {"nothing", path("none"), true, Status::Missing, 0, "cannot be read (No such file or directory)"},
      {"under a file", path("cap") + "/x", true, Status::Missing, 0, "cannot be read (Not a directory)"},
  };
  for (const auto& c : cases) {
    FileRead r = ReadFileAtMost(c.path, 1000, c.followLinks);
    EXPECT_EQ(r.status, c.status) << c.what;
    EXPECT_EQ(r.bytes.size(), c.bytes) << c.what;
    EXPECT_EQ(r.why, c.why) << c.what;
  }
  EXPECT_EQ(SizeText(256 * 1024), "256 KiB");
  EXPECT_EQ(SizeText(size_t(16) << 20), "16 MiB");
  EXPECT_EQ(SizeText(1500), "1500 bytes");
}

}  // namespace
}  // namespace wz

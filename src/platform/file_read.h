#pragma once
// Reading a whole file that comes from outside the program (settings, saves,
// a shared folder, a recording's data) with a cap on its size. A file bigger
// than the cap is refused after reading at most the cap and one byte (a
// plain file by its size alone, before any reading), so a file of a
// gigabyte, /dev/zero or an endless pipe costs no more memory or time than
// the cap. Every reader of such a file goes through here, with the cap its
// job needs.
#include <cstddef>
#include <string>

namespace wz {

struct FileRead {
  enum class Status { Ok, Missing, TooLarge, Failed };
  Status status = Status::Failed;
  std::string bytes;  // the whole file when Ok
  // Missing, TooLarge and Failed: what to say of the file in a log line,
  // after its name ("is larger than 1 MiB", "cannot be read (Permission denied)").
  std::string why;
  bool ok() const { return status == Status::Ok; }
};

// `followLinks` false refuses a symbolic link (as Failed) instead of reading
// what it points at. A folder is Failed.
FileRead ReadFileAtMost(const std::string& path, size_t maxBytes, bool followLinks = true);

// A size for people: "256 KiB", "16 MiB", "300 bytes".
std::string SizeText(size_t bytes);

}  // namespace wz

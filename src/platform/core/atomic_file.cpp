/*
 * Replaces files by writing a uniquely named temporary file beside the target, syncing it and
 * renaming it over the old one. The temporary name carries the writer's process id, which
 * RemoveStaleTemporaryFiles later reads back to delete what dead processes left behind. Missing
 * parent folders are made first, and a counter of completed replacements lets callers notice that
 * something was written.
 */
#include "platform/atomic_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/log.h"

namespace wz {
namespace {

namespace fs = std::filesystem;

// The rename only survives a power cut once the folder entry is on disk too.
bool SyncFolder(const fs::path& dir) {
  // A bare file name has an empty parent path, which means the current folder.
  int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return false;
  bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

// mkstemps makes the name unique and the file 0600.
int CreateTemporaryFile(const std::string& path, std::string& tmp) {
  // Process 4211 writing save.json gets a name like save.json.4211-a1B2c3.tmp. WriterOf parses
  // this form, so the two must change together. Staying in the target's folder keeps the rename
  // within one file system.
  tmp = path + "." + std::to_string(::getpid()) + "-XXXXXX.tmp";
  return ::mkstemps(tmp.data(), 4);
}

bool WriteAndSync(int fd, const std::string& bytes) {
  size_t done = 0;
  // A write may take only part of the bytes, so the loop goes on from what was done; an
  // interrupted call is simply repeated.
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return ::fdatasync(fd) == 0;
}

// Signal 0 delivers nothing and only tests for the process. A refusal for lack of permission means
// it exists, so only ESRCH counts as gone.
bool ProcessIsGone(long pid) { return pid > 0 && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH; }

}  // namespace

// Returns an empty string on success, otherwise the reason as text. For a/b/c it checks a, then
// a/b, then a/b/c, making each missing one for the owner only.
std::string CreatePrivateFolders(const std::string& dir) {
  const fs::path target = fs::path(dir).lexically_normal();
  fs::path partial;
  for (const fs::path& part : target) {
    partial /= part;
    if (part.empty()) continue;  // the trailing "/" of "a/b/"
    const std::string name = partial == target ? std::string("it") : partial.string();
    struct stat st {};
    if (::stat(partial.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) return name + " is a file, not a folder";
      continue;
    }
    if (errno != ENOENT) return name + " cannot be reached (" + std::strerror(errno) + ")";
    // EEXIST is accepted because another process may have made the folder since the stat.
    if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST)
      return name + " cannot be made (" + std::strerror(errno) + ")";
  }
  return "";
}

namespace {
std::atomic<uint64_t> gReplaced{0};
}  // namespace

uint64_t FilesReplacedSoFar() { return gReplaced.load(std::memory_order_relaxed); }

bool WriteFileAtomically(const std::string& path, const std::string& bytes) {
  fs::path dir = fs::path(path).parent_path();
  if (!dir.empty() && !CreatePrivateFolders(dir.string()).empty()) return false;

  std::string tmp;
  int fd = CreateTemporaryFile(path, tmp);
  if (fd < 0) return false;
  bool ok = WriteAndSync(fd, bytes);
  // The close stands first in the condition so that it runs even after a failed write; its own
  // failure counts as well.
  ok = ::close(fd) == 0 && ok;
  if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
    std::remove(tmp.c_str());
    return false;
  }
  // Counted once the rename has succeeded, whatever the folder sync then returns.
  gReplaced.fetch_add(1, std::memory_order_relaxed);
  return SyncFolder(dir);
}

namespace {

// The writer's process id in a temporary file's name ("<name>.<pid>-XXXXXX.tmp"),
// or -1 when the name is not one of ours.
long WriterOf(std::string_view name) {
  // Works from the end of the name: save.json.4211-a1B2c3.tmp loses .tmp, the six unique
  // characters and the hyphen, and the digits after the last dot give 4211.
  constexpr std::string_view kTail = ".tmp";
  constexpr size_t kUnique = 6;
  if (name.size() < kTail.size() || name.substr(name.size() - kTail.size()) != kTail) return -1;
  name.remove_suffix(kTail.size());
  if (name.size() < kUnique + 1) return -1;
  for (char c : name.substr(name.size() - kUnique))
    if (!std::isalnum(static_cast<unsigned char>(c))) return -1;
  name.remove_suffix(kUnique);
  if (name.back() != '-') return -1;
  name.remove_suffix(1);
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return -1;
  std::string_view digits = name.substr(dot + 1);
  // Nine digits at most keep the number within a 32-bit long.
  if (digits.size() > 9) return -1;
  long pid = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return -1;
    pid = pid * 10 + (c - '0');
  }
  return pid;
}

}  // namespace

int RemoveStaleTemporaryFiles(const std::string& dir) {
  int removed = 0;
  std::error_code ec;
  // A folder that can't be opened sets ec and yields no entries, so the result is 0 rather than an
  // exception.
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    const std::string name = entry.path().filename().string();
    long writer = WriterOf(name);
    if (writer < 0 || !entry.is_regular_file(ec)) continue;
    // A live writer (another copy of the game on the same folder) keeps its file.
    if (!ProcessIsGone(writer)) continue;
    if (fs::remove(entry.path(), ec)) {
      log::Info("Removed {}, left by a save that was interrupted", name);
      ++removed;
    }
  }
  return removed;
}

}  // namespace wz

#include "platform/core/atomic_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <regex>
#include <system_error>

#include "platform/log.h"

namespace wz {
namespace {

namespace fs = std::filesystem;

// The rename only survives a power cut once the folder entry is on disk too.
bool SyncFolder(const fs::path& dir) {
  int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return false;
  bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

// mkstemps makes the name unique and the file 0600.
int CreateTemporaryFile(const std::string& path, std::string& tmp) {
  tmp = path + "." + std::to_string(::getpid()) + "-XXXXXX.tmp";
  return ::mkstemps(tmp.data(), 4);
}

bool WriteAndSync(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return ::fdatasync(fd) == 0;
}

bool ProcessIsGone(long pid) { return pid > 0 && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH; }

}  // namespace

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
    if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST)
      return name + " cannot be made (" + std::strerror(errno) + ")";
  }
  return "";
}

bool WriteFileAtomically(const std::string& path, const std::string& bytes) {
  fs::path dir = fs::path(path).parent_path();
  if (!dir.empty() && !CreatePrivateFolders(dir.string()).empty()) return false;

  std::string tmp;
  int fd = CreateTemporaryFile(path, tmp);
  if (fd < 0) return false;
  bool ok = WriteAndSync(fd, bytes);
  ok = ::close(fd) == 0 && ok;
  if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
    std::remove(tmp.c_str());
    return false;
  }
  return SyncFolder(dir);
}

int RemoveStaleTemporaryFiles(const std::string& dir) {
  static const std::regex kTemporary(R"(.+\.([0-9]+)-[A-Za-z0-9]{6}\.tmp)");
  int removed = 0;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    const std::string name = entry.path().filename().string();
    std::smatch m;
    if (!std::regex_match(name, m, kTemporary) || !entry.is_regular_file(ec)) continue;
    // A live writer (another copy of the game on the same folder) keeps its file.
    if (!ProcessIsGone(std::strtol(m[1].str().c_str(), nullptr, 10))) continue;
    if (fs::remove(entry.path(), ec)) {
      log::Info("Removed {}, left by a save that was interrupted", name);
      ++removed;
    }
  }
  return removed;
}

}  // namespace wz

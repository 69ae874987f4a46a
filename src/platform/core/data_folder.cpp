#include "platform/data_folder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/atomic_file.h"

namespace wz {
namespace {

namespace fs = std::filesystem;

bool IsAbsolute(const char* path) { return path && path[0] == '/'; }

}  // namespace

std::string DataDirFor(const char* xdgDataHome, const char* home) {
  // Relative or empty values are invalid by the XDG rules: an empty one would
  // otherwise put the saves at the root of the file system.
  fs::path base;
  if (IsAbsolute(xdgDataHome))
    base = xdgDataHome;
  else if (IsAbsolute(home))
    base = fs::path(home) / ".local" / "share";
  else
    return "";
  return (base / kDataFolderOrganisation / kDataFolderApplication).lexically_normal().string();
}

std::string PrepareDataDir(const std::string& dir) {
  if (dir.empty()) return "there is no home folder to keep it in";
  if (std::string problem = CreatePrivateFolders(dir); !problem.empty()) return problem;
  // Only a real write tells: a read-only file system passes every permission check.
  std::string probe = (fs::path(dir) / ".wobble-probe-XXXXXX").string();
  int fd = ::mkstemp(probe.data());
  if (fd < 0) return std::string("no file can be written in it (") + std::strerror(errno) + ")";
  ::close(fd);
  ::unlink(probe.c_str());
  return "";
}

}  // namespace wz

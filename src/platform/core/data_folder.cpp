#include "platform/data_folder.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/core/atomic_file.h"

#if !defined(__linux__) || defined(__ANDROID__)
#include <SDL.h>
#endif

namespace wz {
namespace {

namespace fs = std::filesystem;

constexpr const char* kOrganisation = "WobbleZoo";
constexpr const char* kApplication = "WobbleZoo";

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
  return (base / kOrganisation / kApplication).lexically_normal().string();
}

std::string DefaultDataDir() {
#if defined(__linux__) && !defined(__ANDROID__)
  const char* home = std::getenv("HOME");
  if (!IsAbsolute(home)) {
    if (const passwd* pw = getpwuid(getuid())) home = pw->pw_dir;
  }
  std::string dir = DataDirFor(std::getenv("XDG_DATA_HOME"), home);
#else
  // Elsewhere the platform's own per-user folder (which SDL creates).
  std::string dir;
  if (char* pref = SDL_GetPrefPath(kOrganisation, kApplication)) {
    dir = pref;
    SDL_free(pref);
  }
#endif
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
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

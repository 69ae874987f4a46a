// Where the desktop keeps the player's data and finds the game's files.
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/data_folder.h"
#include "platform/install_layout.h"
#include "platform/sdl/sdl_system.h"

namespace wz {

std::string DefaultDataDir() {
#if defined(__linux__) && !defined(__ANDROID__)
  const char* home = std::getenv("HOME");
  if (!home || home[0] != '/') {
    if (const passwd* pw = getpwuid(getuid())) home = pw->pw_dir;
  }
  std::string dir = DataDirFor(std::getenv("XDG_DATA_HOME"), home);
#else
  // Elsewhere the platform's own per-user folder (which SDL creates).
  std::string dir = sdl::PrefPath(kDataFolderOrganisation, kDataFolderApplication);
#endif
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

std::string FindAssetsDir(const std::string& builtDir) { return FindAssetsDir(sdl::BasePath(), builtDir); }

}  // namespace wz

/*
 * Finds the folder to read assets from: a folder near the program counts only if it holds a known
 * catalogue file, and otherwise the caller's build folder is returned.
 */
#include "platform/install_layout.h"

#include <filesystem>
#include <system_error>

#ifndef WOBBLE_INSTALLED_ASSETS
#define WOBBLE_INSTALLED_ASSETS "../share/wobble-zoo"
#endif

namespace wz {
namespace {

bool HoldsAssets(const std::filesystem::path& dir) {
  std::error_code ec;
  return std::filesystem::is_regular_file(dir / "animals" / "catalogue.json", ec);
}

}  // namespace

std::string FindAssetsDir(const std::string& programDir, const std::string& builtDir) {
  if (!programDir.empty()) {
    const std::filesystem::path base(programDir);
    for (const auto& candidate : {base / WOBBLE_INSTALLED_ASSETS, base / "assets"}) {
      if (HoldsAssets(candidate)) return candidate.lexically_normal().string();
    }
  }
  // Returned without a check, so it may not exist.
  return builtDir;
}

}  // namespace wz

// Finding the assets from where the program lies: installed, in its build
// folder, or the folder the build made.
#include "platform/install_layout.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/temp_dir.h"

namespace wz {
namespace {

namespace fs = std::filesystem;

void MakeAssets(const fs::path& dir) {
  fs::create_directories(dir / "animals");
  std::ofstream(dir / "animals" / "catalogue.json") << "[]";
}

TEST(InstallLayout, InstalledAssetsBesideTheProgramComeFirst) {
  test::TempDir tmp;
  const fs::path prefix = fs::path(tmp.path()) / "usr";
  const std::string bin = (prefix / "bin").string() + "/";
  fs::create_directories(prefix / "bin");
  const std::string built = "/nowhere/build/assets";

  // Nothing beside the program: the folder the build made.
  EXPECT_EQ(FindAssetsDir(bin, built), built);
  // A folder without the catalogue does not count.
  fs::create_directories(prefix / "share" / "wobble-zoo");
  EXPECT_EQ(FindAssetsDir(bin, built), built);
  // A build folder keeps its assets beside the program.
  MakeAssets(prefix / "bin" / "assets");
  EXPECT_EQ(FindAssetsDir(bin, built), (prefix / "bin" / "assets").string());
  // Installed: <prefix>/bin/wobble reads <prefix>/share/wobble-zoo.
  MakeAssets(prefix / "share" / "wobble-zoo");
  EXPECT_EQ(FindAssetsDir(bin, built), (prefix / "share" / "wobble-zoo").string());
  EXPECT_EQ(FindAssetsDir("", built), built);
}

TEST(InstallLayout, TheRunningTestsFindTheirBuildsAssets) {
  // The test program lies in the build folder, beside the assets it made.
  EXPECT_EQ(fs::path(FindAssetsDir("/nowhere")), fs::path(WOBBLE_ASSETS_DIR).lexically_normal());
}

}  // namespace
}  // namespace wz

// The program's command line and its start-up failures, run as a real process.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "support/game_fixture.h"

namespace {

// Starts at -1 with empty text, so a program that could not be run never looks like a successful
// exit.
struct Result {
  int status;
  std::string output;
};

// Runs the program through the shell and returns once it has ended. The shell splits `args` at
// spaces, so one string can carry several flags, and a path inside it must hold no spaces.
Result RunWobble(const std::string& args) {
  // Variables placed before the command apply to that process alone. The dummy drivers let it run
  // with no display or sound device, and `2>&1` puts error messages into the same text as normal
  // output.
  std::string cmd = std::string("SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy WOBBLE_QUIET_LOG=1 ") + WOBBLE_BINARY +
                    " " + args + " 2>&1";
  Result r{-1, ""};
  FILE* p = popen(cmd.c_str(), "r");
  std::array<char, 512> buf;
  while (p && fgets(buf.data(), buf.size(), p)) r.output += buf.data();
  // pclose waits for the process to end, so the files it wrote are complete when a test looks at
  // them.
  int st = p ? pclose(p) : -1;
  // WEXITSTATUS has a meaning only after a normal exit; anything else stays -1, which no exit code
  // can equal.
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

TEST(CommandLine, HelpUnknownFlagsAndBadCombinations) {
  Result help = RunWobble("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.output.find("--headless"), std::string::npos);
  EXPECT_NE(help.output.find("saves"), std::string::npos);
  Result unknown = RunWobble("--no-such-flag");
  EXPECT_EQ(unknown.status, 2);
  EXPECT_NE(unknown.output.find("Usage"), std::string::npos);
  EXPECT_EQ(RunWobble("--bot").status, 2);  // the bot needs --headless
}

TEST(CommandLine, ABrokenAssetStopsTheStartWithAMessageNamingIt) {
  test::TempDir dir;
  std::string assets = dir.path() + "/assets";
  // The test damages files, so it works on a copy of the assets.
  std::filesystem::copy(WOBBLE_ASSETS_DIR, assets, std::filesystem::copy_options::recursive);
  std::filesystem::remove(assets + "/sounds/merge.ogg");
  Result missing = RunWobble("--headless --seconds 1 --data-dir " + dir.path() + " --assets " + assets);
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.output.find("sounds/merge.ogg"), std::string::npos) << missing.output;

  std::ifstream in(assets + "/animals/catalogue.json");
  std::string text((std::istreambuf_iterator<char>(in)), {});
  in.close();
  // Give the second animal the id of the first one.
  size_t second = text.find("\"id\": 1,");
  ASSERT_NE(second, std::string::npos);
  // Both texts are 8 characters long, so the rest of the file keeps its place. The comma in the
  // search keeps ids such as 12 from matching.
  text.replace(second, 8, "\"id\": 0,");
  // The temporary stream closes at the end of this statement, so the new text is on disk before
  // the program reads it.
  std::ofstream(assets + "/animals/catalogue.json") << text;
  // Puts the sound back, so that the duplicate id is the only thing left to stop the second start.
  std::filesystem::copy(WOBBLE_ASSETS_DIR "/sounds/merge.ogg", assets + "/sounds/merge.ogg");
  Result broken = RunWobble("--headless --seconds 1 --data-dir " + dir.path() + " --assets " + assets);
  EXPECT_EQ(broken.status, 1);
  EXPECT_NE(broken.output.find("catalogue.json"), std::string::npos) << broken.output;
  EXPECT_NE(broken.output.find("id"), std::string::npos);
}

TEST(CommandLine, SaveInspectorPrintsEveryFileAndChangesNothing) {
  test::TempDir dir;
  // A save that does not exist is a normal state: it is printed as missing and the status stays 0.
  Result empty = RunWobble("saves --data-dir " + dir.path());
  EXPECT_EQ(empty.status, 0);
  EXPECT_NE(empty.output.find("H_player_stats_data: missing"), std::string::npos) << empty.output;
  ASSERT_EQ(RunWobble("--headless --bot --seconds 6 --data-dir " + dir.path()).status, 0);
  // Taken after the game has exited, so a later change of the time could come only from the
  // inspector.
  auto stamp = std::filesystem::last_write_time(dir.path() + "/H_player_stats_data.dat");
  Result saves = RunWobble("saves --data-dir " + dir.path());
  EXPECT_EQ(saves.status, 0);
  // Only the beginning of the record is compared, because the values depend on how the bot played.
  EXPECT_NE(saves.output.find(R"(H_player_stats_data: {"highscore":)"), std::string::npos) << saves.output;
  EXPECT_NE(saves.output.find(R"(H_game_field_data: {"Items":[)"), std::string::npos) << saves.output;
  EXPECT_NE(saves.output.find("H_inventory_data: "), std::string::npos) << saves.output;
  EXPECT_EQ(std::filesystem::last_write_time(dir.path() + "/H_player_stats_data.dat"), stamp);
  // A damaged file is reported, and the inspector says so in its exit status.
  std::ofstream(dir.path() + "/H_game_field_data.dat", std::ios::binary) << "garbage";
  Result damaged = RunWobble("saves --data-dir " + dir.path());
  EXPECT_EQ(damaged.status, 1);
  EXPECT_NE(damaged.output.find("H_game_field_data: cannot be opened"), std::string::npos) << damaged.output;
}

}  // namespace

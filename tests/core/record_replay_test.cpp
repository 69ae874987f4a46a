// Recorded games played back by the real program: a bot game of a few
// minutes replays to the bit, and a recording changed by one input event
// says at which frame the replay went its own way.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "core/app_startup.h"
#include "gameplay/bot.h"
#include "platform/engine.h"
#include "platform/game_record.h"
#include "platform/local/local_ad_network.h"
#include "platform/local/stand_ins.h"
#include "platform/tween.h"
#include "support/run_wobble.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using test::Lines;
using test::ReadText;
using test::Result;
using test::RunWobble;

void WriteLines(const std::string& path, const std::vector<std::string>& lines) {
  std::ofstream out(path, std::ios::binary);
  for (const std::string& l : lines) out << l << "\n";
}

class RecordReplay : public ::testing::Test {
 protected:
  test::TempDir dir;
  std::string Path(const std::string& name) const { return dir.path() + "/" + name; }
};

TEST_F(RecordReplay, ABotGameOfTwoMinutesReplaysToTheBitAndAChangedInputDiverges) {
  const std::string rec = Path("game.rec");
  Result made = RunWobble("--headless --bot --seconds 120 --seed 11 --record " + rec, "", true, 300);
  ASSERT_EQ(made.status, 0) << made.output;
  // It holds a copy of the player's saves.
  struct stat st {};
  ASSERT_EQ(::stat(rec.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  Result same = RunWobble("--headless --replay " + rec, "", true, 300);
  EXPECT_EQ(same.status, 0) << same.output;
  EXPECT_NE(same.out.find("Replay matches the recording: 7200 frames"), std::string::npos) << same.out;
  EXPECT_NE(same.out.find("bit for bit"), std::string::npos) << same.out;

  // The bot's first drag, moved elsewhere: the game goes another way from that frame.
  std::vector<std::string> lines = Lines(ReadText(rec));
  const std::regex move(R"re(^\{"f":(\d+),.*"in":\[\["move",([-0-9.]+),)re");
  std::smatch m;
  size_t at = 0;
  for (size_t i = 1; i < lines.size() && !at; ++i)
    if (std::regex_search(lines[i], m, move)) at = i;
  ASSERT_NE(at, 0u) << "the bot never dragged";
  std::regex_search(lines[at], m, move);
  const std::string frame = m[1];
  lines[at].replace(size_t(m.position(2)), size_t(m.length(2)), "20.5");
  const std::string changed = Path("changed.rec");
  WriteLines(changed, lines);
  Result other = RunWobble("--headless --replay " + changed, "", true, 300);
  EXPECT_EQ(other.status, 3) << other.output;
  EXPECT_NE(other.out.find("Replay diverged at frame " + frame + ":"), std::string::npos) << other.out;
}

TEST_F(RecordReplay, AChangedEndStateIsReportedAndAFileThatIsNoRecordingIsRefused) {
  const std::string rec = Path("short.rec");
  ASSERT_EQ(RunWobble("--headless --bot --seconds 20 --seed 4 --record " + rec).status, 0);
  std::vector<std::string> lines = Lines(ReadText(rec));
  ASSERT_NE(lines.back().find("\"score "), std::string::npos) << lines.back();
  // The last line keeps the game's final state; a different score there is
  // a different ending, even though every frame replayed the same.
  lines.back() = std::regex_replace(lines.back(), std::regex(R"("score \d+")"), "\"score 999999\"");
  const std::string changed = Path("ending.rec");
  WriteLines(changed, lines);
  Result ending = RunWobble("--headless --replay " + changed);
  EXPECT_EQ(ending.status, 3) << ending.output;
  EXPECT_NE(ending.out.find("the game ended otherwise"), std::string::npos) << ending.out;

  // Not a recording: half a header, a header of another kind, a seed of the wrong kind.
  const struct {
    const char* what;
    std::string text;
  } bad[] = {
      {"half a header", lines[0].substr(0, lines[0].size() / 2)},
      {"another file", R"({"wobble_record": 7, "seed": 1})"},
      {"a seed of text", R"({"wobble_record": 1, "seed": "one"})"},
      {"an output of text", R"({"wobble_record": 1, "seed": 1, "output": ["a", "b"]})"},
  };
  for (const auto& b : bad) {
    WriteLines(Path("bad.rec"), {b.text});
    Result r = RunWobble("--headless --replay " + Path("bad.rec"));
    EXPECT_EQ(r.status, 1) << b.what << ": " << r.output;
    EXPECT_NE(r.err.find("wobble: cannot replay: "), std::string::npos) << b.what << ": " << r.err;
  }
}

// A game recorded one way replays the other: headless into the window, and
// from the window back to headless. The window is SDL's dummy video driver
// (no display needed) and runs at the recorded pace, so the games are short;
// they hold the sign-in chain with its cloud commit and the first drops.
class RecordReplayInTheWindow : public RecordReplay {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
  }
  // The game in a window on `dataDir` with `record` (made or played back):
  // a replay runs to its end; a recording is played by the bot for
  // `seconds`. Returns the exit status and, for a replay, its verdict.
  std::pair<int, std::string> InTheWindow(const std::string& dataDir, std::unique_ptr<wz::GameRecord> record,
                                          float seconds = 0) {
    wz::EngineConfig config;
    config.headless = false;
    config.audio = false;
    config.restoreWindow = false;
    config.dataDir = dataDir;
    config.assetsDir = WOBBLE_ASSETS_DIR;
    config.seed = record->seed();
    wz::GameRecord* r = record.get();
    AppStartup app(config);
    const bool recordedHeadless = r->replaying();  // these tests replay headless games only
    app.UseRecord(std::move(record));
    // Its adverts close as where it was recorded.
    EXPECT_EQ(wz::local::Current().ads().advertsCloseThemselves(), recordedHeadless);
    if (!r->replaying()) {
      const uint64_t seed = *config.seed;
      wz::DelayedCall(
          0, [seed] { Bot::Attach(seed); }, true);
      wz::DelayedCall(
          seconds, [] { wz::Engine::Get().Quit(0); }, true);
    }
    const int status = app.RunWindow();
    return {status, r->verdict()};
  }
};

TEST_F(RecordReplayInTheWindow, AHeadlessRecordingReplaysInTheWindowToTheBit) {
  const std::string rec = Path("headless.rec");
  ASSERT_EQ(RunWobble("--headless --bot --seconds 3 --seed 21 --record " + rec).status, 0);
  std::string error;
  auto replay = wz::GameRecord::Replay(rec, error);
  ASSERT_TRUE(replay) << error;
  ASSERT_TRUE(replay->RestoreDataFolder(Path("replay"), error)) << error;
  auto [status, verdict] = InTheWindow(Path("replay"), std::move(replay));
  EXPECT_EQ(status, 0) << verdict;
  EXPECT_NE(verdict.find("Replay matches the recording: 180 frames"), std::string::npos) << verdict;
}

TEST_F(RecordReplayInTheWindow, AWindowRecordingReplaysHeadlessToTheBit) {
  const std::string rec = Path("window.rec");
  std::string error;
  fs::create_directories(Path("played"));
  auto record = wz::GameRecord::Record(rec, Path("played"), 22, error);
  ASSERT_TRUE(record) << error;
  ASSERT_EQ(InTheWindow(Path("played"), std::move(record), 3).first, 0);
  std::vector<std::string> lines = Lines(ReadText(rec));
  ASSERT_GT(lines.size(), 150u);
  ASSERT_NE(lines.back().find("\"end\""), std::string::npos) << "the recording has its final state";
  Result same = RunWobble("--headless --replay " + rec, "", true, 120);
  EXPECT_EQ(same.status, 0) << same.output;
  EXPECT_NE(same.out.find("Replay matches the recording"), std::string::npos) << same.out;
  EXPECT_NE(same.out.find("bit for bit"), std::string::npos) << same.out;
}

}  // namespace

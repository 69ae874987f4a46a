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

#include "app/app_startup.h"
#include "gameplay/bot.h"
#include "platform/crypto.h"
#include "platform/engine.h"
#include "platform/game_record.h"
#include "platform/local/local_ad_network.h"
#include "platform/local/stand_ins.h"
#include "platform/tween.h"
#include "support/hostile_input.h"
#include "support/loopback_server.h"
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

namespace fs = std::filesystem;

std::string Base64(const std::string& bytes) {
  return wz::crypto::Base64Encode(wz::crypto::Bytes(bytes.begin(), bytes.end()));
}

// A recording's header line with one more file in its copy of the data folder.
std::string WithDataFile(const std::string& header, const std::string& name, const std::string& bytes) {
  const std::string data = "\"data\":{";
  const size_t at = header.find(data) + data.size();
  const bool empty = header[at] == '}';
  return header.substr(0, at) + "\"" + name + "\":\"" + Base64(bytes) + "\"" + (empty ? "" : ",") +
         header.substr(at);
}

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class RecordReplay : public ::testing::Test {
 protected:
  test::TempDir dir;
  std::string Path(const std::string& name) const { return dir.path() + "/" + name; }
  // The lines of a short game recorded headless (`more` adds options).
  std::vector<std::string> Recorded(const std::string& name, const std::string& more = "") {
    const Result made = RunWobble("--headless --seconds 3 --seed 4 --record " + Path(name) + " " + more);
    EXPECT_EQ(made.status, 0) << made.output;
    return Lines(ReadText(Path(name)));
  }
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

// Recordings no game makes, as a crafted bug report would be: each is
// refused before anything starts, with what is wrong, at no more cost than
// its caps (a line of /dev/zero never ended; a value nested 100 000 deep ended
// the replay when the final state was compared).
TEST_F(RecordReplay, ARecordingNoGameMakesIsRefusedBeforeAnythingStarts) {
  const std::vector<std::string> lines = Recorded("good.rec");
  ASSERT_GT(lines.size(), 3u);
  const std::string& header = lines[0];
  auto withLine = [&](size_t i, const std::string& line) {
    std::vector<std::string> changed = lines;
    changed[i] = line;
    return changed;
  };
  auto frameWith = [&](const std::string& from, const std::string& to) {
    return withLine(1, std::regex_replace(lines[1], std::regex(from), to));
  };
  auto withData = [&](const std::string& name, const std::string& bytes) {
    return withLine(0, WithDataFile(header, name, bytes));
  };
  const std::string end = R"({"end":)" + std::to_string(lines.size() - 2) + R"(,"state":[)";
  const struct {
    const char* what;
    std::vector<std::string> text;
    const char* said;
  } cases[] = {
      {"a final state holding a value nested 100 000 deep",
       withLine(lines.size() - 1, end + test::Nested(test::kDeep) + "]}"), "a line nested deeper than 32 levels"},
      {"a format number no integer holds",
       withLine(0, std::regex_replace(header, std::regex(R"("wobble_record":1)"), R"("wobble_record":1e30)")),
       "not a Wobble Zoo recording of format 1"},
      {"a frame that ran -1 actions of other threads", frameWith(R"(,"h":)", R"(,"posted":-1,"h":)"),
       "a count of handed-over actions that is not a whole number"},
      {"a time step of 1e30 s", frameWith(R"("dt":[0-9.e-]+)", R"("dt":1e30)"), "steps no game takes"},
      {"a pointer far off every screen", frameWith(R"(,"h":)", R"(,"in":[["down",3e38,10]],"h":)"),
       "an input event that cannot be read"},
      {"a picture size of no screen",
       withLine(0, std::regex_replace(header, std::regex(R"("output":\[[^\]]*\])"), R"("output":[-540,960])")),
       "a picture size that no screen has"},
      {"a data file whose name a NUL cuts short", withData("settings.json\\u0000.x", "{}"), "a damaged data file"},
      {"a data file with an empty part in its name", withData("cloud//x", "{}"), "a damaged data file"},
      {"a copy of the data folder of 17 MiB", withData("big", std::string(size_t(17) << 20, 'x')),
       "a copy of the data folder of more than 16 MB"},
      {"a first line over 24 MiB", withData("bigger", std::string(size_t(19) << 20, 'x')),
       "a line longer than 24 MiB"},
  };
  for (const auto& c : cases) {
    WriteLines(Path("bad.rec"), c.text);
    Result r = RunWobble("--headless --replay " + Path("bad.rec"));
    EXPECT_EQ(r.status, 1) << c.what << ": " << r.output;
    EXPECT_NE(r.err.find("wobble: cannot replay: "), std::string::npos) << c.what << ": " << r.err;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << c.what << ": " << r.err;
  }
  Result zero = RunWobble("--headless --replay /dev/zero", "", true, 20);
  EXPECT_EQ(zero.status, 1) << zero.output;
  EXPECT_NE(zero.err.find("/dev/zero, line 1: not a Wobble Zoo recording"), std::string::npos) << zero.err;
  // The good recording itself still replays.
  EXPECT_EQ(RunWobble("--headless --replay " + Path("good.rec")).status, 0);
}

// A recording is shared as a bug report: its stand-in settings could name any
// folder or address. A replay runs on --stand-ins (or the defaults) and says
// before it starts which settings the recording was made with otherwise.
TEST_F(RecordReplay, AReplayRunsOnItsOwnStandInsAndSaysWhichTheRecordingHadOtherwise) {
  const std::string settings = Path("close-later.json");
  std::ofstream(settings) << R"({"ads": {"headlessCloseSeconds": 6}})";
  Recorded("with.rec", "--stand-ins " + settings);
  Result defaults = RunWobble("--headless --replay " + Path("with.rec"));
  EXPECT_EQ(defaults.status, 0) << defaults.output;
  EXPECT_EQ(Count(defaults.err, "wobble: this replay runs on the default stand-in settings"), 1u) << defaults.err;
  EXPECT_NE(defaults.err.find("ads.headlessCloseSeconds: 6 in the recording, the default in this replay"),
            std::string::npos)
      << defaults.err;
  Result same = RunWobble("--headless --replay " + Path("with.rec") + " --stand-ins " + settings);
  EXPECT_EQ(same.status, 0) << same.output;
  EXPECT_EQ(same.err.find("this replay runs on"), std::string::npos) << same.err;

  // A crafted recording whose copy of the data folder brings settings: a
  // cloud folder elsewhere and an address to send requests to.
  test::LoopbackServer spy;
  int requests = 0;
  spy.server.Get("/.*", [&](const httplib::Request&, httplib::Response& res) {
    ++requests;
    res.set_content("{}", "application/json");
  });
  spy.Start();
  const std::string outside = Path("outside-cloud");
  std::vector<std::string> lines = Recorded("plain.rec");
  const std::string crafted = R"({"gamesServices": {"cloudDir": ")" + outside + R"("}, "remoteSettings": {"url": ")" +
                              spy.Url("/settings") + R"(", "probeUrl": ")" + spy.Url("/probe") + R"("}})";
  lines[0] = WithDataFile(lines[0], "settings.json", crafted);
  WriteLines(Path("crafted.rec"), lines);
  Result r = RunWobble("--headless --replay " + Path("crafted.rec"));
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.out.find("Replay matches the recording"), std::string::npos) << r.out;
  EXPECT_FALSE(fs::exists(outside)) << "the replay used the recording's cloud folder";
  EXPECT_EQ(requests, 0) << "the replay sent requests to the recording's address";
  for (const char* key : {"gamesServices.cloudDir: \"", "remoteSettings.url: \"", "remoteSettings.probeUrl: \""})
    EXPECT_NE(r.err.find(key), std::string::npos) << key << " in " << r.err;
  spy.Stop();
}

// --record writes only into a file that is its own to write.
TEST_F(RecordReplay, RecordRefusesATargetItMayNotOverwrite) {
  const std::string data = Path("data");
  ASSERT_EQ(RunWobble("--headless --bot --seconds 6 --seed 2 --data-dir " + data).status, 0);
  const std::string stats = data + "/H_player_stats_data.dat";
  const std::string saved = ReadText(stats);
  ASSERT_FALSE(saved.empty());
  std::ofstream(Path("notes.txt")) << "my notes\n";
  fs::create_symlink(stats, Path("link-to-stats"));
  fs::create_directories(Path("folder"));
  const struct {
    const char* what;
    std::string target;
    const char* said;
  } refused[] = {
      {"a save of the data folder", stats, "is inside the data folder"},
      {"a new file in the data folder's cloud", data + "/cloud/game.rec", "is inside the data folder"},
      {"a link to a save", Path("link-to-stats"), "is inside the data folder"},
      {"a file that is no recording", Path("notes.txt"), "exists and is not a recording"},
      {"a file of the system", "/proc/version", "exists and is not a recording"},
      {"a folder", Path("folder"), "is a folder"},
  };
  for (const auto& c : refused) {
    Result r = RunWobble("--headless --seconds 1 --data-dir " + data + " --record " + c.target);
    EXPECT_EQ(r.status, 2) << c.what << ": " << r.output;
    EXPECT_NE(r.err.find("wobble: cannot record: '" + c.target + "' " + c.said), std::string::npos)
        << c.what << ": " << r.err;
  }
  EXPECT_EQ(ReadText(stats), saved);
  EXPECT_EQ(ReadText(Path("notes.txt")), "my notes\n");
  EXPECT_FALSE(fs::exists(data + "/cloud/game.rec"));
  // A recording and an empty file may be written over.
  Recorded("again.rec");
  std::ofstream(Path("empty.rec")).close();
  for (const char* name : {"again.rec", "empty.rec"})
    EXPECT_EQ(RunWobble("--headless --seconds 1 --record " + Path(name)).status, 0) << name;
}

// A recording that cannot be written: one error line, the game plays (and
// saves) on, and the exit status says the recording is incomplete.
TEST_F(RecordReplay, ARecordingThatCannotBeWrittenSaysSoOnceAndTheGamePlaysOn) {
  const std::string data = Path("data");
  Result r = RunWobble("--headless --bot --seconds 8 --seed 3 --data-dir " + data + " --record /dev/full", "", false);
  EXPECT_EQ(r.status, 4) << r.output;
  EXPECT_EQ(Count(r.err, "The recording /dev/full cannot be written (No space left on device)"), 1u) << r.err;
  EXPECT_EQ(Count(r.err, "[E]"), 1u) << r.err;
  const std::string log = ReadText(data + "/wobble.log");
  EXPECT_NE(log.find("recording stops here, incomplete"), std::string::npos);
  // The bot played on past the failure: its drops were saved.
  Result saves = RunWobble("saves --data-dir " + data);
  EXPECT_TRUE(std::regex_search(saves.out, std::regex(R"("step":[1-9])"))) << saves.out;
}

// A link in the data folder may lead anywhere (an outside file, the player's
// home): a recording meant to be shared leaves it out of its copy, with a line.
TEST_F(RecordReplay, LinksInTheDataFolderAreLeftOutOfTheCopy) {
  const std::string data = Path("data");
  ASSERT_EQ(RunWobble("--headless --bot --seconds 4 --seed 2 --data-dir " + data).status, 0);
  const std::string secret = "the player's private letter";
  std::ofstream(Path("letter.txt")) << secret;
  fs::create_symlink(Path("letter.txt"), data + "/letter.txt");
  fs::create_directories(Path("home"));
  std::ofstream(Path("home/diary.txt")) << secret;
  fs::create_directory_symlink(Path("home"), data + "/home");
  Result made = RunWobble("--headless --seconds 3 --seed 4 --data-dir " + data + " --record " + Path("l.rec"), "",
                          false);
  ASSERT_EQ(made.status, 0) << made.output;
  EXPECT_EQ(Count(made.err, "leaves out of its copy of the data folder: home (a symbolic link), letter.txt (a "
                            "symbolic link)"),
            1u)
      << made.err;
  const std::string recording = ReadText(Path("l.rec"));
  EXPECT_EQ(recording.find(Base64(secret)), std::string::npos);
  EXPECT_EQ(recording.find("letter.txt"), std::string::npos);
  EXPECT_NE(recording.find("H_player_stats_data.dat"), std::string::npos) << "the saves are in the copy";
  EXPECT_EQ(RunWobble("--headless --replay " + Path("l.rec")).status, 0);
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
  auto record = wz::GameRecord::Record(rec, Path("played"), 22, "", error);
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

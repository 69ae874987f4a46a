// The games services' cloud folder: saved games with versions, conflicts
// settled by the longest played time, the leaderboard and the achievements,
// names that cannot leave their folder, and a commit killed at any moment
// that never leaves a saved game unreadable.
#include "platform/local/cloud_folder.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>

#include <nlohmann/json.hpp>

#include "platform/log.h"
#include "support/hostile_input.h"
#include "support/temp_dir.h"

namespace wz::local {
namespace {

using games_services::PlayedTime;
using games_services::SavedGame;
using games_services::SavedGameUpdate;

// Bytes and Text copy byte for byte by iterator range, so what one makes the other gives back
// unchanged, NUL bytes and bytes over 127 included.
std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }
std::string Text(const std::vector<uint8_t>& b) { return {b.begin(), b.end()}; }

// Takes seconds but fills in milliseconds: Update(90) carries PlayedTime(90'000), which is why the
// expectations below multiply by 1000.
SavedGameUpdate Update(int seconds, const std::string& description = "") {
  return {PlayedTime(seconds * 1000), description};
}

class CloudFolderTest : public ::testing::Test {
 protected:
  // A file of the folder as another device (or a hand) left it.
  void Write(const std::string& relative, const std::string& text) {
    // Goes straight to disk under the root and around CloudFolder, so the text may be anything,
    // valid or not.
    const std::filesystem::path p = std::filesystem::path(cloud.root()) / relative;
    // An output stream creates no folders, and a test may write here before any request has made
    // them.
    std::filesystem::create_directories(p.parent_path());
    // The temporary stream is closed at the end of the statement, so the whole text is on disk
    // before the next request reads it.
    std::ofstream(p, std::ios::binary) << text;
  }

  // Must stay above cloud: members are initialized in order of declaration and cloud takes its
  // path from dir. Destruction runs the other way, so the directory outlives the object that works
  // in it.
  test::TempDir dir;
  CloudFolder cloud{dir.path() + "/cloud"};
};

TEST_F(CloudFolderTest, OpeningAnUnknownNameCreatesItEmpty) {
  // An account nobody has used gives an empty list, not a failed request; failure is a result
  // without a value.
  EXPECT_TRUE(cloud.List("Ann")->empty());
  auto game = cloud.Open("Ann", "default_save_jelly");
  ASSERT_TRUE(game);
  EXPECT_TRUE(game->isOpen);
  EXPECT_EQ(game->name, "default_save_jelly");
  EXPECT_EQ(game->playedTime, PlayedTime(0));
  // A failed read has no value and would not equal the empty vector, so this tells "nothing saved
  // yet" from "cannot be read".
  EXPECT_EQ(cloud.Read("Ann", *game), std::vector<uint8_t>{});
  // The open alone is enough for the name to be listed; no commit has been made.
  auto list = cloud.List("Ann");
  ASSERT_EQ(list->size(), 1u);
  EXPECT_EQ((*list)[0].name, "default_save_jelly");
  EXPECT_TRUE(cloud.List("Bob")->empty()) << "each account has its own saved games";
}

TEST_F(CloudFolderTest, ACommitIsReadBackWithItsMetadata) {
  auto opened = cloud.Open("Ann", "save");
  auto stored = cloud.Commit("Ann", *opened, Update(90, "Saved at noon"), Bytes("state one"));
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->playedTime, PlayedTime(90'000));
  EXPECT_EQ(stored->description, "Saved at noon");
  auto again = cloud.Open("Ann", "save");
  EXPECT_EQ(again->playedTime, PlayedTime(90'000));
  EXPECT_EQ(again->description, "Saved at noon");
  EXPECT_EQ(Text(*cloud.Read("Ann", *again)), "state one");
  // The open had already made an empty version. The commit built on it takes its place instead of
  // standing beside it, so one head is left and the next open has nothing to settle.
  EXPECT_EQ(cloud.HeadCount("Ann", "save"), 1u);
}

TEST_F(CloudFolderTest, AGameThatWasNeverOpenedCannotBeReadOrCommitted) {
  // Filled in by hand with a name only, so it carries nothing that an Open would have given it. A
  // valid name is not enough: both Read and Commit need the game that Open returned.
  SavedGame listed;
  listed.name = "save";
  EXPECT_FALSE(cloud.Read("Ann", listed));
  EXPECT_FALSE(cloud.Commit("Ann", listed, Update(1), Bytes("x")));
}

// The seconds are the played times of the first and the second commit, in the order they are made,
// and kept is the data that must survive. The name also goes into the saved game's name, so the
// cases share one cloud folder without touching each other's versions.
struct ConflictCase {
  const char* name;
  int firstSeconds, secondSeconds;
  const char* kept;
};

TEST_F(CloudFolderTest, TwoCommitsOnTheSameOpenedVersionAreKeptAndTheLongestPlayedWinsTheNextOpen) {
  const std::vector<ConflictCase> cases = {
      {"the first played longer", 300, 120, "first device"},
      {"the second played longer", 120, 300, "second device"},
      {"equal: the newer one", 200, 200, "second device"},
  };
  for (const ConflictCase& c : cases) {
    const std::string name = std::string("save ") + c.name;
    auto base = cloud.Open("Ann", name);
    // Sixty seconds is shorter than either contender in each case, so the base can never be
    // mistaken for the winner.
    cloud.Commit("Ann", *base, Update(60), Bytes("base"));
    // Both opens come before either commit, so both games stand on the same version. Opening the
    // second one after the first commit would build on that commit, and there would be no
    // conflict.
    auto onFirst = cloud.Open("Ann", name), onSecond = cloud.Open("Ann", name);
    ASSERT_TRUE(cloud.Commit("Ann", *onFirst, Update(c.firstSeconds), Bytes("first device")));
    ASSERT_TRUE(cloud.Commit("Ann", *onSecond, Update(c.secondSeconds), Bytes("second device")));
    // Has to be counted before the next Open, since that is the call that settles the conflict and
    // brings the count down to one.
    EXPECT_EQ(cloud.HeadCount("Ann", name), 2u) << c.name << ": both versions are kept";
    auto settled = cloud.Open("Ann", name);
    ASSERT_TRUE(settled) << c.name;
    EXPECT_EQ(Text(*cloud.Read("Ann", *settled)), c.kept) << c.name;
    // The time must come from the version whose data was kept: for 120 and 300 seconds that is
    // 300'000 ms, not the time of the first commit nor a sum.
    EXPECT_EQ(settled->playedTime, PlayedTime(std::max(c.firstSeconds, c.secondSeconds) * 1000)) << c.name;
    EXPECT_EQ(cloud.HeadCount("Ann", name), 1u) << c.name;
    // A further open shows that the settlement was stored, not just worked out for the answer
    // before it.
    EXPECT_EQ(Text(*cloud.Read("Ann", *cloud.Open("Ann", name))), c.kept) << c.name << ": settled for good";
  }
}

TEST_F(CloudFolderTest, NamesNeverLeaveTheirFolder) {
  auto game = cloud.Open("../../escape", "../../../outside");
  ASSERT_TRUE(game);
  cloud.Commit("../../escape", *game, Update(1), Bytes("x"));
  namespace fs = std::filesystem;
  // Walks the whole temporary directory and not just the cloud folder, so a file placed beside the
  // folder is found. Searching backwards from position 0 can only match at the start, which makes
  // rfind a test for the prefix.
  for (const auto& e : fs::recursive_directory_iterator(dir.path()))
    EXPECT_EQ(e.path().string().rfind(dir.path() + "/cloud", 0), 0u) << e.path();
  // Letters, digits, '-' and '_' stay as they are, while '.' and '/' become '%' and their hex
  // code, so "../x" can no longer climb. An empty name still needs a file name and gets a lone
  // '%', which differs from an escape because no digits follow it.
  EXPECT_EQ(CloudFolder::FileName("a-b_C9"), "a-b_C9");
  EXPECT_EQ(CloudFolder::FileName("../x"), "%2E%2E%2Fx");
  EXPECT_EQ(CloudFolder::FileName(""), "%");
}

TEST_F(CloudFolderTest, TheLeaderboardKeepsEachPlayersBestAndRanksThem) {
  const std::string board = "ZZboard-0123456789";
  // Seven reports for six players: Ann's 400 comes after her 500 and must neither lower her score
  // nor add a second row. Only Ann sends a photo address, which has to come back with her entry.
  for (auto [who, score] : std::vector<std::pair<std::string, int>>{
           {"Ann", 500}, {"Bob", 900}, {"Cid", 100}, {"Dee", 700}, {"Eve", 300}, {"Ann", 400}, {"Fay", 200}})
    ASSERT_TRUE(cloud.ReportScore(board, who, who == "Ann" ? "http://127.0.0.1/ann.png" : "", score));
  // Ten from the top and none around the player; with six players on the board the answer is
  // simply shorter than asked.
  auto top = cloud.Scores(board, "Ann", 10, 0);
  ASSERT_EQ(top->size(), 6u);
  std::vector<std::string> order;
  for (auto& e : *top)
    order.push_back(std::to_string(e.rank) + " " + e.playerName + " " + std::to_string(e.score));
  EXPECT_EQ(order, (std::vector<std::string>{"1 Bob 900", "2 Dee 700", "3 Ann 500", "4 Eve 300", "5 Fay 200",
                                             "6 Cid 100"}));
  EXPECT_TRUE((*top)[2].isThisPlayer);
  EXPECT_EQ((*top)[2].photoUrl, "http://127.0.0.1/ann.png");
  EXPECT_FALSE((*top)[0].isThisPlayer);
  // The top one and one on each side of Fay.
  auto around = cloud.Scores(board, "Fay", 1, 1);
  // Bob is the top one. Fay is fifth, so her neighbours are Eve in fourth place and Cid in sixth;
  // Dee and Ann, second and third, fall in the gap and are left out.
  std::vector<std::string> names;
  for (auto& e : *around) names.push_back(e.playerName);
  EXPECT_EQ(names, (std::vector<std::string>{"Bob", "Eve", "Fay", "Cid"}));
  // Nothing registers a board: reporting a score to it was enough for its id to be listed.
  EXPECT_EQ(cloud.LeaderboardIds(), std::vector<std::string>{board});
}

// Files another device or a hand wrote: nested too deep for the library to
// write back (which ended the game when the board was written after a
// score), or bigger than any file of the folder. Each is left out with a
// line and the request goes on.
TEST_F(CloudFolderTest, FilesTooDeepOrTooBigAreLeftOutWithALineAndRequestsGoOn) {
  // The nested value is added as an extra member of an otherwise ordinary entry, so the depth is
  // the only thing wrong with the file.
  Write("leaderboards/B.json",
        R"({"id": "B", "entries": [{"player": "Zed", "score": 1, "x": )" + test::Nested(test::kDeep) + "}]}");
  {
    log::Capture log;
    EXPECT_TRUE(cloud.ReportScore("B", "Ann", "", 50));
    EXPECT_EQ(log.Count("B.json is damaged and starts anew: it nests deeper than 32 levels"), 1u);
  }
  auto scores = cloud.Scores("B", "Ann", 10, 0);
  ASSERT_TRUE(scores);
  // Only Ann's new score is there: the board started anew, so Zed's entry went with the damaged
  // file.
  ASSERT_EQ(scores->size(), 1u);
  EXPECT_EQ((*scores)[0].score, 50);

  const std::string version =
      R"({"name": "g", "version": 1, "parents": [], "playedTimeMs": 5000, "description": "", "data": ""})";
  // Each text has one fault only. The first is a valid version padded to one byte over the cap;
  // the second loses its closing brace, gains a deeply nested member and is closed again.
  const struct {
    std::string text;
    const char* said;
  } cases[] = {
      {test::PaddedTo(version, CloudFolder::kMaxFileBytes + 1), "v1.json is damaged and left out: it is larger than 1 MiB"},
      {version.substr(0, version.size() - 1) + R"(, "x": )" + test::Nested(test::kDeep) + "}",
       "v1.json is damaged and left out: it nests deeper than 32 levels"},
  };
  for (const auto& c : cases) {
    Write("players/Ann/saves/g/v1.json", c.text);
    // Made anew for each case, so the count sees only the lines of this case.
    log::Capture log;
    auto list = cloud.List("Ann");
    // The list must succeed and be empty: a damaged version costs its own saved game, not the
    // whole request.
    ASSERT_TRUE(list) << c.said;
    EXPECT_TRUE(list->empty()) << c.said;
    EXPECT_EQ(log.Count(c.said), 1u) << c.said;
  }
  // The same version padded to exactly the cap is accepted, so the limit is inclusive; with the
  // case of one byte more, both sides of it are covered.
  Write("players/Ann/saves/g/v1.json", test::PaddedTo(version, CloudFolder::kMaxFileBytes));
  auto list = cloud.List("Ann");
  ASSERT_TRUE(list && list->size() == 1) << "a file of the cap itself is read";
  EXPECT_EQ((*list)[0].playedTime, PlayedTime(5000));
}

// A number no 64-bit integer holds is never converted (that is undefined):
// a version's times read as missing, a board's entry with such a score is
// damaged and left out, and progress stays from 0 to 100.
TEST_F(CloudFolderTest, NumbersNoIntegerHoldsReadAsMissing) {
  Write("players/Ann/saves/g/v1.json",
        R"({"name": "g", "version": 1, "parents": [], "playedTimeMs": 1e300, "description": "",)"
        R"( "modifiedUnixMs": -1e300, "data": ""})");
  auto list = cloud.List("Ann");
  // The version is still listed: unlike damage to the file, an unusable time costs only that
  // field, which falls back to 0.
  ASSERT_TRUE(list && list->size() == 1);
  EXPECT_EQ((*list)[0].playedTime, PlayedTime(0));
  EXPECT_EQ((*list)[0].modifiedUnixMs, 0);

  // Two distances from the limit: 1e300 is far beyond it, while 9.3e18 is just past the largest
  // signed 64-bit value, about 9.22e18, and catches a range check that is slightly too wide.
  Write("leaderboards/B.json",
        R"({"id": "B", "entries": [{"player": "Zed", "score": 1e300, "photoUrl": ""},)"
        R"( {"player": "Ann", "score": 9.3e18, "photoUrl": ""}]})");
  {
    log::Capture log;
    auto scores = cloud.Scores("B", "Zed", 10, 0);
    ASSERT_TRUE(scores);
    EXPECT_TRUE(scores->empty());
    // Both entries are reported together in one line that carries their number, not in a line
    // each.
    EXPECT_EQ(log.Count("B.json has damaged entries (2)"), 1u);
  }
  ASSERT_TRUE(cloud.ReportScore("B", "Ann", "", 7));
  EXPECT_EQ(cloud.Scores("B", "Ann", 1, 0)->at(0).score, 7) << "the damaged entry is not kept as a better score";

  // Progress is a double and needs no conversion, so these values are clamped, not treated as
  // missing: -1e300 becomes 0, 1e300 becomes 100 and 42.5 stays.
  Write("players/Ann/achievements.json", R"({"a": -1e300, "b": 1e300, "c": 42.5})");
  auto progress = cloud.Achievements("Ann");
  ASSERT_TRUE(progress);
  EXPECT_EQ(*progress, (std::map<std::string, double>{{"a", 0}, {"b", 100}, {"c", 42.5}}));
}

TEST_F(CloudFolderTest, AchievementProgressOnlyGrowsAndStopsAtAHundred) {
  cloud.ReportProgress("Ann", "ach1", 100);
  cloud.ReportProgress("Ann", "ach2", 40);
  cloud.ReportProgress("Ann", "ach2", 10);
  cloud.ReportProgress("Ann", "ach3", 250);
  auto all = cloud.Achievements("Ann");
  // The later 10 does not pull ach2 back from 40, and 250 is stored as 100.
  EXPECT_EQ(*all, (std::map<std::string, double>{{"ach1", 100}, {"ach2", 40}, {"ach3", 100}}));
  EXPECT_TRUE(cloud.Achievements("Bob")->empty());
}

TEST_F(CloudFolderTest, WhatKilledWritersLeftIsRemovedEverywhereButALiveWritersFileStays) {
  namespace fs = std::filesystem;
  const std::string root = dir.path() + "/cloud";
  ASSERT_TRUE(cloud.Open("Ann", "save"));
  // Gives a process number that surely belonged to a process and is now free. The child leaves by
  // _exit so that it runs none of the test program's exit handlers, and waitpid must reap it,
  // since an unreaped child still counts as existing.
  pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  const std::string gone = std::to_string(child);
  const std::string live = "1";  // another device's writer, still running
  // The number before the dash is the writer's process. The leftovers lie in each kind of place
  // the folder writes to, and for two accounts, one of which has never made a request.
  const std::vector<std::string> left = {
      "/leaderboards/board.json." + gone + "-a1B2c3.tmp",
      "/players/Ann/achievements.json." + gone + "-a1B2c3.tmp",
      "/players/Bob/achievements.json." + gone + "-ZZZZZZ.tmp",
      "/players/Ann/saves/save/v2.json." + gone + "-a1B2c3.tmp",
      "/players/Bob/saves/other/v7.json." + gone + "-a1B2c3.tmp",
  };
  // Process 1 runs for as long as the system does, so its files must stay. The last name carries
  // no process number at all, so it cannot be shown to be a dead writer's and stays too.
  const std::vector<std::string> kept = {
      "/leaderboards/board.json." + live + "-a1B2c3.tmp",
      "/players/Ann/achievements.json." + live + "-a1B2c3.tmp",
      "/players/Ann/saves/save/v3.json." + live + "-q1w2e3.tmp",
      "/leaderboards/notes.tmp",
  };
  for (const auto& files : {left, kept})
    for (const std::string& f : files) {
      fs::create_directories(fs::path(root + f).parent_path());
      std::ofstream(root + f) << "half";
    }
  CloudFolder started(root);  // a device that starts
  // Cid owns none of the files, so the clean-up cannot be limited to the account that asks.
  ASSERT_TRUE(started.List("Cid"));
  for (const std::string& f : left) EXPECT_FALSE(fs::exists(root + f)) << f;
  for (const std::string& f : kept) EXPECT_TRUE(fs::exists(root + f)) << f;
  ASSERT_TRUE(started.Open("Ann", "save"));
  for (const std::string& f : kept)
    EXPECT_TRUE(fs::exists(root + f)) << f << ": the open's own clean-up keeps it too";
}

TEST_F(CloudFolderTest, AProblemIsSaidOnceUntilItsFolderIsFineAgain) {
  namespace fs = std::filesystem;
  log::Capture log;
  const std::string root = dir.path() + "/cloud";
  // Covers reads and writes, saved games, the board and the achievements, because they must share
  // one memory of whether the problem was already said.
  auto everyKindOfRequest = [this] {
    EXPECT_FALSE(cloud.List("Ann"));
    EXPECT_FALSE(cloud.Open("Ann", "save"));
    EXPECT_FALSE(cloud.ReportScore("board", "Ann", "", 10));
    EXPECT_FALSE(cloud.Scores("board", "Ann", 3, 3));
    EXPECT_FALSE(cloud.ReportProgress("Ann", "ach", 100));
  };
  // A plain file under the folder's name makes it impossible to create anything below it, whatever
  // rights the test runs with. No request has run yet, so the name is still free.
  std::ofstream(root) << "a file where the folder goes";
  everyKindOfRequest();
  everyKindOfRequest();
  // Ten failed requests, one line.
  EXPECT_EQ(log.Count("cannot be used"), 1u);
  fs::remove(root);
  EXPECT_TRUE(cloud.List("Ann"));
  EXPECT_TRUE(cloud.ReportScore("board", "Ann", "", 10));
  // Two requests succeed after the repair, but only the change from failing to working is logged.
  EXPECT_EQ(log.Count("can be used again"), 1u);
  fs::remove_all(root);
  std::ofstream(root) << "and again";
  everyKindOfRequest();
  // The capture spans the whole test, so 2 is the line from the first failure plus one new line.
  EXPECT_EQ(log.Count("cannot be used"), 2u) << "a new failure is said again";
}

TEST_F(CloudFolderTest, ADescriptionThatIsNotUtf8IsKeptWithReplacements) {
  auto opened = cloud.Open("Ann", "save");
  // A date in a Latin-1 locale: "févr."
  auto stored = cloud.Commit("Ann", *opened, Update(5, "Saved at 3 f\xe9vr."), Bytes("state"));
  ASSERT_TRUE(stored);
  auto again = cloud.Open("Ann", "save");
  // The byte E9 opens a three-byte sequence in UTF-8, but the 'v' after it cannot continue one, so
  // that byte alone becomes U+FFFD (EF BF BD) and the rest is kept. The hex escapes end where they
  // should only because 'v' is no hex digit.
  EXPECT_EQ(again->description, "Saved at 3 f\xef\xbf\xbdvr.");
  EXPECT_EQ(Text(*cloud.Read("Ann", *again)), "state");
}

// Another device's version, numbered or linked as the folder never writes
// them, still lets this one's commits through.
TEST_F(CloudFolderTest, OddlyNumberedVersionsNeverHideTheCommitsAfterThem) {
  namespace fs = std::filesystem;
  using nlohmann::json;
  const std::string saves = dir.path() + "/cloud/players/Ann/saves/save";
  const struct {
    const char* what;
    // Run after the first commit, when v1 is the empty version the open made and v2 holds "first".
    std::function<void()> change;  // what the other device did to v2
  } cases[] = {
      {"the highest number there may be",
       [&] {
         // Only the file name changes, not the number inside the JSON. No higher number is left
         // for the next commit to take.
         fs::rename(saves + "/v2.json", saves + "/v" + std::to_string(CloudFolder::kMaxVersion) + ".json");
       }},
      {"built on versions still to come",
       [&] {
         std::ifstream in(saves + "/v2.json");
         json v = json::parse(in);
         // Adds the parents 1 to 39, which include the file's own number 2 and versions that do
         // not exist yet. The commits that follow would get numbers in that range and, if those
         // links were believed, would count as replaced the moment they were written.
         for (int n = 1; n < 40; ++n) v["parents"].push_back(n);
         std::ofstream(saves + "/v2.json") << v.dump();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case needs numbering that starts at v1 again, and a CloudFolder that has seen nothing
    // of the case before.
    fs::remove_all(dir.path() + "/cloud");
    CloudFolder folder(dir.path() + "/cloud");
    ASSERT_TRUE(folder.Commit("Ann", *folder.Open("Ann", "save"), Update(1), Bytes("first")));
    c.change();
    ASSERT_EQ(Text(*folder.Read("Ann", *folder.Open("Ann", "save"))), "first");
    // All three have the same played time of two seconds, so the time alone could not choose the
    // newest; each must build on the one before it and be the only head.
    for (const std::string state : {"second", "third", "fourth"}) {
      ASSERT_TRUE(folder.Commit("Ann", *folder.Open("Ann", "save"), Update(2), Bytes(state)));
      EXPECT_EQ(Text(*folder.Read("Ann", *folder.Open("Ann", "save"))), state);
      EXPECT_EQ(folder.HeadCount("Ann", "save"), 1u);
    }
  }
}

// A child commits again and again, telling the parent after each one; the
// parent kills it after a varying number of commits and a varying moment
// into the next one.
TEST_F(CloudFolderTest, ACommitKilledAtAnyMomentNeverLeavesTheSavedGameUnreadable) {
  // A fixed seed repeats the same commit counts and spins on each run, though where a kill really
  // lands still depends on the scheduler.
  std::mt19937 rng(99);
  const std::string payload(20'000, 'z');  // large enough to take a while to write
  for (int round = 0; round < 40; ++round) {
    int pipeFds[2];
    // A new pipe for each round, so bytes a killed child had already sent cannot be counted in the
    // next one.
    ASSERT_EQ(pipe(pipeFds), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(pipeFds[0]);
      CloudFolder child(dir.path() + "/cloud");
      // Has no way out but _exit or the kill, so the child never runs on into the parent's part of
      // the test. The exit codes 2, 3 and 4 tell which step failed.
      for (int i = 0;; ++i) {
        auto g = child.Open("Ann", "save");
        if (!g) _exit(2);
        std::string data = std::to_string(i) + ":" + payload;
        if (!child.Commit("Ann", *g, Update(i), Bytes(data))) _exit(3);
        char c = 'c';
        if (write(pipeFds[1], &c, 1) != 1) _exit(4);
      }
    }
    // Without this the parent itself would hold a write end open, and its read would block forever
    // if the child died early instead of returning 0.
    close(pipeFds[1]);
    const int commits = std::uniform_int_distribution<int>(1, 6)(rng);
    char c;
    for (int i = 0; i < commits; ++i) ASSERT_EQ(read(pipeFds[0], &c, 1), 1) << "round " << round;
    // Where the kill lands inside the next commit: a spin of a random
    // length (the point is to land anywhere, not at a time).
    const auto spin = std::chrono::microseconds(std::uniform_int_distribution<int>(0, 1500)(rng));
    // Spins instead of sleeping because a sleep may last longer than asked, which would blur
    // delays this short.
    for (auto until = std::chrono::steady_clock::now() + spin; std::chrono::steady_clock::now() < until;) {
    }
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    close(pipeFds[0]);
    // The child must have died by the signal. An ordinary exit means that an Open, a Commit or the
    // pipe failed, perhaps on what the kill of an earlier round left behind.
    ASSERT_TRUE(WIFSIGNALED(status)) << "round " << round;

    // All rounds use the same saved game, so the leftovers of up to 40 kills pile up and each
    // child has to start from them.
    auto game = cloud.Open("Ann", "save");
    ASSERT_TRUE(game) << "round " << round;
    auto bytes = cloud.Read("Ann", *game);
    ASSERT_TRUE(bytes) << "round " << round;
    std::string text = Text(*bytes);
    // At least one commit was confirmed before the kill, so the empty version of a first open is
    // no acceptable answer here.
    ASSERT_NE(text.find(':'), std::string::npos) << "round " << round;
    // The number before the colon is not checked, since the kill may fall on either side of the
    // moment a commit takes effect; the payload must be whole in both cases.
    EXPECT_EQ(text.substr(text.find(':') + 1), payload) << "round " << round;
  }
}

}  // namespace
}  // namespace wz::local

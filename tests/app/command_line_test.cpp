// The program's command line and its start-up failures, run as a real process.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/windows_on_demand.h"
#include "persistence/game_field_storage.h"
#include "persistence/inventory_storage.h"
#include "persistence/player_stats_storage.h"
#include "persistence/progress_writer.h"
#include "platform/file_store.h"
#include "support/game_fixture.h"
#include "support/hostile_input.h"
#include "support/run_wobble.h"

namespace {

namespace fs = std::filesystem;

using test::Lines;
using test::ReadText;
using test::Result;
using test::RunWobble;

// Status 2 means that the command line itself was refused; the tests further down expect 1 when a
// command was understood but failed.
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

// Each window is proved open by its picture alone: a run without --open gives the baseline, and a
// run that names a window must give different bytes. That holds because the seed and the length of
// the run are the same on both sides of each comparison.
TEST(CommandLine, OpenTakesTheNameOfAWindowAndRefusesAnyOtherWithTheList) {
  // Same seed, same run: only the window opened at the start changes the picture.
  test::TempDir dir;
  std::map<std::string, std::string> pictures;
  for (const std::string open : {"", "settings", "confirm-exit"}) {
    const std::string png = dir.path() + "/" + (open.empty() ? "none" : open) + ".png";
    // The game scene is up once the games services' sign-in has answered.
    Result r = RunWobble("--headless --seed 5 --seconds 4 --screenshot " + png +
                         (open.empty() ? "" : " --open " + open));
    ASSERT_EQ(r.status, 0) << r.output;
    pictures[open] = ReadText(png);
  }
  // The pictures are compared inside EXPECT_TRUE because EXPECT_NE would print both PNG files into
  // the report when it fails.
  EXPECT_TRUE(pictures[""] != pictures["settings"]) << "the settings did not open";
  EXPECT_TRUE(pictures[""] != pictures["confirm-exit"]) << "the question did not open";
  EXPECT_TRUE(pictures["settings"] != pictures["confirm-exit"]);
  // README's advert example: the advert is on screen once it has loaded.
  for (const std::string open : {"", "advert"}) {
    const std::string png = dir.path() + "/at5-" + (open.empty() ? "none" : open) + ".png";
    Result r = RunWobble("--headless --seed 5 --seconds 5 --screenshot " + png +
                         (open.empty() ? "" : " --open " + open));
    ASSERT_EQ(r.status, 0) << r.output;
    // The at5- prefix keeps these apart from the pictures above: the advert needs a baseline of
    // its own at 5 seconds, as the 4-second one could differ by the passing of time alone.
    pictures["at5-" + open] = ReadText(png);
  }
  EXPECT_TRUE(pictures["at5-"] != pictures["at5-advert"]) << "no advert 5 s into the run";

  Result unknown = RunWobble("--headless --open shop-of-wonders --seconds 1");
  EXPECT_EQ(unknown.status, 2);
  // The literal fixes the wording and the first three names in their order; the loop after it goes
  // through WindowsOnDemand::Names(), so a window added there must turn up in the message without
  // a change here.
  EXPECT_NE(unknown.err.find(
                "--open: 'shop-of-wonders' is not a window; the windows are: settings, map, new-animal"),
            std::string::npos)
      << unknown.err;
  for (const std::string& name : WindowsOnDemand::Names())
    EXPECT_NE(unknown.err.find(name), std::string::npos) << name;
  EXPECT_EQ(RunWobble("--open settings").status, 2);  // pictures and checks are headless
  EXPECT_NE(RunWobble("--help").out.find("--open"), std::string::npos);
}

TEST(CommandLine, ABrokenAssetStopsTheStartWithAMessageNamingIt) {
  test::TempDir dir;
  // The test breaks a copy of the assets, so the real folder stays whole for the other tests.
  std::string assets = dir.path() + "/assets";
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
  // Both strings are 8 characters long, quotes, space and comma included. The comma in the search
  // text keeps it from matching ids such as 10 or 12.
  text.replace(second, 8, "\"id\": 0,");
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
  // before the program reads it.
  std::ofstream(assets + "/animals/catalogue.json") << text;
  // The sound goes back first, or the second run could stop at the missing file again and prove
  // nothing about the catalogue.
  std::filesystem::copy(WOBBLE_ASSETS_DIR "/sounds/merge.ogg", assets + "/sounds/merge.ogg");
  Result broken = RunWobble("--headless --seconds 1 --data-dir " + dir.path() + " --assets " + assets);
  EXPECT_EQ(broken.status, 1);
  EXPECT_NE(broken.output.find("catalogue.json"), std::string::npos) << broken.output;
  EXPECT_NE(broken.output.find("id"), std::string::npos);
}

// Three states of a data folder in turn: no saves, which is a normal answer with status 0; the
// saves of a short bot run; and one save overwritten with bytes that are no save, which gives
// status 1.
TEST(CommandLine, SaveInspectorPrintsEveryFileAndChangesNothing) {
  test::TempDir dir;
  Result empty = RunWobble("saves --data-dir " + dir.path());
  EXPECT_EQ(empty.status, 0);
  EXPECT_NE(empty.output.find("H_player_stats_data: missing"), std::string::npos) << empty.output;
  ASSERT_EQ(RunWobble("--headless --bot --seconds 6 --data-dir " + dir.path()).status, 0);
  // The write time is taken before the inspector reads the saves and compared afterwards, so
  // writing the file back would be caught even if its contents stayed the same.
  auto stamp = std::filesystem::last_write_time(dir.path() + "/H_player_stats_data.dat");
  Result saves = RunWobble("saves --data-dir " + dir.path());
  EXPECT_EQ(saves.status, 0);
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

// The expected report follows from comparing each journal entry with the file it names. The stats
// differ (score 1 against 10) and so does the field (two animals with id 2 against one with id 3),
// so both are listed as still to write; the collection is equal on both sides and is listed as
// already written.
TEST(CommandLine, SavesSaysWhatTheNextStartFinishesOfASaveCutShort) {
  test::TempDir dir;
  // The ASSERT inside returns from the lambda alone: a save that cannot be written fails the test,
  // but the test runs on.
  auto store = [&](const std::string& name, const std::map<std::string, std::string>& entries,
                   const std::string& password) {
    wz::FileStore file(name);
    for (const auto& [key, text] : entries) file.Add(key, text);
    ASSERT_TRUE(file.SaveTo(wz::FileStore::PathIn(dir.path(), name), password));
  };
  // A merge's change of three files, killed after the journal and the collection:
  // the collection counts the merge, the coins are not paid yet.
  const std::string stats = R"({"score":1,"money":0})", paidStats = R"({"score":10,"money":1})";
  const std::string field = R"({"Items":[{"animalID":2},{"animalID":2}]})",
                    merged = R"({"Items":[{"animalID":3}]})";
  const std::string collection = R"({"Items":[{"animalID":3,"collectedCount":1}]})";
  store(PlayerStatsStorage::FILE_NAME, {{"json", stats}}, test::Password());
  store(GameFieldStorage::FILE_NAME, {{"json", field}}, test::Password());
  store(InventoryStorage::FILE_NAME, {{"json", collection}}, test::Password());
  // The journal is itself a file store: each entry is named after a file and holds the text which
  // that file is to have as its json entry.
  store(ProgressWriter::JOURNAL_FILE_NAME,
        {{PlayerStatsStorage::FILE_NAME, paidStats},
         {GameFieldStorage::FILE_NAME, merged},
         {InventoryStorage::FILE_NAME, collection}},
        test::Password());

  Result text = RunWobble("saves --data-dir " + dir.path());
  EXPECT_EQ(text.status, 0);
  EXPECT_NE(
      text.output.find("H_progress_journal: a save is pending (cut short between its journal and its files); "
                       "the next start finishes it, writing H_player_stats_data, H_game_field_data from the "
                       "journal (H_inventory_data already written)"),
      std::string::npos)
      << text.output;
  EXPECT_NE(text.output.find("H_progress_journal [H_player_stats_data]: " + paidStats), std::string::npos)
      << text.output;
  Result json = RunWobble("saves --json --data-dir " + dir.path());
  // With nullptr and false the parser hands back a discarded value for bad input instead of
  // throwing, so the assertion after it can show what the program printed.
  auto doc = nlohmann::json::parse(json.out, nullptr, false);
  ASSERT_FALSE(doc.is_discarded()) << json.out;
  EXPECT_EQ(doc["pendingSave"], nlohmann::json::parse(R"({"journal": "H_progress_journal", "state": "ok",
      "nextStart": "finishes", "writes": ["H_player_stats_data", "H_game_field_data"],
      "alreadyWritten": ["H_inventory_data"]})"));
  EXPECT_EQ(doc["files"]["H_player_stats_data"]["entries"]["json"]["score"], 1) << "the files as they are";

  // One the next start cannot read, it removes; none, and nothing is pending.
  store(ProgressWriter::JOURNAL_FILE_NAME, {{PlayerStatsStorage::FILE_NAME, paidStats}}, "another password");
  // The journal just stored replaced the readable one and has a different password, so the report
  // changes from finishing the save to removing the journal.
  text = RunWobble("saves --data-dir " + dir.path());
  EXPECT_NE(text.output.find("H_progress_journal: the next start removes this journal, which it cannot read"),
            std::string::npos)
      << text.output;
  doc = nlohmann::json::parse(RunWobble("saves --json --data-dir " + dir.path()).out, nullptr, false);
  EXPECT_EQ(doc["pendingSave"]["nextStart"], "removes");
  std::filesystem::remove(wz::FileStore::PathIn(dir.path(), ProgressWriter::JOURNAL_FILE_NAME));
  text = RunWobble("saves --data-dir " + dir.path());
  EXPECT_EQ(text.output.find("pending"), std::string::npos) << text.output;
  doc = nlohmann::json::parse(RunWobble("saves --json --data-dir " + dir.path()).out, nullptr, false);
  EXPECT_TRUE(doc["pendingSave"].is_null());
}

struct RefusedCase {
  std::string args;
  std::string message;  // what stderr must say
};

TEST(CommandLine, ValuesThatMakeNoSenseAreRefusedBeforeTheGameStarts) {
  test::TempDir dir;
  const std::string data = dir.path() + "/data";
  // The folder's name ends in .png so that it passes the check of the ending and is refused for
  // being a folder.
  fs::create_directories(dir.path() + "/folder.png");
  // Some rows sit just past a limit: 35791395 is one second over the longest run, and
  // 18446744073709551616 is 2^64, one more than a 64-bit unsigned seed can hold. The words nan and
  // inf are taken as numbers by the C parsing functions, so they need a refusal of their own, and
  // 2s begins with a valid number. /proc takes no new files even from root, so that row also holds
  // when the tests run as root.
  const std::vector<RefusedCase> cases = {
      {"--seconds -1", "wobble: --seconds: '-1' is not a number of seconds above 0"},
      {"--seconds 0", "--seconds: '0' is not a number of seconds above 0"},
      {"--seconds nan", "--seconds: 'nan' is not a number of seconds above 0"},
      {"--seconds inf", "--seconds: 'inf' is not a number of seconds above 0"},
      {"--seconds 2s", "--seconds: '2s' is not a number of seconds above 0"},
      {"--seconds 1e9", "--seconds: '1e9' is too long (at most 35791394 s)"},
      {"--seconds 35791395", "--seconds: '35791395' is too long"},
      {"--seed -5", "--seed: '-5' is not a whole number from 0 to 18446744073709551615"},
      {"--seed 18446744073709551616", "--seed: '18446744073709551616' is not a whole number"},
      {"--screenshot " + dir.path() + "/shot.jpg",
       "--screenshot: '" + dir.path() + "/shot.jpg' does not end in .png"},
      {"--screenshot " + dir.path() + "/missing/shot.png", "there is no folder " + dir.path() + "/missing"},
      {"--screenshot " + dir.path() + "/folder.png", "'" + dir.path() + "/folder.png' is a folder"},
      {"--screenshot /proc/shot.png", "cannot write '/proc/shot.png'"},
  };
  for (const RefusedCase& c : cases) {
    Result r = RunWobble("--headless --data-dir " + data + " " + c.args);
    EXPECT_EQ(r.status, 2) << c.args << "\n" << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << "\n" << r.err;
    // Refused before the engine made its data folder, so before the run.
    EXPECT_FALSE(fs::exists(data)) << c.args << ": the game started";
  }
  EXPECT_FALSE(fs::exists(dir.path() + "/shot.jpg"));
  EXPECT_FALSE(fs::exists(dir.path() + "/missing"));
}

// The accepted side of the limits above: a time barely over 0, both ends of the seed's range, and
// .PNG in capitals, which shows that the case of the ending does not matter.
TEST(CommandLine, SensibleValuesAtTheEdgesAreTaken) {
  test::TempDir dir;
  for (const std::string& args : std::vector<std::string>{
           "--seconds 0.02", "--seconds 1 --seed 0", "--seconds 1 --seed 18446744073709551615",
           "--seconds 1 --screenshot " + dir.path() + "/SHOT.PNG"}) {
    Result r = RunWobble("--headless --data-dir " + dir.path() + " " + args);
    EXPECT_EQ(r.status, 0) << args << "\n" << r.err;
  }
  EXPECT_TRUE(fs::exists(dir.path() + "/SHOT.PNG"));
}

// The second argument of RunWobble changes the environment in the manner of the env command:
// NAME=value sets a variable and -u NAME removes one. Both drivers named here work without a
// screen, so SDL starting up without an error does not yet mean that a player can see the game.
TEST(CommandLine, AWindowRunWithNoDisplaySaysSoAndStops) {
  test::TempDir dir;
  for (const std::string driver : {"dummy", "offscreen"}) {
    Result r = RunWobble("--data-dir " + dir.path(), "SDL_VIDEODRIVER=" + driver);
    EXPECT_EQ(r.status, 1) << driver << "\n" << r.err;
    EXPECT_NE(r.err.find("wobble: no display to open the window on (SDL's video driver is '" + driver + "')"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("--headless"), std::string::npos) << r.err;
  }
  // With no driver named, SDL falls back to one that shows nothing.
  Result fallback = RunWobble("--data-dir " + dir.path(), "-u SDL_VIDEODRIVER");
  EXPECT_EQ(fallback.status, 1) << fallback.err;
  EXPECT_NE(fallback.err.find("wobble: no display to open the window on"), std::string::npos) << fallback.err;
}

// HOME and TMPDIR point at empty folders of the test, so whatever the runs leave in either place
// is found. XDG_DATA_HOME is removed because it goes before HOME when it is set, and would lead
// the writes past the folder being watched.
TEST(CommandLine, HeadlessRunsWithoutADataFolderLeaveThePlayersSavesAlone) {
  test::TempDir dir;
  const std::string home = dir.path() + "/home", tmp = dir.path() + "/tmp";
  fs::create_directories(home);
  fs::create_directories(tmp);
  const std::string env = "-u XDG_DATA_HOME HOME=" + home + " TMPDIR=" + tmp;
  // The same command twice gives the same picture: nothing carries over.
  for (const char* name : {"first.png", "second.png"}) {
    Result r =
        RunWobble("--headless --bot --seconds 8 --seed 3 --screenshot " + dir.path() + "/" + name, env);
    ASSERT_EQ(r.status, 0) << r.err;
  }
  const std::string first = ReadText(dir.path() + "/first.png");
  // Two pictures that came out empty would compare equal, so the first must have a plausible size
  // before the comparison counts.
  EXPECT_GT(first.size(), 1000u);
  EXPECT_TRUE(first == ReadText(dir.path() + "/second.png"))
      << "the second run restored the first one's game";
  EXPECT_TRUE(fs::is_empty(home)) << "a headless run wrote into the player's folder";
  EXPECT_TRUE(fs::is_empty(tmp)) << "the temporary data folder was left behind";
  // The help wraps its lines: read it as one line.
  std::istringstream words(RunWobble("--help").out);
  std::string help;
  // Each stretch of spaces and line breaks becomes one space, so the phrase is found wherever the
  // help breaks its lines.
  for (std::string w; words >> w;) help += w + " ";
  EXPECT_NE(help.find("headless runs: a fresh temporary folder, removed at exit"), std::string::npos) << help;
}

struct UnusableFolderCase {
  std::string name;
  std::string dataDir;  // under the test's folder
  std::string reason;
};

TEST(CommandLine, AnUnusableDataFolderIsReportedOnceAndTheGamePlaysOn) {
  test::TempDir dir;
  std::ofstream(dir.path() + "/file") << "not a folder";
  std::vector<UnusableFolderCase> cases = {
      {"a file where a folder should be", "/file/zoo", dir.path() + "/file is a file, not a folder"},
      {"the folder is a file", "/file", "it is a file, not a folder"},
  };
  if (geteuid() != 0) {  // permissions do not stop root
    fs::create_directories(dir.path() + "/locked");
    fs::permissions(dir.path() + "/locked", fs::perms::owner_read | fs::perms::owner_exec);
    cases.push_back(
        {"a folder that cannot be written", "/locked", "no file can be written in it (Permission denied)"});
    // Here the data folder does not exist and making it needs write permission in its locked
    // parent, so the cause is worded differently from the row before.
    cases.push_back({"a folder that cannot be made", "/locked/zoo", "it cannot be made (Permission denied)"});
  }
  for (const UnusableFolderCase& c : cases) {
    const std::string data = dir.path() + c.dataDir;
    // Thirty seconds with the bot leave time for repeated saves, so an error logged for each of
    // them would show. The last argument, false, lets the log lines reach stderr, where they are
    // counted.
    Result r = RunWobble("--headless --bot --seconds 30 --seed 2 --data-dir " + data, "", false);
    EXPECT_EQ(r.status, 0) << c.name << "\n" << r.err;
    std::vector<std::string> lines;
    for (const std::string& line : Lines(r.err))
      if (line.rfind("[W]", 0) == 0 || line.rfind("[E]", 0) == 0) lines.push_back(line);
    // One message, not one per save; the games services' cloud folder,
    // which sits in the data folder, says once that it cannot be used either.
    ASSERT_EQ(lines.size(), 2u) << c.name << ": one message each, not one per save\n" << r.err;
    EXPECT_EQ(lines[0],
              "[E] Cannot save in " + data + ": " + c.reason + ". The game plays on without saving.")
        << c.name;
    // Calling rfind with position 0 tests the beginning of the line alone; the cause that follows
    // is left open.
    EXPECT_EQ(
        lines[1].rfind("[E] Local games services: the cloud folder " + data + "/cloud cannot be used: ", 0),
        0u)
        << c.name;
  }
  EXPECT_EQ(ReadText(dir.path() + "/file"), "not a folder");
}

// The terminal shows warnings, errors and the results the command asked for;
// the log file has every line; --verbose shows information on the terminal too.
TEST(CommandLine, TheTerminalShowsWarningsErrorsAndResultsAndTheLogFileEverything) {
  test::TempDir dir;
  const std::string data = dir.path() + "/zoo", shot = dir.path() + "/shot.png";
  fs::create_directories(data);
  // The unknown key is there to cause one warning, which gives each run a known line to look for.
  // The file is picked up from the data folder without being named on the command line.
  std::ofstream(data + "/settings.json") << R"({"ads": {"noSuchKey": 1}})";
  const std::string args =
      "--headless --bot --seconds 10 --seed 3 --frame-times --data-dir " + data + " --screenshot " + shot;
  // WOBBLE_QUIET_LOG=1 (the tests' own runs) keeps log lines off the terminal; results still print.
  enum Mode { Default, Verbose, Quiet };
  for (const Mode mode : {Default, Verbose, Quiet}) {
    const bool verbose = mode == Verbose;
    Result r = RunWobble(args + (verbose ? " --verbose" : ""), "", mode == Quiet);
    ASSERT_EQ(r.status, 0) << r.output;
    const std::vector<std::string> out = Lines(r.out);
    // Standard output holds the two results in a fixed order and nothing else in all three modes,
    // so a script can read it without filtering.
    ASSERT_EQ(out.size(), 2u) << r.out;
    EXPECT_EQ(out[0], "Screenshot written: " + shot);
    EXPECT_EQ(out[1].rfind("Frame times (", 0), 0u) << out[1];
    size_t warnings = 0, information = 0;
    for (const std::string& line : Lines(r.err)) {
      if (line.rfind("[W] ", 0) == 0 || line.rfind("[E] ", 0) == 0) {
        ++warnings;
      } else if (line.rfind("[I] ", 0) == 0) {
        ++information;
      } else {
        ADD_FAILURE() << "a line that is no log line on the terminal: " << line;
      }
      EXPECT_EQ(line.find("Screenshot written"), std::string::npos) << "a result printed twice";
    }
    if (mode == Quiet) {
      EXPECT_EQ(r.err, "");
      continue;
    }
    EXPECT_EQ(warnings, 1u) << r.err;
    EXPECT_NE(r.err.find("[W] Stand-in settings " + data + "/settings.json: unknown key"), std::string::npos)
        << r.err;
    if (verbose) {
      EXPECT_NE(r.err.find("[I] Local games services: OpenSavedGame"), std::string::npos) << r.err;
    } else {
      EXPECT_EQ(information, 0u) << r.err;
    }
    // The three modes share one data folder, but a start moves the older log aside, so this one
    // belongs to the run just made.
    const std::string log = ReadText(data + "/wobble.log");
    for (const std::string line : {"[I] Local games services: OpenSavedGame", "[W] Stand-in settings",
                                   "[I] Screenshot written: ", "[I] Frame times ("})
      EXPECT_NE(log.find(line), std::string::npos) << line << " is not in the log file";
  }
}

TEST(CommandLine, TheGameKeepsThePreviousLogAndMakesItsFilesPrivate) {
  test::TempDir dir;
  // Neither new nor zoo exists yet, so the program has to make both, and the parent must be as
  // private as the data folder itself.
  const std::string data = dir.path() + "/new/zoo";
  ASSERT_EQ(RunWobble("--headless --bot --seconds 6 --data-dir " + data).status, 0);
  for (const std::string& folder : {dir.path() + "/new", data})
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all) << folder;
  int files = 0;
  // The games services' cloud folder sits inside too, with its own folders.
  for (auto& entry : fs::recursive_directory_iterator(data)) {
    if (entry.is_directory()) {
      EXPECT_EQ(entry.status().permissions() & fs::perms::all, fs::perms::owner_all) << entry.path();
      continue;
    }
    EXPECT_EQ(entry.status().permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write)
        << entry.path();
    ++files;
  }
  EXPECT_GE(files, 4);  // three saves and the log at least

  // What a killed run left: a line in its log and the temporary file of a save.
  std::ofstream(data + "/wobble.log", std::ios::app) << "the last words of the killed run\n";
  // The leftover file needs the number of a process that has ended. The child leaves at once
  // through _exit, which skips the exit handlers and the unflushed output it copied from the test.
  // Without waitpid it would remain as a zombie, and its number would still count as taken.
  pid_t gone = fork();
  if (gone == 0) _exit(0);
  waitpid(gone, nullptr, 0);
  const std::string stale = data + "/H_player_stats_data.dat." + std::to_string(gone) + "-Xy12Zw.tmp";
  // The test's own number belongs to a running process, so this file must be left alone; the two
  // names differ in nothing but the number.
  const std::string live = data + "/H_player_stats_data.dat." + std::to_string(getpid()) + "-Xy12Zw.tmp";
  std::ofstream(stale) << "half a save";
  std::ofstream(live) << "another copy of the game is writing this";
  ASSERT_EQ(RunWobble("--headless --seconds 1 --data-dir " + data).status, 0);
  EXPECT_NE(ReadText(data + "/wobble.old.log").find("the last words of the killed run"), std::string::npos);
  EXPECT_EQ(ReadText(data + "/wobble.log").find("the last words of the killed run"), std::string::npos);
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_TRUE(fs::exists(live));
}

TEST(CommandLine, SavesAsJsonIsOneDocumentAScriptCanRead) {
  test::TempDir dir;
  ASSERT_EQ(RunWobble("--headless --bot --seconds 6 --data-dir " + dir.path()).status, 0);
  // One save is spoiled after the run, so a single document has to report readable and unreadable
  // files side by side.
  std::ofstream(dir.path() + "/H_inventory_data.dat", std::ios::binary) << "garbage";
  Result r = RunWobble("saves --json --data-dir " + dir.path());
  EXPECT_EQ(r.status, 1);  // a file that cannot be opened still says so in the status
  auto doc = nlohmann::json::parse(r.out, nullptr, false);
  ASSERT_FALSE(doc.is_discarded()) << r.out;
  EXPECT_EQ(doc["dataFolder"], dir.path());
  const auto& stats = doc["files"]["H_player_stats_data"];
  EXPECT_EQ(stats["state"], "ok");
  // The record is parsed into the document, so its fields are reached directly instead of as JSON
  // text inside a string.
  EXPECT_TRUE(stats["entries"]["json"]["highscore"].is_number_integer()) << stats.dump();
  EXPECT_TRUE(doc["files"]["H_game_field_data"]["entries"]["json"]["Items"].is_array());
  EXPECT_EQ(doc["files"]["H_inventory_data"]["state"], "unreadable");
  EXPECT_FALSE(doc["files"]["H_inventory_data"].contains("entries"));

  test::TempDir empty;
  auto none = nlohmann::json::parse(RunWobble("saves --json --data-dir " + empty.path()).out, nullptr, false);
  ASSERT_FALSE(none.is_discarded());
  // The double braces make an object with one member, and comparing whole objects means that a
  // missing file may have no field besides its state.
  EXPECT_EQ(none["files"]["H_player_stats_data"], nlohmann::json({{"state", "missing"}}));
}

// A record nested too deep to be written back ended the inspector; it is
// shown as the text it is.
TEST(CommandLine, SavesShowARecordNestedTooDeepAsItsText) {
  test::TempDir dir;
  const std::string deep = R"({"highscore": 5, "x": )" + test::Nested(test::kDeep) + "}";
  wz::FileStore stats("H_player_stats_data");
  stats.Add("json", deep);
  ASSERT_TRUE(stats.SaveTo(wz::FileStore::PathIn(dir.path(), "H_player_stats_data"), test::Password()));
  Result r = RunWobble("saves --json --data-dir " + dir.path());
  EXPECT_EQ(r.status, 0) << r.err;
  auto doc = nlohmann::json::parse(r.out, nullptr, false);
  ASSERT_FALSE(doc.is_discarded()) << r.err;
  // The entry is a string with the exact text here, where a usual record would be an object.
  EXPECT_EQ(doc["files"]["H_player_stats_data"]["entries"]["json"], deep);
}

struct FolderCase {
  std::string env;
  std::string folder;  // under the test's home, or absolute
};

// Without --data-dir the inspector looks in the player's own folder. Three of the four
// environments must lead to the one under HOME, since the XDG rules treat an empty value as unset
// and ignore a relative path; the absolute value is followed.
TEST(CommandLine, ThePlayersFolderFollowsTheXdgRulesAndSavesNeverMakesIt) {
  test::TempDir dir;
  const std::string home = dir.path() + "/home";
  fs::create_directories(home);
  const std::string own = home + "/.local/share/WobbleZoo/WobbleZoo";
  const std::vector<FolderCase> cases = {
      {"-u XDG_DATA_HOME", own},
      {"XDG_DATA_HOME=", own},  // empty: not the root of the file system
      {"XDG_DATA_HOME=relative/data", own},
      {"XDG_DATA_HOME=" + dir.path() + "/xdg", dir.path() + "/xdg/WobbleZoo/WobbleZoo"},
  };
  for (const FolderCase& c : cases) {
    Result r = RunWobble("saves", c.env + " HOME=" + home);
    EXPECT_EQ(r.status, 0) << c.env << "\n" << r.err;
    EXPECT_NE(r.out.find("data folder: " + c.folder + " (does not exist)\n"), std::string::npos)
        << c.env << "\n"
        << r.out;
    EXPECT_TRUE(fs::is_empty(home)) << c.env << ": the inspector made a folder";
    EXPECT_FALSE(fs::exists(dir.path() + "/xdg")) << c.env;
  }
}

TEST(CommandLine, TheStandInsReadTheFileTheyAreGiven) {
  test::TempDir data, files;
  const std::string settings = files.path() + "/no-fill.json";
  // The ads section is a known one; adverts is not, and it must be reported and skipped without
  // stopping the run.
  std::ofstream(settings) << R"({"ads": {"fillRate": 0}, "adverts": 1})";
  Result r = RunWobble("--headless --seconds 0.1 --data-dir " + data.path() + " --stand-ins " + settings);
  EXPECT_EQ(r.status, 0) << r.output;
  const std::string log = ReadText(data.path() + "/wobble.log");
  EXPECT_NE(log.find("Stand-in settings from " + settings), std::string::npos) << log;
  EXPECT_NE(log.find("unknown section \"adverts\" ignored"), std::string::npos) << log;

  Result missing = RunWobble("--headless --seconds 0.1 --stand-ins " + files.path() + "/none.json");
  // A file named on the command line has to exist: its absence is refused with status 2 and does
  // not fall back to other settings.
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("--stand-ins"), std::string::npos) << missing.err;
}

}  // namespace

// wobble: the game in a window, headless runs for tests and soak play, and
// the save inspector.
#include <fcntl.h>
#include <unistd.h>
#include <CLI/CLI.hpp>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <limits>
#include <memory>
#include <optional>
#include <random>

#include "app/app_startup.h"
#include "app/windows_on_demand.h"
#include "core/game_manager.h"
#include "gameplay/bot.h"
#include "gameplay/game_controller.h"
#include "persistence/save_inspector.h"
#include "platform/data_folder.h"
#include "platform/display.h"
#include "platform/engine.h"
#include "platform/game_record.h"
#include "platform/help_formatter.h"
#include "platform/install_layout.h"
#include "platform/log.h"
#include "platform/temporary_folder.h"

#ifndef WOBBLE_ASSETS_DIR
// Used only when the build defines no folder itself; main hands it to FindAssetsDir when --assets
// is not given.
#define WOBBLE_ASSETS_DIR "assets"
#endif

namespace {

// The longest run whose count of 1/60 s frames fits 32 bits (about 414 days).
constexpr double kMaxSeconds = double(std::numeric_limits<int32_t>::max()) / 60.0;

// Checks of option values: each returns the empty text or what is wrong.
std::string SecondsProblem(const std::string& text) {
  // strtod stops at the first character it cannot use, so "10s" leaves end at the 's' and is
  // refused. It also accepts "inf" and "nan", and turns an overflow such as 1e999 into infinity;
  // isfinite catches all three, where NaN would slip past v <= 0.
  char* end = nullptr;
  double v = std::strtod(text.c_str(), &end);
  if (text.empty() || *end != '\0' || !std::isfinite(v) || v <= 0)
    return "'" + text + "' is not a number of seconds above 0";
  // The limit is 2147483647 / 60 = 35791394.1 s, and the message cuts it to the whole number
  // 35791394.
  if (v > kMaxSeconds)
    return "'" + text + "' is too long (at most " + std::to_string(int64_t(kMaxSeconds)) + " s)";
  return "";
}

// Digits are checked before the conversion because strtoull also takes leading spaces and signs:
// "-1" would wrap round to the largest seed instead of failing.
std::string SeedProblem(const std::string& text) {
  bool digits = !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
  // strtoull sets errno on overflow but does not clear it on success, so an old ERANGE would
  // refuse a good seed. 18446744073709551615 passes; one more is out of range.
  errno = 0;
  if (digits) std::strtoull(text.c_str(), nullptr, 10);
  if (!digits || errno == ERANGE)
    return "'" + text + "' is not a whole number from 0 to " +
           std::to_string(std::numeric_limits<uint64_t>::max());
  return "";
}

// The picture is written after the whole run: a name that cannot be written
// is refused before it starts.
std::string ScreenshotProblem(const std::string& path) {
  namespace fs = std::filesystem;
  fs::path p(path);
  // The ending is compared in lower case, so "shot.PNG" passes. A bare ".png" counts as a name
  // without an extension and is refused.
  std::string ext = p.extension().string();
  for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
  if (ext != ".png") return "'" + path + "' does not end in .png (screenshots are PNG pictures)";
  std::error_code ec;
  // The overloads with an error_code report failure through ec instead of throwing, so a path that
  // cannot be examined goes on to the open below, which gives the reason.
  if (fs::is_directory(p, ec)) return "'" + path + "' is a folder";
  // Only opening tells (permissions, a read-only or special file system); a
  // file made for the check is removed again, an existing one is not changed.
  bool existed = fs::exists(p, ec);
  // A bare name such as "shot.png" has an empty parent path, which stands for the current folder.
  fs::path dir = p.parent_path().empty() ? fs::path(".") : p.parent_path();
  if (!existed && !fs::is_directory(dir, ec))
    return "cannot write '" + path + "': there is no folder " + dir.string();
  // Without O_TRUNC an existing picture keeps its contents. O_EXCL makes the open fail if the file
  // has appeared since the check above, so the unlink below can only remove a file created here.
  int fd = ::open(path.c_str(), O_WRONLY | (existed ? 0 : O_CREAT | O_EXCL), 0644);
  if (fd < 0) return "cannot write '" + path + "': " + std::strerror(errno);
  ::close(fd);
  if (!existed) ::unlink(path.c_str());
  return "";
}

std::string WindowList() {
  std::string list;
  // The separator goes before every name but the first, so the list neither starts nor ends with a
  // comma.
  for (const std::string& name : WindowsOnDemand::Names()) list += (list.empty() ? "" : ", ") + name;
  return list;
}

std::string WindowProblem(const std::string& name) {
  if (WindowsOnDemand::Has(name)) return "";
  return "'" + name + "' is not a window; the windows are: " + WindowList();
}

// Adapts a check to CLI11, which takes an empty result as a pass and throws any other text as a
// ValidationError; main prints that and exits with 2.
CLI::Validator Check(std::string (*problem)(const std::string&)) {
  return CLI::Validator([problem](std::string& text) { return problem(text); }, "");
}

// Runs headless frames until the game scene's controller has started, at
// most `frames`; returns how many ran.
int64_t RunUntilGameStarts(wz::Engine& engine, int64_t frames) {
  int64_t ran = 0;
  // Both pointers are tested because the manager can exist before its scene has a controller.
  auto started = [] { return GameManager::Instance && GameManager::Instance->gameController; };
  // The conditions are tested before each frame, so the frame that brings the controller is the
  // last one run, and nothing runs if it is already there. A quit can also end the loop early.
  while (ran < frames && !started() && !engine.quitRequested()) {
    engine.Advance(1.f / 60.f);
    ++ran;
  }
  return ran;
}

// What one run does, as opposed to how the engine is set up. main fills it in after its checks,
// and RunGame relies on those checks, for instance that a bot never comes with a replay.
struct Run {
  bool headless = false;
  // Read only by headless runs that are not replays; a window runs until it is closed and a replay
  // until its recording ends.
  float seconds = 10;
  std::string screenshot;
  bool bot = false;
  std::string open;                         // a window to open when the game scene starts
  std::unique_ptr<wz::GameRecord> record;  // being made, or to replay
};

// Plays one game from start-up to exit status. config.seed must be set when run.bot is true.
// Status 1 means a failed start or screenshot; recordings and replays add the codes of GameRecord.
int RunGame(wz::EngineConfig config, Run run) {
  config.headless = run.headless;
  // Frames are drawn for a window or for a final screenshot; other headless runs skip the drawing.
  config.render = !run.headless || !run.screenshot.empty();
  std::unique_ptr<AppStartup> app;
  try {
    app = std::make_unique<AppStartup>(config);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "wobble: cannot start: %s\n", e.what());
    return 1;
  }
  wz::Engine& engine = app->engine();
  // Taken before run.record is moved from, since the record is still asked for its result after
  // the game has run.
  wz::GameRecord* record = run.record.get();
  const bool replay = record && record->replaying();
  app->UseRecord(std::move(run.record));
  int status = 0;
  if (!run.headless) {
    status = app->RunWindow();
  } else {
    app->StartHeadless();
    // Attached after the headless start and before the first frame advanced below, with the run's
    // own seed, so that a repeated seed gives the bot the same draws.
    if (run.bot) Bot::Attach(*config.seed);
    if (replay) {
      // A replay runs as long as its recording.
      while (!engine.quitRequested()) engine.Advance(1.f / 60);
    } else {
      // Rounds to whole frames: 10 s gives 600, and anything under half a frame gives 0.
      int64_t frames = std::llround(double(run.seconds) * 60.0);
      if (!run.open.empty()) {
        // Right after the game scene starts, through the window's own entry point.
        frames -= RunUntilGameStarts(engine, frames);
        // Tested again because the wait also ends when the frames run out or a quit is requested;
        // then no window is opened.
        if (GameManager::Instance && GameManager::Instance->gameController)
          WindowsOnDemand::Open(run.open, *GameManager::Instance->gameController);
      }
      // The frames spent waiting for the scene count towards the length: of 600 frames, a start
      // after 90 leaves 510, passed on as 8.5 s.
      engine.Advance(float(double(frames) / 60.0));
    }
    if (!run.screenshot.empty()) {
      // Taken after the last frame has been advanced and while the engine still exists, so the
      // picture shows the end of the run.
      if (engine.SaveScreenshot(run.screenshot)) {
        wz::log::Result("Screenshot written: {}", run.screenshot);
      } else {
        status = 1;
      }
    }
  }
  if (record && !replay) {
    // The final state now, while the game still stands, so its exit status can tell.
    record->Finish();
    // An incomplete recording replaces only a status of 0, so an earlier failure keeps its own
    // code.
    if (record->incomplete() && status == 0) status = wz::GameRecord::kIncompleteExitCode;
  }
  if (replay) {
    // A replay's exit status comes from the comparison alone, not from the status collected above.
    // Closing the window early leaves the record not done, which counts as diverged.
    if (!record->done()) {
      std::cout << "Replay stopped before the end of the recording\n";
      return wz::GameRecord::kDivergedExitCode;
    }
    std::cout << record->verdict() << "\n";
    return record->exitCode();
  }
  return status;
}

}  // namespace

// Works in a fixed order: parse, answer the saves subcommand, refuse combinations that make no
// sense, prepare the record and data folder, then run. Wrong usage exits with 2 and a failed
// preparation with 1, before any game starts.
int main(int argc, char** argv) {
  CLI::App app{"Wobble Zoo: a soft-body merge game. With no options the game opens in a window."};
  // Set first: the subcommands take the formatter they are made with.
  app.formatter(std::make_shared<wz::HelpFormatter>());
  app.set_help_flag("-h,--help", "Show this help");
  // This text comes back through CallForVersion, whose what() is printed below.
  app.set_version_flag("--version", std::string("wobble ") + WOBBLE_VERSION, "Show the version");
  std::string dataDir, assetsDir, screenshot, standIns;
  // Stays empty unless --seed, a replay, a recording or the bot supplies one, so a seed of 0
  // differs from no seed.
  std::optional<uint64_t> seed;
  bool headless = false, bot = false, frameTimes = false, verbose = false;
  std::string recordPath, replayPath;
  float seconds = 10;
  int width = 540, height = 960;
  const std::string ownFolder = wz::DefaultDataDir();
  app.add_option("--data-dir", dataDir,
                 "The folder of the saves, the preferences and the log (default: " +
                     (ownFolder.empty() ? std::string("the player's own folder") : ownFolder) +
                     "; headless runs: a fresh temporary folder, removed at exit)")
      ->type_name("DIR");
  app.add_option("--assets", assetsDir,
                 "The folder of the game's art, sounds and fonts (default: the installed ones)")
      ->type_name("DIR");
  app.add_option("--seed", seed, "The seed of the random draws, a whole number (default: a new one each run)")
      ->type_name("N")
      ->check(Check(SeedProblem));
  // The option pointers are kept because width and height hold defaults: only count() tells
  // whether the player asked for 540 or just got it.
  auto* widthOpt = app.add_option("--width", width,
                                  "The window's width in pixels, 64 to 8192 (default: the size it was left "
                                  "at, at first 540 by 960)")
                       ->type_name("W")
                       ->check(CLI::Range(64, 8192));
  auto* heightOpt = app.add_option("--height", height, "The window's height in pixels, 64 to 8192")
                        ->type_name("H")
                        ->check(CLI::Range(64, 8192));
  app.add_option("--stand-ins", standIns,
                 "The settings of the stand-ins for the phone's services: adverts, store, games services... "
                 "(default: settings.json in the data folder; README.md lists the keys)")
      ->type_name("FILE")
      ->check(CLI::ExistingFile);
  app.add_flag("--frame-times", frameTimes,
               "At exit, print the 50th and 99th percentiles and the longest of each frame's own work; the "
               "window then paces its frames by sleeping instead of waiting for the display, so presenting "
               "counts only its own work (SDL_RENDER_DRIVER=software picks the software renderer)");
  app.add_flag("--verbose", verbose,
               "Show every line of the log on the terminal, information too (by default the terminal shows "
               "warnings, errors and the results asked for; the log file wobble.log in the data folder "
               "always has every line)");

  const std::string headlessGroup = "Headless runs (no window, a virtual clock, silent sound)";
  app.add_flag("--headless", headless, "Run without a window")->group(headlessGroup);
  app.add_option("--seconds", seconds, "How long to run on the virtual clock, in seconds above 0")
      ->capture_default_str()
      ->type_name("S")
      ->check(Check(SecondsProblem))
      ->group(headlessGroup);
  app.add_option("--screenshot", screenshot, "At the end, write a picture of the last frame into FILE.png")
      ->type_name("FILE.png")
      ->check(Check(ScreenshotProblem))
      ->group(headlessGroup);
  app.add_flag("--bot", bot, "A bot plays, by the pointer as a player does")->group(headlessGroup);
  std::string open;
  app.add_option("--open", open,
                 "Open a window as the game opens it, right after the game scene starts: " + WindowList())
      ->type_name("NAME")
      ->check(Check(WindowProblem))
      ->group(headlessGroup);

  const std::string recordGroup = "Recorded games";
  app.add_option("--record", recordPath,
                 "Record the game into FILE as it is played, in the window or headless: the seed, the build, "
                 "the data folder as it starts, every input event and each frame's times (not a file of the "
                 "data folder, nor one that is no recording; exit status 4 when the recording could not be "
                 "written whole)")
      ->type_name("FILE")
      ->group(recordGroup);
  // excludes looks the other options up by name, so --record and --seed have to be added before
  // this one. The clashes with --bot and --seconds are checked after parsing, with messages of
  // their own.
  app.add_option("--replay", replayPath,
                 "Play back a recorded game, headless or in the window, from a fresh data folder on the "
                 "stand-in settings of --stand-ins (never on the recording's own), and say whether it ends "
                 "exactly as recorded (exit status 3 when not); it takes its seed and length from the "
                 "recording, so not with --seed, --seconds, --bot or --record")
      ->type_name("FILE")
      ->excludes("--record")
      ->excludes("--seed")
      ->group(recordGroup);

  CLI::App* saves = app.add_subcommand("saves", "Print every stored record of the file store");
  std::string savesDir;
  bool savesJson = false;
  saves
      ->add_option("--data-dir", savesDir,
                   "The folder of the saves (default: the game's own); never made nor changed")
      ->type_name("DIR");
  saves->add_flag("--json", savesJson, "Print one JSON document instead of a line per record");
  // After the subcommand, which would take it too.
  app.footer(
      "'wobble saves --help' lists the options of saves. README.md tells more: the keys in the window, "
      "the stand-ins' settings, recorded games.");

  try {
    // Help, version and validation errors all derive from ParseError, so the general handler has
    // to come last or it would swallow them.
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    // CLI11 passes the request on to a parsed subcommand, so 'wobble saves --help' prints the
    // options of saves.
    std::cout << app.help();
    return 0;
  } catch (const CLI::CallForVersion& e) {
    std::cout << e.what() << "\n";
    return 0;
  } catch (const CLI::ValidationError& e) {
    // A wrong value: the message says which and why; the whole help would bury it.
    std::cerr << "wobble: " << e.what() << "\n(wobble --help lists the options)\n";
    return 2;
  } catch (const CLI::ParseError& e) {
    std::cerr << "wobble: " << e.what() << "\n\n" << app.help();
    return 2;
  }

  wz::log::SetVerbose(verbose);
  // Prints the records and leaves before any engine, display check or temporary folder is
  // involved. A --data-dir given after saves wins over one given before it.
  if (*saves)
    return SaveInspector::Run(savesDir.empty() ? dataDir : savesDir, GameManager::StoragePassword(),
                              std::cout,
                              savesJson ? SaveInspector::Format::Json : SaveInspector::Format::Text);

  if (!replayPath.empty() && bot) {
    std::cerr << "wobble: a replay plays the recorded input; leave out --bot\n";
    return 2;
  }
  // seconds is 10 even when not given, so the count decides, not the value.
  if (!replayPath.empty() && app.get_option("--seconds")->count()) {
    std::cerr << "wobble: a replay runs as long as its recording; leave out --seconds\n";
    return 2;
  }
  if (!headless && (!screenshot.empty() || bot || !open.empty())) {
    std::cerr << "wobble: --screenshot, --bot and --open need --headless\n";
    return 2;
  }
  if (!headless) {
    if (std::string why = wz::NoDisplayReason(); !why.empty()) {
      std::cerr << "wobble: " << why << "\n";
      return 1;
    }
  }
  Run run;
  run.headless = headless;
  run.seconds = seconds;
  run.screenshot = screenshot;
  run.bot = bot;
  run.open = open;
  std::string error;
  if (!replayPath.empty()) {
    // A null record means failure, with the reason in error.
    run.record = wz::GameRecord::Replay(replayPath, error);
    if (!run.record) {
      std::cerr << "wobble: cannot replay: " << error << "\n";
      return 1;
    }
    // From here the recorded seed travels the same way as one from --seed, into config.seed.
    seed = run.record->seed();
    // Before anything starts, so the player knows what the replay runs on.
    if (std::string note = run.record->StandInsNote(standIns); !note.empty()) std::cerr << "wobble: " << note << "\n";
  }
  // A headless run never touches the player's saves unless asked to, and two
  // runs of one command start from the same empty folder; a replay starts
  // from the recorded folder alone.
  std::unique_ptr<wz::TemporaryFolder> scratch;
  // At this point run.record can only be a replay. A recording is set up further down, so
  // recording in the window keeps using the player's own folder.
  if ((headless || run.record) && dataDir.empty()) {
    try {
      // scratch belongs to main and so outlives RunGame: the folder goes only after the game has
      // shut down and written its last files. A --data-dir given by the player never gets here.
      scratch = std::make_unique<wz::TemporaryFolder>("wobble-headless");
    } catch (const std::exception& e) {
      std::cerr << "wobble: " << e.what() << "\n";
      return 1;
    }
    dataDir = scratch->path();
  }
  // Needs dataDir settled first, and has to run before the engine opens its saves, or the game
  // would start from other data than the recording did.
  if (run.record && !run.record->RestoreDataFolder(dataDir, error)) {
    std::cerr << "wobble: cannot replay: " << error << "\n";
    return 1;
  }
  // Recorded games and the bot's choices always know their seed.
  if ((!recordPath.empty() || run.bot) && !seed)
    seed = (uint64_t(std::random_device{}()) << 32) ^ std::random_device{}();
  if (!recordPath.empty()) {
    // An empty dataDir means the player's own folder, which is spelled out here because the
    // recording has to know the folder it captures.
    const std::string recordedDir = dataDir.empty() ? wz::DefaultDataDir() : dataDir;
    if (std::string why = wz::GameRecord::TargetProblem(recordPath, recordedDir); !why.empty()) {
      std::cerr << "wobble: cannot record: " << why << "\n";
      return 2;
    }
    // seed always has a value here, drawn just above if none was given. --record excludes
    // --replay, so this replaces no replay.
    run.record = wz::GameRecord::Record(recordPath, recordedDir, *seed, standIns, error);
    if (!run.record) {
      std::cerr << "wobble: cannot record: " << error << "\n";
      return 1;
    }
  }
  wz::EngineConfig config;
  config.dataDir = dataDir;
  config.assetsDir = assetsDir.empty() ? wz::FindAssetsDir(WOBBLE_ASSETS_DIR) : assetsDir;
  config.seed = seed;
  config.standInsFile = standIns;
  config.width = width;
  config.height = height;
  // A size asked for opens as asked; otherwise the window comes back as it was left.
  config.restoreWindow = !widthOpt->count() && !heightOpt->count();
  config.frameTimes = frameTimes;
  config.vsync = !frameTimes;
  // Moved because Run owns the record through a unique_ptr and cannot be copied.
  return RunGame(config, std::move(run));
}

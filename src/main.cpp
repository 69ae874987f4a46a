// wobble: the game in a window, headless runs for tests and soak play, and
// the save inspector.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>

#include "core/app_startup.h"
#include "core/game_manager.h"
#include "gameplay/bot.h"
#include "persistence/save_inspector.h"
#include "platform/install_layout.h"

#ifndef WOBBLE_ASSETS_DIR
#define WOBBLE_ASSETS_DIR "assets"
#endif

namespace {

int RunGame(wz::EngineConfig config, bool headless, float seconds, const std::string& screenshot,
            bool bot) {
  config.headless = headless;
  config.render = !headless || !screenshot.empty();
  std::unique_ptr<AppStartup> app;
  try {
    app = std::make_unique<AppStartup>(config);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "wobble: cannot start: %s\n", e.what());
    return 1;
  }
  if (!headless) return app->RunWindow();
  app->StartHeadless();
  if (bot) Bot::Attach();
  app->engine().Advance(seconds);
  if (!screenshot.empty() && !app->engine().SaveScreenshot(screenshot)) return 1;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Wobble Zoo: a soft-body merge game"};
  app.set_help_flag("-h,--help", "Show this help");
  std::string dataDir, assetsDir, screenshot;
  std::optional<uint64_t> seed;
  bool headless = false, bot = false;
  float seconds = 10;
  int width = 540, height = 960;
  app.add_option("--data-dir", dataDir, "Folder for saves, preferences and the log");
  app.add_option("--assets", assetsDir, "Folder of the game's assets (default: the installed ones)");
  app.add_option("--seed", seed, "Seed of the random generator (default: from the OS)");
  auto* widthOpt = app.add_option("--width", width, "Window width in pixels")->capture_default_str();
  auto* heightOpt = app.add_option("--height", height, "Window height in pixels")->capture_default_str();
  app.add_flag("--headless", headless, "Run without a window on a virtual clock");
  app.add_option("--seconds", seconds, "Headless: seconds of time to run")->capture_default_str();
  app.add_option("--screenshot", screenshot, "Headless: write a PNG of the last frame");
  app.add_flag("--bot", bot, "Headless: a bot plays by the pointer");

  CLI::App* saves = app.add_subcommand("saves", "Print every stored record of the file store");
  std::string savesDir;
  saves->add_option("--data-dir", savesDir, "Folder for saves (default: the game's own)");

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    std::cout << app.help();
    return 0;
  } catch (const CLI::ParseError& e) {
    std::cerr << "wobble: " << e.what() << "\n\n" << app.help();
    return 2;
  }

  if (*saves)
    return SaveInspector::Run(savesDir.empty() ? dataDir : savesDir, GameManager::StoragePassword(),
                              std::cout);

  if (!headless && (!screenshot.empty() || bot)) {
    std::cerr << "wobble: --screenshot and --bot need --headless\n";
    return 2;
  }
  wz::EngineConfig config;
  config.dataDir = dataDir;
  config.assetsDir = assetsDir.empty() ? wz::FindAssetsDir(WOBBLE_ASSETS_DIR) : assetsDir;
  config.seed = seed;
  config.width = width;
  config.height = height;
  // A size asked for opens as asked; otherwise the window comes back as it was left.
  config.restoreWindow = !widthOpt->count() && !heightOpt->count();
  return RunGame(config, headless, seconds, screenshot, bot);
}

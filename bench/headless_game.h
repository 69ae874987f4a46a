#pragma once
// A headless game in a fresh data folder of its own, run until the game
// scene is up: what the benchmarks measure the game on.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/app_startup.h"
#include "core/game_manager.h"
#include "platform/engine.h"
#include "platform/log.h"

struct HeadlessGame {
  std::string dir;
  std::unique_ptr<AppStartup> app;
  explicit HeadlessGame(const std::string& folderName) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    wz::log::SetConsole(false);
    dir = (std::filesystem::temp_directory_path() / folderName).string();
    std::filesystem::remove_all(dir);
    wz::EngineConfig c;
    c.headless = true;
    c.render = false;
    c.audio = false;
    c.dataDir = dir;
    c.assetsDir = WOBBLE_ASSETS_DIR;
    c.seed = 5;
    app = std::make_unique<AppStartup>(c);
    app->StartHeadless();
    while (!GameManager::Instance || !GameManager::Instance->gameController) app->engine().Advance(1.f / 60);
  }
  ~HeadlessGame() {
    app.reset();
    std::filesystem::remove_all(dir);
  }
  HeadlessGame(const HeadlessGame&) = delete;
  HeadlessGame& operator=(const HeadlessGame&) = delete;
  wz::Engine& engine() { return app->engine(); }
};

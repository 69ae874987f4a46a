#pragma once
// An engine with a window (SDL's dummy video driver: no display needed) on a
// fresh data folder, with an empty scene "Window" registered to start or run;
// its stand-ins read `standInSettings` when given.
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "platform/engine.h"
#include "support/temp_dir.h"

namespace test {

struct WindowEngine {
  explicit WindowEngine(const std::string& standInSettings = "") {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (!standInSettings.empty()) std::ofstream(dir.path() + "/settings.json") << standInSettings;
    wz::EngineConfig config;
    config.headless = false;
    config.audio = false;
    config.dataDir = dir.path();
    engine = std::make_unique<wz::Engine>(config);
    wz::SceneManager::Register("Window", 0, [](wz::Scene&) {});
  }
  TempDir dir;
  std::unique_ptr<wz::Engine> engine;
};

}  // namespace test

#pragma once
// An engine with a window (SDL's dummy video driver: no display needed) on a
// fresh data folder, with an empty scene "Window" registered to start or run.
#include <cstdlib>
#include <memory>

#include "platform/engine.h"
#include "support/temp_dir.h"

namespace test {

struct WindowEngine {
  WindowEngine() {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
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

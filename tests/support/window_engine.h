#pragma once
// An engine with a window (SDL's dummy video driver: no display needed) on a
// fresh data folder, with an empty scene "Window" registered to start or run;
// its stand-ins read `standInSettings` when given. With `threads` off its
// lanes run on the main thread and it has no network.
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "platform/desktop/desktop_host.h"
#include "platform/engine.h"
#include "platform/host.h"
#include "platform/tasks.h"
#include "support/no_network.h"
#include "support/temp_dir.h"

namespace test {

struct WindowEngine {
  explicit WindowEngine(const std::string& standInSettings = "", bool threads = true) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (!standInSettings.empty()) std::ofstream(dir.path() + "/settings.json") << standInSettings;
    wz::EngineConfig config;
    config.headless = false;
    config.audio = false;
    config.dataDir = dir.path();
    std::unique_ptr<wz::Host> host =
        threads ? wz::MakeHost(config)
                : std::make_unique<wz::desktop::WindowHost>(wz::MakeInlineExecutor(), std::make_shared<NoNetwork>());
    engine = std::make_unique<wz::Engine>(config, std::move(host));
    wz::SceneManager::Register("Window", 0, [](wz::Scene&) {});
  }
  TempDir dir;
  std::unique_ptr<wz::Engine> engine;
};

}  // namespace test

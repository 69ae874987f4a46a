#pragma once
// A headless engine on a fresh data folder with an empty scene: enough for
// tests of the platform layer and of single storages. With `threads` off it
// runs on the headless host with lanes on the main thread and no network: a
// host without threads, as a browser's is.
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

struct HeadlessEngine {
  struct Options {
    bool render = false;
    int width = 540, height = 960;
    std::string assets;
    // Written as the stand-ins' "settings.json" into the data folder first.
    std::string standInSettings;
    bool threads = true;
  };
  explicit HeadlessEngine(bool render = false, int w = 540, int h = 960, std::string assets = "")
      : HeadlessEngine(Options{render, w, h, std::move(assets), ""}) {}
  explicit HeadlessEngine(Options o) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (!o.standInSettings.empty()) std::ofstream(dir.path() + "/settings.json") << o.standInSettings;
    wz::EngineConfig c;
    c.headless = true;
    c.render = o.render;
    c.audio = false;
    c.width = o.width;
    c.height = o.height;
    c.seed = 7;
    c.dataDir = dir.path();
    c.assetsDir = std::move(o.assets);
    std::unique_ptr<wz::Host> host =
        o.threads ? wz::MakeHost(c)
                  : std::make_unique<wz::desktop::HeadlessHost>(wz::MakeInlineExecutor(), std::make_shared<NoNetwork>());
    engine = std::make_unique<wz::Engine>(c, std::move(host));
    wz::SceneManager::Register("Test", 0, [](wz::Scene&) {});
    engine->StartScene("Test");
  }
  TempDir dir;
  std::unique_ptr<wz::Engine> engine;
};

}  // namespace test

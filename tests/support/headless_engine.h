#pragma once
// A headless engine on a fresh data folder with an empty scene: enough for
// tests of the platform layer and of single storages.
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/engine.h"
#include "support/temp_dir.h"

namespace test {

struct HeadlessEngine {
  explicit HeadlessEngine(bool render = false, int w = 540, int h = 960, std::string assets = "") {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    wz::EngineConfig c;
    c.headless = true;
    c.render = render;
    c.audio = false;
    c.width = w;
    c.height = h;
    c.seed = 7;
    c.dataDir = dir.path();
    c.assetsDir = std::move(assets);
    engine = std::make_unique<wz::Engine>(c);
    wz::SceneManager::Register("Test", 0, [](wz::Scene&) {});
    engine->StartScene("Test");
  }
  TempDir dir;
  std::unique_ptr<wz::Engine> engine;
};

}  // namespace test

#pragma once
// A headless engine with an empty scene whose stand-ins read the given
// settings text (written as "settings.json" into its fresh data folder), for
// the tests of the platform's services.
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "platform/app.h"
#include "platform/engine.h"
#include "platform/local/stand_ins.h"
#include "support/temp_dir.h"

namespace test {

struct StandInEngine {
  explicit StandInEngine(const std::string& settings = "", bool render = false, std::string assets = "") {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (!settings.empty()) std::ofstream(dir.path() + "/settings.json") << settings;
    wz::EngineConfig c;
    c.headless = true;
    c.render = render;
    c.audio = false;
    c.seed = 7;
    c.dataDir = dir.path();
    c.assetsDir = std::move(assets);
    engine = std::make_unique<wz::Engine>(c);
    wz::SceneManager::Register("Test", 0, [](wz::Scene&) {});
    engine->StartScene("Test");
  }
  wz::local::StandIns& standIns() { return wz::local::Current(); }
  void Frame() { engine->Frame(1.f / 60); }
  void Advance(float seconds) { engine->Advance(seconds); }
  // Frames until `done` holds, for answers that come over a real network
  // connection and so take real time: false when `limit` of real time ran
  // out first (a guard against a hang, not a timeline).
  bool FramesUntil(const std::function<bool()>& done,
                   std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      Frame();
    }
    return true;
  }

  TempDir dir;
  std::unique_ptr<wz::Engine> engine;
};

}  // namespace test

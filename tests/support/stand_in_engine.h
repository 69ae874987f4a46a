#pragma once
// A headless engine with an empty scene whose stand-ins read the given
// settings text, for the tests of the platform's services.
#include <chrono>
#include <functional>
#include <string>

#include "platform/local/stand_ins.h"
#include "support/headless_engine.h"

namespace test {

struct StandInEngine : HeadlessEngine {
  explicit StandInEngine(const std::string& settings = "", bool render = false, std::string assets = "")
      : HeadlessEngine(Options{render, 540, 960, std::move(assets), settings}) {}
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
};

}  // namespace test

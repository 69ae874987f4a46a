// The whole frame with a full field (57 animals, as a long bot game leaves
// it), drawn by each renderer this machine has: SDL's OpenGL and software
// renderers in a real window when there is a display (run under Xvfb), and
// the off-screen software renderer always. Vsync is off, so presenting counts
// only its own work. Each case restores the field, lets it settle, measures
// ten seconds of the settled field and then ten seconds with the bot playing;
// the figures are percentiles of the frame's own work, in milliseconds.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "bench_run.h"
#include "app/app_startup.h"
#include "full_field.h"
#include "core/game_manager.h"
#include "gameplay/bot.h"
#include "gameplay/game_controller.h"
#include "platform/engine.h"
#include "platform/frame_times.h"
#include "platform/display.h"
#include "platform/log.h"

using namespace wz;

namespace {

constexpr float kFrame = 1.f / 60;
const int kMeasuredFrames = int(bench::Scaled(600));
// The quick mode lets the pile settle a second, not four.
const float kSettleSeconds = bench::Quick() ? 1.f : 4.f;

// A real display, as the game itself asks: with DISPLAY set but no X server
// SDL would fall back to a driver that draws nowhere, and the window cases
// would measure that.
bool HasDisplay() {
  const std::string why = NoDisplayReason();
  if (!why.empty()) std::fprintf(stderr, "No window cases: %s\n", why.c_str());
  return why.empty();
}

struct Case {
  std::string renderDriver;  // empty: SDL's first choice (OpenGL)
  bool window;
};

void Report(benchmark::State& state, const std::string& prefix, const FrameTimes& t) {
  using P = FrameTimes::Part;
  state.counters[prefix + "_p50_ms"] = t.Percentile(P::Total, 50);
  state.counters[prefix + "_p99_ms"] = t.Percentile(P::Total, 99);
  state.counters[prefix + "_logic_p99"] = t.Percentile(P::Logic, 99);
  state.counters[prefix + "_draw_p99"] = t.Percentile(P::Draw, 99);
  state.counters[prefix + "_present_p99"] = t.Percentile(P::Present, 99);
}

void BM_FullFieldFrame(benchmark::State& state, Case c) {
  log::SetConsole(false);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  if (c.renderDriver.empty()) unsetenv("SDL_RENDER_DRIVER");
  else setenv("SDL_RENDER_DRIVER", c.renderDriver.c_str(), 1);
  const std::string dir = (std::filesystem::temp_directory_path() / "wobble-bench-frame").string();
  for (auto _ : state) {
    std::filesystem::remove_all(dir);
    WriteFullField(dir);
    EngineConfig config;
    config.headless = !c.window;
    config.drawHeadless = true;
    config.render = true;
    config.audio = false;
    config.vsync = false;
    config.frameTimes = true;
    config.restoreWindow = false;
    config.dataDir = dir;
    config.assetsDir = WOBBLE_ASSETS_DIR;
    config.seed = 2;
    auto app = std::make_unique<AppStartup>(config);
    Engine& engine = app->engine();
    app->StartHeadless();
    // The restore places the animals one after another; saving comes back on
    // a second after the last one.
    for (int i = 0; i < 60 * 60; ++i) {
      GameController* gc = GameManager::Instance ? GameManager::Instance->gameController : nullptr;
      if (gc && gc->canSaveGameField) break;
      engine.Advance(kFrame);
    }
    engine.Advance(kSettleSeconds);
    state.SetLabel(engine.renderer() ? engine.renderer()->name() + (c.window ? " window" : " off-screen")
                                     : "no renderer");

    engine.frameTimes().Clear();
    for (int i = 0; i < kMeasuredFrames; ++i) engine.Advance(kFrame);
    Report(state, "settled", engine.frameTimes());

    Bot::Attach();
    engine.frameTimes().Clear();
    for (int i = 0; i < kMeasuredFrames; ++i) engine.Advance(kFrame);
    Report(state, "playing", engine.frameTimes());
    engine.frameTimes().Clear();  // nothing to log at exit
    app.reset();
  }
  std::filesystem::remove_all(dir);
}

}  // namespace

int main(int argc, char** argv) {
  if (HasDisplay()) {
    benchmark::RegisterBenchmark("FullFieldFrame/opengl_window", BM_FullFieldFrame, Case{"", true})
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("FullFieldFrame/software_window", BM_FullFieldFrame,
                                 Case{"software", true})
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark("FullFieldFrame/software_offscreen", BM_FullFieldFrame,
                               Case{"", false})
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond);
  return bench::Main(argc, argv);
}

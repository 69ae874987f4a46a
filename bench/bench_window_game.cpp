// A three-minute game in a window, played by the bot at the real pace, as a
// returning player's: the folder holds the saves of an earlier game, so the
// start loads them. Needs a display (run under Xvfb); vsync is off, so
// presenting counts only its own work, as with --frame-times. The figures
// are the frame's own work in milliseconds: the longest logic frame (and
// which it was), the 99th and 50th percentiles, the same of the time the
// logic ran on the processor (on a busy machine the wall time also holds the
// waits for one), and the longest frame in all.
// WOBBLE_BENCH_SECONDS plays a game of another length.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/app_startup.h"
#include "gameplay/bot.h"
#include "platform/display.h"
#include "platform/engine.h"
#include "platform/frame_times.h"
#include "platform/log.h"
#include "platform/tween.h"

using namespace wz;

namespace {

float GameSeconds() {
  const char* s = std::getenv("WOBBLE_BENCH_SECONDS");
  const float v = s ? std::strtof(s, nullptr) : 0.f;
  return v > 0 ? v : 180.f;
}

EngineConfig Config(const std::string& dir, bool window) {
  EngineConfig config;
  config.headless = !window;
  config.render = window;
  config.audio = false;
  config.vsync = false;
  config.frameTimes = window;
  config.restoreWindow = false;
  config.dataDir = dir;
  config.assetsDir = WOBBLE_ASSETS_DIR;
  config.seed = 9;
  return config;
}

void BM_WindowGame(benchmark::State& state) {
  log::SetConsole(false);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  const std::string dir = (std::filesystem::temp_directory_path() / "wobble-bench-window-game").string();
  for (auto _ : state) {
    std::filesystem::remove_all(dir);
    {
      // The earlier game: half a minute of the bot, headless.
      AppStartup earlier(Config(dir, false));
      earlier.StartHeadless();
      Bot::Attach(3);
      earlier.engine().Advance(30);
    }
    auto app = std::make_unique<AppStartup>(Config(dir, true));
    DelayedCall(
        0, [] { Bot::Attach(9); }, true);
    DelayedCall(
        GameSeconds(), [] { Engine::Get().Quit(0); }, true);
    app->RunWindow();
    using P = FrameTimes::Part;
    const FrameTimes& t = app->engine().frameTimes();
    state.counters["logic_max_ms"] = t.Percentile(P::Logic, 100);
    state.counters["logic_max_frame"] = double(t.Longest(P::Logic) ? t.Longest(P::Logic)->frame : 0);
    state.counters["logic_p99_ms"] = t.Percentile(P::Logic, 99);
    state.counters["logic_p50_ms"] = t.Percentile(P::Logic, 50);
    state.counters["logic_cpu_max_ms"] = t.Percentile(P::LogicCpu, 100);
    state.counters["logic_cpu_p99_ms"] = t.Percentile(P::LogicCpu, 99);
    state.counters["total_max_ms"] = t.Percentile(P::Total, 100);
    state.counters["frames"] = double(t.samples().size());
    state.SetLabel(app->engine().renderer() ? app->engine().renderer()->name() : "no renderer");
    app.reset();
  }
  std::filesystem::remove_all(dir);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const std::string why = NoDisplayReason();
  if (!why.empty()) {
    std::fprintf(stderr, "The game is played in a window: %s\n", why.c_str());
    return 0;
  }
  benchmark::RegisterBenchmark("WindowGame/three_minutes", BM_WindowGame)
      ->Iterations(1)
      ->Unit(benchmark::kSecond)
      ->UseRealTime();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

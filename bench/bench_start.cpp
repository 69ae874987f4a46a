// The start of the real program in a window, from the moment it is started
// to the first animal in the player's hand on a fresh data folder, as the
// game shipped plays it (stand-ins with their default settings). Needs a
// display (run under Xvfb); sound goes to SDL's dummy driver, so the clips
// are decoded as on a machine with speakers.
//
// Two figures per start: in_hand_s, what the program logs ("First animal in
// hand N s after the program started", counted by the kernel from the
// program's start, 10 ms steps, once its first frame with the animal has
// been drawn), and seen_s, from just before the program was started until
// that line was in its log, as seen from here. own_s is in_hand_s less the
// 1.1 s the game waits by rule (1 s before the sign-in, 0.1 s before the
// game scene): what the program itself takes (window, fonts, art,
// catalogue, the frames of the sign-in chain). WOBBLE_BENCH_PROGRAM runs
// another build of the program instead of this one's.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/display.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr double kRuleSeconds = 1.1;
constexpr const char* kMark = "First animal in hand ";
constexpr auto kLongest = std::chrono::seconds(30);

std::string Program() {
  const char* other = std::getenv("WOBBLE_BENCH_PROGRAM");
  return other && *other ? other : WOBBLE_PROGRAM;
}

// The figure of the mark's line in the log, once it is there.
std::optional<double> MarkIn(const std::string& log) {
  std::ifstream in(log);
  std::string line;
  while (std::getline(in, line)) {
    size_t at = line.find(kMark);
    if (at != std::string::npos) return std::strtod(line.c_str() + at + std::strlen(kMark), nullptr);
  }
  return std::nullopt;
}

void BM_StartToFirstAnimal(benchmark::State& state) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  const std::string program = Program();
  const std::string dir = (fs::temp_directory_path() / "wobble-bench-start").string();
  for (auto _ : state) {
    fs::remove_all(dir);
    const std::string log = dir + "/wobble.log";
    std::vector<std::string> args{program, "--data-dir", dir};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    const Clock::time_point started = Clock::now();
    pid_t child = 0;
    posix_spawn_file_actions_t quiet;  // its terminal lines would cross the table
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    const int spawned = posix_spawn(&child, program.c_str(), &quiet, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&quiet);
    if (spawned != 0) {
      state.SkipWithError(("cannot start " + program).c_str());
      return;
    }
    std::optional<double> inHand;
    double seen = 0;
    while (Clock::now() - started < kLongest) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      if ((inHand = MarkIn(log))) {
        seen = std::chrono::duration<double>(Clock::now() - started).count();
        break;
      }
      if (waitpid(child, nullptr, WNOHANG) == child) {
        child = 0;
        break;
      }
    }
    if (child) {
      kill(child, SIGTERM);
      waitpid(child, nullptr, 0);
    }
    if (!inHand) {
      state.SkipWithError(("no animal in hand in the log " + log).c_str());
      break;
    }
    state.counters["in_hand_s"] = *inHand;
    state.counters["seen_s"] = seen;
    state.counters["own_s"] = *inHand - kRuleSeconds;
  }
  fs::remove_all(dir);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const std::string why = wz::NoDisplayReason();
  if (!why.empty()) {
    std::fprintf(stderr, "The start is measured in a window: %s\n", why.c_str());
    return 0;
  }
  benchmark::RegisterBenchmark("StartToFirstAnimal/window", BM_StartToFirstAnimal)
      ->Iterations(1)
      ->Repetitions(7)
      ->ReportAggregatesOnly(false)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

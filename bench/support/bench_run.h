#pragma once
// What every benchmark program shares: the name of each benchmark as it
// starts, and the quick mode. A benchmark file without a main of its own
// (no BENCHMARK_MAIN) gets main.cpp's, which runs bench::Main.
//
//   WOBBLE_BENCH_QUICK=1 build/bench_physics     # fewer iterations, a shorter minimum time
#include <cstdint>

namespace bench {

// WOBBLE_BENCH_QUICK=1: a first look at the figures in seconds, not a measurement.
bool Quick();
// `full` iterations, frames or steps; a tenth of them (at least one) in the quick mode.
int64_t Scaled(int64_t full);
// Runs the benchmarks registered so far with the command line's flags,
// saying on stderr which one runs while it runs.
int Main(int argc, char** argv);

}  // namespace bench

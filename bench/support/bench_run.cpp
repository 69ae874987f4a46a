#include "bench_run.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace bench {
namespace {

constexpr const char* kQuickMinTime = "--benchmark_min_time=0.05";

bool HasFlag(int argc, char** argv, const char* flag) {
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], flag, std::strlen(flag)) == 0) return true;
  return false;
}

// The library parses its flags again on every Initialize; only the flags
// given change.
void SetFlags(const char* program, std::vector<std::string> flags) {
  std::vector<char*> args{const_cast<char*>(program)};
  for (std::string& f : flags) args.push_back(f.data());
  int n = int(args.size());
  args.push_back(nullptr);
  benchmark::Initialize(&n, args.data());
}

// The names of the benchmarks the filter takes, in the order they run: the
// library's own listing, read back.
std::vector<std::string> Names(const char* program) {
  SetFlags(program, {"--benchmark_list_tests=true"});
  std::ostringstream listed, errors;
  benchmark::ConsoleReporter reader;
  reader.SetOutputStream(&listed);
  reader.SetErrorStream(&errors);
  benchmark::RunSpecifiedBenchmarks(&reader);
  SetFlags(program, {"--benchmark_list_tests=false"});
  std::vector<std::string> names;
  std::istringstream lines(listed.str());
  for (std::string line; std::getline(lines, line);)
    if (!line.empty()) names.push_back(line);
  return names;
}

// The console's table, with the benchmark that runs now named on stderr: on
// a terminal as a line that the result replaces, otherwise a line of its own.
class ProgressReporter : public benchmark::ConsoleReporter {
 public:
  ProgressReporter(std::vector<std::string> names, bool terminal)
      : ConsoleReporter(terminal ? OO_Color : OO_None), names_(std::move(names)), terminal_(terminal) {}

  bool ReportContext(const Context& context) override {
    const bool go = ConsoleReporter::ReportContext(context);
    Announce();
    return go;
  }

  void ReportRuns(const std::vector<Run>& runs) override {
    Clear();
    ConsoleReporter::ReportRuns(runs);
    GetOutputStream().flush();
    // Repetitions report their runs and then their aggregates: move on by name.
    if (!runs.empty()) {
      auto done = std::find(names_.begin() + long(next_), names_.end(), runs.front().run_name.str());
      if (done != names_.end()) next_ = size_t(done - names_.begin()) + 1;
    }
    Announce();
  }

  void Finalize() override {
    Clear();
    ConsoleReporter::Finalize();
  }

 private:
  void Announce() {
    if (next_ >= names_.size() || announced_ == next_ + 1) return;
    announced_ = next_ + 1;
    std::ostream& err = GetErrorStream();
    err << "running " << names_[next_] << " (" << next_ + 1 << " of " << names_.size() << ")"
        << (terminal_ ? "..." : "\n");
    err.flush();
    shown_ = terminal_;
  }
  void Clear() {
    if (!shown_) return;
    GetErrorStream() << "\r\033[K";
    GetErrorStream().flush();
    shown_ = false;
  }

  std::vector<std::string> names_;
  bool terminal_;
  size_t next_ = 0, announced_ = 0;
  bool shown_ = false;
};

}  // namespace

bool Quick() {
  const char* quick = std::getenv("WOBBLE_BENCH_QUICK");
  return quick && *quick && std::strcmp(quick, "0") != 0;
}

int64_t Scaled(int64_t full) { return Quick() ? std::max<int64_t>(1, full / 10) : full; }

int Main(int argc, char** argv) {
  std::vector<char*> args(argv, argv + argc);
  // The quick mode's shorter minimum time, unless the command line sets one.
  std::string quickMinTime = kQuickMinTime;
  if (Quick() && !HasFlag(argc, argv, "--benchmark_min_time")) args.push_back(quickMinTime.data());
  int n = int(args.size());
  args.push_back(nullptr);
  benchmark::Initialize(&n, args.data());
  if (benchmark::ReportUnrecognizedArguments(n, args.data())) return 1;
  // A listing or another format is the library's own business.
  const bool console =
      !HasFlag(argc, argv, "--benchmark_list_tests") &&
      (!HasFlag(argc, argv, "--benchmark_format") || HasFlag(argc, argv, "--benchmark_format=console"));
  if (!console) {
    benchmark::RunSpecifiedBenchmarks();
  } else {
    ProgressReporter reporter(Names(argv[0]), isatty(STDOUT_FILENO) && isatty(STDERR_FILENO));
    benchmark::RunSpecifiedBenchmarks(&reporter);
  }
  benchmark::Shutdown();
  return 0;
}

}  // namespace bench

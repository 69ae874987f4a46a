#pragma once
// How long the frame loop's own work takes, frame by frame: the game's logic
// (input to late updates), drawing, and handing the picture to the display.
// Switched on by EngineConfig::frameTimes; the engine logs a summary at exit
// and benchmarks read the samples.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace wz {

class FrameTimes {
 public:
  struct Sample {
    float logicMs = 0;    // input, posted actions, physics, updates, tweens, late updates
    // The part of logicMs that the main thread spent running: on a busy
    // machine the rest is time it waited for a processor.
    float logicCpuMs = 0;
    float drawMs = 0;     // the drawing calls
    float presentMs = 0;  // presenting (with vsync on, this includes the wait)
    int64_t frame = 0;    // the engine's frame count
    float totalMs() const { return logicMs + drawMs + presentMs; }
  };
  // Oldest samples go once this many are kept (an hour at 60 fps).
  static constexpr size_t kMaxSamples = 216000;

  void Add(const Sample& s);
  void Clear() { samples_.clear(); }
  const std::vector<Sample>& samples() const { return samples_; }
  bool empty() const { return samples_.empty(); }

  // The p-th percentile (0..100, nearest rank) of one column; 0 when empty.
  enum class Part { Logic, LogicCpu, Draw, Present, Total };
  double Percentile(Part part, double p) const;
  // The sample with the longest `part` (the first of equals); none when empty.
  const Sample* Longest(Part part) const;
  // "N frames: total p50 1.2 ms, p99 3.4 ms, max 5.6 ms (frame 812); logic
  // ...; logic on the processor ...; draw ...; present ...": the frame of
  // each longest part, to find it in a replay or the log.
  std::string Summary() const;

 private:
  std::vector<Sample> samples_;
};

}  // namespace wz

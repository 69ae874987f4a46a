/*
 * Keeps a bounded list of per-frame timings and answers questions about it: the slowest frame, a
 * percentile, a one-line text of both. Add is what puts samples in; the queries go through the
 * stored samples again on each call, and PartOf picks the measured value they compare.
 */
#include "platform/frame_times.h"

#include <algorithm>
#include <cmath>

#include "platform/log.h"

namespace wz {

void FrameTimes::Add(const Sample& s) {
  // Drops the oldest tenth in one go, so the shift of the remaining samples is paid once in
  // kMaxSamples / 10 calls, not at every frame.
  if (samples_.size() >= kMaxSamples) samples_.erase(samples_.begin(), samples_.begin() + kMaxSamples / 10);
  samples_.push_back(s);
}

namespace {
double PartOf(const FrameTimes::Sample& s, FrameTimes::Part part) {
  switch (part) {
    case FrameTimes::Part::Logic:
      return s.logicMs;
    case FrameTimes::Part::LogicCpu:
      return s.logicCpuMs;
    case FrameTimes::Part::Draw:
      return s.drawMs;
    case FrameTimes::Part::Present:
      return s.presentMs;
    case FrameTimes::Part::Total:
      return s.totalMs();
  }
  return 0;
}
}  // namespace

const FrameTimes::Sample* FrameTimes::Longest(Part part) const {
  const Sample* longest = nullptr;
  for (const Sample& s : samples_)
    if (!longest || PartOf(s, part) > PartOf(*longest, part)) longest = &s;
  return longest;
}

double FrameTimes::Percentile(Part part, double p) const {
  if (samples_.empty()) return 0;
  std::vector<double> v;
  v.reserve(samples_.size());
  for (const Sample& s : samples_) v.push_back(PartOf(s, part));
  std::sort(v.begin(), v.end());
  // Nearest rank: p 50 of 5 samples gives ceil(2.5) = 3, so index 2. p 0 gives rank 0, held at
  // index 0.
  double rank = std::ceil(std::clamp(p, 0.0, 100.0) / 100.0 * double(v.size()));
  size_t i = rank < 1 ? 0 : size_t(rank) - 1;
  return v[std::min(i, v.size() - 1)];
}

std::string FrameTimes::Summary() const {
  auto part = [&](const char* name, Part p) {
    const Sample* longest = Longest(p);
    return fmt::format("{} p50 {:.2f} ms, p99 {:.2f} ms, max {:.2f} ms (frame {})", name, Percentile(p, 50),
                       Percentile(p, 99), Percentile(p, 100), longest ? longest->frame : 0);
  };
  return fmt::format("{} frames: {}; {}; {}; {}; {}", samples_.size(), part("total", Part::Total),
                     part("logic", Part::Logic), part("logic on the processor", Part::LogicCpu),
                     part("draw", Part::Draw), part("present", Part::Present));
}

}  // namespace wz

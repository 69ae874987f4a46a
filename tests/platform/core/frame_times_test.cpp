// The summary of a run's frame times: percentiles of each part, and the
// frame that took longest in each, so it can be found in a replay or a log.
#include "platform/frame_times.h"

#include <gtest/gtest.h>

namespace wz {
namespace {

TEST(FrameTimes, TheSummaryNamesTheFrameOfEachLongestPart) {
  FrameTimes times;
  EXPECT_EQ(times.Longest(FrameTimes::Part::Logic), nullptr);
  for (int64_t f = 1; f <= 100; ++f) {
    FrameTimes::Sample s;
    s.frame = f;
    s.logicMs = f == 37 ? 15.5f : 0.5f;
    s.logicCpuMs = f == 37 ? 1.5f : f == 50 ? 2.f : 0.25f;  // 37 waited for a processor
    s.drawMs = f == 80 ? 9.f : 1.f;
    s.presentMs = f == 12 || f == 90 ? 30.f : 2.f;  // equals: the first
    times.Add(s);
  }
  EXPECT_EQ(times.Longest(FrameTimes::Part::Logic)->frame, 37);
  EXPECT_EQ(times.Longest(FrameTimes::Part::LogicCpu)->frame, 50);
  EXPECT_EQ(times.Longest(FrameTimes::Part::Present)->frame, 12);
  EXPECT_EQ(times.Longest(FrameTimes::Part::Total)->frame, 12);
  const std::string summary = times.Summary();
  EXPECT_NE(summary.find("logic p50 0.50 ms, p99 0.50 ms, max 15.50 ms (frame 37)"), std::string::npos)
      << summary;
  EXPECT_NE(summary.find("logic on the processor p50 0.25 ms, p99 1.50 ms, max 2.00 ms (frame 50)"),
            std::string::npos)
      << summary;
  EXPECT_NE(summary.find("draw p50 1.00 ms, p99 1.00 ms, max 9.00 ms (frame 80)"), std::string::npos)
      << summary;
  EXPECT_NE(summary.find("present p50 2.00 ms, p99 30.00 ms, max 30.00 ms (frame 12)"), std::string::npos)
      << summary;
}

}  // namespace
}  // namespace wz

// Frame pacing on a clock of its own: vsync at the target rate paces alone,
// anything else sleeps until the next frame is due, never spins.
#include "platform/desktop/frame_pacer.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/log.h"

namespace wz {
namespace {

using Clock = FramePacer::Clock;
using std::chrono::microseconds;
using std::chrono::milliseconds;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Runs `frames` frames that each take `work` before presenting, and a present
// that blocks for `present` (vsync) or returns at once; sleeps as told.
struct Loop {
  FramePacer pacer;
  Clock::time_point now{};
  std::vector<double> starts;  // frame start times, ms
  std::vector<double> sleeps;
  void Run(int frames, Clock::duration work, int vsyncRate, Clock::duration present = {}) {
    for (int i = 0; i < frames; ++i) {
      starts.push_back(Ms(now.time_since_epoch()));
      now += work + present;
      Clock::duration wait = pacer.AfterPresent(now, 60, vsyncRate);
      ASSERT_GE(wait, Clock::duration::zero());
      sleeps.push_back(Ms(wait));
      now += wait;
    }
  }
  double MeanInterval(size_t from) const {
    return (starts.back() - starts[from]) / double(starts.size() - 1 - from);
  }
};

TEST(FramePacer, WithoutVsyncFramesComeSixtyTimesASecond) {
  Loop loop;
  loop.Run(120, milliseconds(4), 0);
  EXPECT_NEAR(loop.MeanInterval(1), 1000.0 / 60, 0.01);
  EXPECT_NEAR(loop.sleeps[10], 1000.0 / 60 - 4, 0.01);
}

TEST(FramePacer, VsyncAtSixtyHertzPacesAloneAndNothingSleeps) {
  log::Capture log;
  Loop loop;
  // The present waits out the rest of the 60 Hz refresh.
  loop.Run(300, milliseconds(4), 60, microseconds(12667));
  for (double s : loop.sleeps) EXPECT_EQ(s, 0);
  EXPECT_TRUE(loop.pacer.trustsVsync());
  // 59 and 61 Hz displays are the same case.
  Loop close;
  close.Run(10, milliseconds(4), 59, microseconds(12900));
  for (double s : close.sleeps) EXPECT_EQ(s, 0);
  EXPECT_FALSE(log.Contains("does not wait"));
}

TEST(FramePacer, AFasterDisplayIsCappedAtSixty) {
  Loop loop;
  // 144 Hz: the present returns after at most 6.9 ms.
  loop.Run(120, milliseconds(3), 144, microseconds(3900));
  EXPECT_NEAR(loop.MeanInterval(1), 1000.0 / 60, 0.01);
}

TEST(FramePacer, VsyncThatDoesNotWaitIsFoundOutAndPacedBySleeping) {
  log::Capture log;
  Loop loop;
  // Claims 60 Hz, but presents return at once: without pacing this would spin.
  loop.Run(200, milliseconds(2), 60);
  EXPECT_FALSE(loop.pacer.trustsVsync());
  EXPECT_TRUE(log.Contains("does not wait for the display"));
  EXPECT_NEAR(loop.MeanInterval(100), 1000.0 / 60, 0.01);
}

TEST(FramePacer, ALongFrameIsNotMadeUpWithABurst) {
  Loop loop;
  loop.Run(10, milliseconds(4), 0);
  loop.Run(1, milliseconds(250), 0);  // loading a scene
  size_t after = loop.starts.size();
  loop.Run(10, milliseconds(4), 0);
  // The next frames come at the normal pace, not back to back.
  for (size_t i = after + 1; i < loop.starts.size(); ++i)
    EXPECT_NEAR(loop.starts[i] - loop.starts[i - 1], 1000.0 / 60, 0.01) << i;
}

}  // namespace
}  // namespace wz

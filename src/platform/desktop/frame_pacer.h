#pragma once
// Holds the window to its target frame rate without spinning. When
// presenting waits for a display refresh near the target rate, vsync paces
// the frames and nothing sleeps; otherwise (no vsync, a faster display, a
// minimised window, a driver that ignores vsync) the loop sleeps until the
// next frame is due.
#include <chrono>
#include <optional>

namespace wz {

class FramePacer {
 public:
  using Clock = std::chrono::steady_clock;

  // Called after each frame is presented, at `now`; says how long to sleep
  // before the next frame. vsyncRate: the refresh rate that presenting waits
  // for, 0 when it does not wait.
  Clock::duration AfterPresent(Clock::time_point now, int fps, int vsyncRate);

  // False once presenting was seen not to wait for the refresh it claimed.
  bool trustsVsync() const { return !vsyncFails_; }

 private:
  std::optional<Clock::time_point> next_;  // when the next frame is due
  std::optional<Clock::time_point> lastPresent_;
  Clock::duration measured_{};  // time of the frames counted so far
  int counted_ = 0;
  bool vsyncFails_ = false;
};

}  // namespace wz

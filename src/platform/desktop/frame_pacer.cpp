#include "platform/desktop/frame_pacer.h"

#include <algorithm>
#include <cstdlib>

#include "platform/log.h"

namespace wz {
namespace {
// A display within this many hertz of the target counts as the target rate.
constexpr int kRateSlack = 3;
// Frames measured before deciding that vsync does not wait.
constexpr int kCheckFrames = 60;
}  // namespace

FramePacer::Clock::duration FramePacer::AfterPresent(Clock::time_point now, int fps, int vsyncRate) {
  const Clock::duration period =
      std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / std::max(fps, 1)));
  const Clock::duration interval = lastPresent_ ? now - *lastPresent_ : period;
  lastPresent_ = now;

  if (!vsyncFails_ && vsyncRate > 0 && std::abs(vsyncRate - fps) <= kRateSlack) {
    next_.reset();
    measured_ += interval;
    if (++counted_ == kCheckFrames) {
      // Waiting presents cannot come much faster than the refresh.
      if (measured_ < period * kCheckFrames * 3 / 4) {
        vsyncFails_ = true;
        log::Info("Presenting does not wait for the display; frames are paced by sleeping");
      }
      measured_ = {};
      counted_ = 0;
    }
    if (!vsyncFails_) return Clock::duration::zero();
  }
  measured_ = {};
  counted_ = 0;

  // A frame far behind starts the count again rather than rushing frames out
  // to catch up.
  if (!next_ || *next_ + period < now)
    next_ = now;
  else
    *next_ += period;
  return std::max(Clock::duration::zero(), *next_ - now);
}

}  // namespace wz

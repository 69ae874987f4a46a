#pragma once
// Game time (scaled, stops at a time scale of 0) and real time of the frame
// loop, read by game code during a frame.
#include <cstdint>

namespace wz {

class Time {
 public:
  static float deltaTime();
  static float unscaledDeltaTime();
  static float time();
  static float unscaledTime();
  // unscaledTime as the engine keeps it, to the full: what a service's
  // answers are scheduled on (an answer due 0.3 s after its request).
  static double unscaledTimeExact();
  static float timeScale();
  static void SetTimeScale(float scale);
  static float fixedDeltaTime() { return 1.f / 60.f; }
  static int64_t frameCount();
  static float realtimeSinceStartup();
};

}  // namespace wz

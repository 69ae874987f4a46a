#pragma once
// Full-screen adverts of a host's own. This build has none: every request
// answers that none was shown, and nothing in the game asks.
#include <functional>

#include "platform/engine.h"

class GamePushManager : public wz::ComponentBase<GamePushManager> {
 public:
  bool ShowFullscreen(const std::function<void()>& onFullscreenStart,
                      const std::function<void()>& onFullscreenClose);
};

/*
 * Answers false to a full-screen request and calls neither callback.
 */
#include "monetisation/game_push_manager.h"

bool GamePushManager::ShowFullscreen(const std::function<void()>&, const std::function<void()>&) {
  return false;
}

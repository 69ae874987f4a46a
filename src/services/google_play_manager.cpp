#include "services/google_play_manager.h"

#include "platform/log.h"
#include "platform/tween.h"

void GooglePlayManager::Init(std::function<void()> onSignIn) {
  onSignIn_ = std::move(onSignIn);
  // The silent sign-in starts one second after start-up, on real time.
  wz::DelayedCall(
      1.0f,
      [this] {
        isSignedIn = false;
        if (onSignIn_) onSignIn_();
      },
      true);
}

void GooglePlayManager::SaveGame() {
  needSaveGame = true;
  // Not signed in: the request is dropped.
}

void GooglePlayManager::SendHighscore(int) {}

void GooglePlayManager::Achiev(int index) {
  if (index < 0 || index >= kAchievementCount) {
    wz::log::Warning("Achiev out of bounds. n={} index={}", kAchievementCount, index);
    return;
  }
  // Nothing is reported or remembered while not signed in.
}

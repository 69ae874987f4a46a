// Adverts between drops: the interstitial pacing decides whether a drop
// waits for an advert break.
#include "gameplay/game_controller.h"

void GameController::CheckShowInterstitial(std::function<void()> callback) {
  // No interstitial is ever due yet: the drop goes on at once.
  callback();
}

// Adverts between drops: at most one interstitial per interval of play,
// shown after a short countdown between the release and the drop, and loaded
// in the last ten seconds before it is due.
#include "core/game_manager.h"
#include "gameplay/game_controller.h"
#include "monetisation/advert_manager.h"
#include "monetisation/timer_before_ad.h"

namespace {
// An interval of exactly this many seconds switches interstitials off.
constexpr int kAdsOffInterval = 160;
// Seconds before an advert is due in which its load is asked for, and the
// postponement when it is due but nothing has loaded.
constexpr float kLoadAhead = 10;
constexpr float kPostpone = 10;
}  // namespace

void GameController::CheckShowInterstitial(std::function<void()> callback) {
  const int interval = GameManager::Instance->timeBeforeAdDuration;
  if (interval == kAdsOffInterval) {
    callback();
    return;
  }
  AdvertManager& ads = AdvertManager::Instance();
  if (timeForAd < 0) {
    if (ads.IsInterstitialReady()) {
      caching = false;
      timeForAd = float(interval);
      if (timerBeforeAdWindow)
        timerBeforeAdWindow->Show(std::move(callback));
      else
        ads.ShowInterstitial(std::move(callback));
      return;
    }
    timeForAd += kPostpone;
    if (!caching) {
      ads.CacheInterstitial();
      caching = true;
    }
    callback();
    return;
  }
  if (timeForAd < kLoadAhead && !caching && !ads.IsInterstitialReady()) {
    ads.CacheInterstitial();
    caching = true;
  }
  callback();
}

void GameController::SetTimeForAd(int timeIntervalAd) { timeForAd = float(timeIntervalAd); }

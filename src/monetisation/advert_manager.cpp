#include "monetisation/advert_manager.h"

#include "platform/tween.h"

AdvertManager& AdvertManager::Instance() {
  static AdvertManager instance;
  return instance;
}

void AdvertManager::Reset() { *this = AdvertManager{}; }

void AdvertManager::CacheRewardedVideo(std::function<void()> onLoaded) {
  if (!showAd || rewardedLoaded_) return;
  onRewardedVideoLoadedCallback_ = std::move(onLoaded);  // a new request replaces a pending one
  if (loading_) return;
  loading_ = true;
  wz::DelayedCall(
      loadSeconds,
      [this] {
        loading_ = false;
        if (!fill) return;
        rewardedLoaded_ = true;
        if (auto cb = std::move(onRewardedVideoLoadedCallback_)) {
          onRewardedVideoLoadedCallback_ = nullptr;
          cb();
        }
      },
      true);
}

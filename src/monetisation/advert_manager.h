#pragma once
// The single entry to adverts. This first cut covers what the drop loop asks
// of it: whether adverts run here, and loading a rewarded video for the
// change-animal offer (from the local ad network, which fills after a short
// load on real time). Showing adverts comes with ad pacing and the shop.
#include <functional>

class AdvertManager {
 public:
  static AdvertManager& Instance();
  bool showAd = true;
  // Seconds a load takes on the local network, and whether it fills.
  float loadSeconds = 2.f;
  bool fill = true;

  bool IsRewardedVideoReady() const { return showAd && rewardedLoaded_; }
  // Loads a rewarded video unless one is loaded; onLoaded runs once when it arrives.
  void CacheRewardedVideo(std::function<void()> onLoaded);
  void Reset();  // a new app

 private:
  bool rewardedLoaded_ = false;
  bool loading_ = false;
  std::function<void()> onRewardedVideoLoadedCallback_;
};

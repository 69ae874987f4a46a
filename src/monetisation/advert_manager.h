#pragma once
// The game's only contact with the advertising network. It decides once per
// process whether adverts run on this device, starts the network with the
// game's settings, loads and shows interstitials and rewarded videos on
// request, and turns the network's events into the callbacks its callers
// gave it.
//
// Requests come from the main thread; the network's events come on a thread
// of its own. Each callback slot holds at most one pending callback (a new
// request replaces it unrun) and is guarded by one lock: an event only looks
// whether its slot is pending and hands the work to the main thread, which
// looks again, takes the callback out and runs it, so each callback runs at
// most once and always on the main thread.
#include <functional>
#include <mutex>
#include <string>

#include "platform/ads.h"

class AdvertManager : public wz::ads::InitializationListener,
                      public wz::ads::BannerListener,
                      public wz::ads::InterstitialListener,
                      public wz::ads::RewardedVideoListener {
 public:
  using Callback = std::function<void()>;

  // The networks the advertising library must not use, in the order they are switched off.
  static constexpr const char* kDisabledNetworks[] = {
      "facebook", "yandex", "amazon", "inmobi", "mintegral", "admob", "admob_mediation", "dt_exchange"};

  static AdvertManager& Instance();
  // Models that crash in the advertising library on the two system versions it fails on.
  static bool IsBadDevice();

  // The game's key for the network: a build setting, never logged.
  std::string appKey;
  // Adverts run on this device; false from Init on a blocked device, for the whole process.
  bool showAd = true;

  // Once per process, from the manager's start step.
  void Init();
  void CacheInterstitial();
  // Loads a rewarded video unless one is loaded; `onLoaded` runs once when it arrives.
  void CacheRewardedVideo(Callback onLoaded);
  // Shows a loaded interstitial or asks for one; `callback` runs right after
  // the request, not when the advert closes.
  void ShowInterstitial(Callback callback);
  bool IsInterstitialReady() const;
  bool IsRewardedVideoReady() const;
  // Remembers both callbacks, then shows a rewarded video (or asks for one).
  void ShowRewardVideo(Callback callbackSuccess, Callback callbackFailed);
  void ShowRewardVideo();

  // A new process: settings as constructed, nothing pending.
  void Reset();

  // The network's events (its thread).
  void OnInitializationFinished(const std::vector<std::string>& errors) override;
  void OnBannerLoaded(int height, bool isPrecache) override;
  void OnBannerFailedToLoad() override;
  void OnBannerShown() override;
  void OnBannerShowFailed() override;
  void OnBannerClicked() override;
  void OnBannerExpired() override;
  void OnInterstitialLoaded(bool isPrecache) override;
  void OnInterstitialFailedToLoad() override;
  void OnInterstitialShowFailed() override;
  void OnInterstitialShown() override;
  void OnInterstitialClosed() override;
  void OnInterstitialClicked() override;
  void OnInterstitialExpired() override;
  void OnRewardedVideoLoaded(bool isPrecache) override;
  void OnRewardedVideoFailedToLoad() override;
  void OnRewardedVideoShowFailed() override;
  void OnRewardedVideoShown() override;
  void OnRewardedVideoFinished(double amount, const std::string& currency) override;
  void OnRewardedVideoClosed(bool finished) override;
  void OnRewardedVideoExpired() override;
  void OnRewardedVideoClicked() override;

 private:
  AdvertManager();
  bool Pending(const Callback& slot) const;
  void Store(Callback& slot, Callback callback);
  // Takes the callback out of its slot (empty when none is pending).
  Callback Take(Callback& slot);
  // From the network's thread: when `slot` is pending, the main thread takes
  // and runs it (after `before`, which runs there under the lock).
  void HandToMainThread(Callback& slot, void (*before)(AdvertManager&) = nullptr);
  void RewardStep();

  mutable std::mutex mutex_;  // the four callback slots
  Callback interstitialCallback_;
  Callback rewardVideoSuccessCallback_;
  Callback rewardVideoFailedCallback_;
  Callback onRewardedVideoLoadedCallback_;
};

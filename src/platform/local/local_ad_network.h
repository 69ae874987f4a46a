#pragma once
// The desktop advertising network. Loads end after "ads.loadSeconds" on the
// engine's real clock (virtual when headless) and fill by "ads.fillRate"; a
// shown advert is a placeholder card over the window whose close button
// appears after "ads.closeButtonSeconds" (headless runs close it by
// themselves after "ads.headlessCloseSeconds"); a rewarded video has played to
// its end after "ads.videoSeconds". Every request is recorded, and every event
// goes to its listener on the network's own thread. Headless frames (and a
// recorded game's) wait for that thread to deliver what the frames before
// handed it and what the loads ending in the frame give, so a run hears its
// events in the same frames every time.
#include <cstdint>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "platform/ads.h"
#include "platform/engine.h"
#include "platform/stand_in_settings.h"
#include "platform/tasks.h"

namespace wz::local {

class AdvertOverlay;

class LocalAdNetwork final : public ads::Service {
 public:
  // Its events go out on `lane` (a thread of its own when none is given).
  LocalAdNetwork(StandInSettings::Ads settings, bool headless, uint64_t seed,
                 std::unique_ptr<TaskLane> lane = nullptr);

  // The requests of ads.h (main thread).
  void SetLogLevel(ads::LogLevel level) override;
  void SetTestMode(bool on) override;
  void SetUseSafeArea(bool on) override;
  void DisableNetwork(const std::string& name) override;
  void SetMuteVideosWhenCallsMuted(bool on) override;
  void SetBannerListener(ads::BannerListener* listener) override;
  void SetInterstitialListener(ads::InterstitialListener* listener) override;
  void SetRewardedVideoListener(ads::RewardedVideoListener* listener) override;
  void DisableLocationCheck() override;
  void SetAutoLoading(int types, bool on) override;
  void Initialize(const std::string& appKey, int types, ads::InitializationListener* listener) override;
  bool IsLoaded(int types) override;
  void Load(int types) override;
  bool Show(int types) override;
  void Hide(int types) override;

  // Main thread, every frame: loads that are due end.
  void Tick(double now);
  // From now on frames wait for the network's thread as headless ones do,
  // and adverts close by themselves when `closeThemselves`.
  void KeepInStep(bool closeThemselves) {
    steady_ = true;
    closeThemselves_ = closeThemselves;
  }
  void Stop();

  // For tests and the advert on screen.
  std::vector<std::string> calls() const;  // every request in order, "Load(3)", "DisableNetwork(amazon)"...
  void ClearCalls();
  const std::string& appKey() const { return appKey_; }
  StandInSettings::Ads& settings() { return settings_; }
  void FailNextLoad() { failNextLoad_ = true; }
  void FailNextShow() { failNextShow_ = true; }
  AdvertOverlay* advertOnScreen() const { return onScreen_.get(); }
  bool advertsCloseThemselves() const { return closeThemselves_; }
  // Events of the advert on screen (it calls them).
  void AdvertClicked(int type);
  void AdvertFinished(int type);
  void AdvertClosed(int type, bool finished);

 private:
  struct Slot {
    int type;
    bool autoLoading = true;
    bool loaded = false;
    bool loading = false;
    double loadEnds = 0;
  };
  struct Listeners {
    ads::BannerListener* banner = nullptr;
    ads::InterstitialListener* interstitial = nullptr;
    ads::RewardedVideoListener* rewarded = nullptr;
  };
  void Record(std::string call);
  Slot* SlotOf(int type);
  void StartLoad(Slot& slot);
  void FinishLoad(Slot& slot);
  void ShowFailed(int type);
  // Hands an event to the network's thread.
  void Deliver(std::function<void(const Listeners&)> event);
  void Say(const std::string& text) const;

  StandInSettings::Ads settings_;
  bool steady_;           // frames wait for the thread (headless runs, recorded games)
  bool closeThemselves_;  // adverts close after ads.headlessCloseSeconds
  std::mt19937_64 random_;
  ads::LogLevel logLevel_ = ads::LogLevel::None;
  bool initialized_ = false;
  int initializedTypes_ = 0;
  std::string appKey_;
  bool failNextLoad_ = false, failNextShow_ = false;
  Slot interstitial_{ads::INTERSTITIAL}, rewarded_{ads::REWARDED_VIDEO};
  Handle<AdvertOverlay> onScreen_;

  mutable std::mutex mutex_;  // the listeners and the record, read by the network's thread
  Listeners listeners_;
  std::vector<std::string> calls_;
  std::unique_ptr<TaskLane> thread_;  // last: it stops before the rest goes
};

}  // namespace wz::local

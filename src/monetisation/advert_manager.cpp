/*
 * Checks showAd before asking the network for an advert, and keeps the callbacks of a request in
 * slots until an event settles it. A rewarded request fills a success and a failure slot, and the
 * event that settles it runs one and empties the other. Network events reach the slots through
 * HandToMainThread, while ShowInterstitial takes its own callback back before it returns. Init has
 * to come before the first load or show, because it registers the listeners and starts the
 * network.
 */
#include "monetisation/advert_manager.h"

#include <algorithm>
#include <cctype>

#include "core/tag_manager.h"
#include "platform/device.h"
#include "platform/engine.h"
#include "services/play_games_helper_object_my.h"

#ifndef WOBBLE_ADS_APP_KEY
#define WOBBLE_ADS_APP_KEY ""
#endif

namespace ads = wz::ads;

namespace {

std::string Lower(std::string s) {
  // The unsigned char matters: std::tolower is undefined for negative values, which a plain char
  // can hold for bytes outside ASCII.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return s;
}

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

}  // namespace

AdvertManager::AdvertManager() : appKey(WOBBLE_ADS_APP_KEY) {}

AdvertManager& AdvertManager::Instance() {
  // Built on the first call and kept until the process exits, so the listener pointers given to
  // the network and the `this` held by queued work stay valid.
  static AdvertManager instance;
  return instance;
}

void AdvertManager::Reset() {
  // Work already queued for the main thread finds its slot empty after this and runs nothing.
  std::lock_guard lock(mutex_);
  appKey = WOBBLE_ADS_APP_KEY;
  showAd = true;
  interstitialCallback_ = nullptr;
  rewardVideoSuccessCallback_ = nullptr;
  rewardVideoFailedCallback_ = nullptr;
  onRewardedVideoLoadedCallback_ = nullptr;
}

bool AdvertManager::IsBadDevice() {
  // The system text names the API level on a phone ("... / API-27 (...)").
  const std::string os = Lower(wz::device::OperatingSystem());
  const std::string model = Lower(wz::device::Model());
  const bool badSystem = Contains(os, "api-27") || Contains(os, "api-26");
  const bool badModel = Contains(model, "huawei") || Contains(model, "hwdra") || Contains(model, "hwatu");
  // Both halves must match. A system text with "API-27" on a model containing "hwdra" is blocked;
  // the same model with "API-28" is not.
  return badSystem && badModel;
}

void AdvertManager::Init() {
  if (IsBadDevice()) {
    // Leaves before a listener is registered or the network started; later requests stop at this
    // flag.
    showAd = false;
    return;
  }
  // The flag is public and may have been switched off before Init; the network then stays
  // unstarted too.
  if (!showAd) return;
  ads::SetLogLevel(ads::LogLevel::None);
  ads::SetTestMode(false);
  ads::SetUseSafeArea(true);
  for (const char* network : kDisabledNetworks) ads::DisableNetwork(network);
  ads::SetMuteVideosWhenCallsMuted(true);
  // The listeners go in before Initialize, so that no early event is missed.
  ads::SetBannerListener(this);
  ads::SetInterstitialListener(this);
  ads::SetRewardedVideoListener(this);
  ads::DisableLocationCheck();
  // Every load is asked for by the game, never started by the network itself.
  ads::SetAutoLoading(ads::INTERSTITIAL, false);
  ads::SetAutoLoading(ads::REWARDED_VIDEO, false);
  // Only these two formats are started. The key is read here, so it must be set by now.
  ads::Initialize(appKey, ads::INTERSTITIAL | ads::REWARDED_VIDEO, this);
}

bool AdvertManager::Pending(const Callback& slot) const {
  std::lock_guard lock(mutex_);
  return bool(slot);
}

void AdvertManager::Store(Callback& slot, Callback callback) {
  std::lock_guard lock(mutex_);
  slot = std::move(callback);
}

AdvertManager::Callback AdvertManager::Take(Callback& slot) {
  std::lock_guard lock(mutex_);
  Callback taken = std::move(slot);
  // A moved-from std::function may still test as full, so the slot is emptied explicitly;
  // otherwise the same request could look pending again.
  slot = nullptr;
  return taken;
}

void AdvertManager::CacheInterstitial() {
  if (showAd && !ads::IsLoaded(ads::INTERSTITIAL)) ads::Load(ads::INTERSTITIAL);
}

void AdvertManager::CacheRewardedVideo(Callback onLoaded) {
  // On this early return onLoaded is dropped without running, so a caller should ask
  // IsRewardedVideoReady rather than wait for it.
  if (!showAd || ads::IsLoaded(ads::REWARDED_VIDEO)) return;
  // Stored before the load starts, so that a quick answer finds it pending.
  Store(onRewardedVideoLoadedCallback_, std::move(onLoaded));
  ads::Load(ads::REWARDED_VIDEO);
}

void AdvertManager::ShowInterstitial(Callback callback) {
  Store(interstitialCallback_, std::move(callback));
  // With adverts off only this block is skipped: the callback below still runs, so callers can
  // hang their next step on it.
  if (showAd) {
    // An advert that is only loaded here does not appear by itself when it arrives; a later call
    // shows it.
    if (ads::IsLoaded(ads::INTERSTITIAL))
      ads::Show(ads::INTERSTITIAL);
    else
      ads::Load(ads::INTERSTITIAL);
  }
  // The game never waits for the advert: it goes on behind it.
  if (Callback cb = Take(interstitialCallback_)) cb();
}

bool AdvertManager::IsInterstitialReady() const { return showAd && ads::IsLoaded(ads::INTERSTITIAL); }

bool AdvertManager::IsRewardedVideoReady() const { return showAd && ads::IsLoaded(ads::REWARDED_VIDEO); }

void AdvertManager::ShowRewardVideo(Callback callbackSuccess, Callback callbackFailed) {
  {
    // Both slots change under one lock, so an event cannot pair the new success callback with the
    // previous request's failure callback. The block ends before the show, because an event raised
    // inside that call would need the same lock.
    std::lock_guard lock(mutex_);
    rewardVideoSuccessCallback_ = std::move(callbackSuccess);
    rewardVideoFailedCallback_ = std::move(callbackFailed);
  }
  ShowRewardVideo();
}

void AdvertManager::ShowRewardVideo() {
  if (!showAd) return;
  // A video not loaded yet is only asked for: the player taps again once it is there.
  if (ads::IsLoaded(ads::REWARDED_VIDEO))
    ads::Show(ads::REWARDED_VIDEO);
  else
    ads::Load(ads::REWARDED_VIDEO);
}

void AdvertManager::HandToMainThread(Callback& slot, void (*before)(AdvertManager&)) {
  // An event nobody waits for queues no work.
  if (!Pending(slot)) return;
  // The slot's address is kept, not its content: the main thread runs whatever callback the slot
  // holds by then.
  Callback* target = &slot;
  PlayGamesHelperObjectMy::RunOnGameThread([this, target, before] {
    // Looked at again here: of two events for one request only the first finds it.
    Callback cb;
    {
      std::lock_guard lock(mutex_);
      if (!*target) return;
      // Runs only once the slot is known to be full. The lock is held and is not recursive, so
      // `before` must touch the slots directly and not call Store or Take.
      if (before) before(*this);
      cb = std::move(*target);
      *target = nullptr;
    }
    // Called with the lock released, since a callback may request another advert, which locks
    // again.
    cb();
  });
}

// Finished and Closed both lead here for one video. Whichever is handled first runs the success
// callback and clears the failure one; the second finds the slot empty, so one video pays once.
void AdvertManager::RewardStep() {
  // Closing the video earns the reward whether or not it played to its end.
  HandToMainThread(rewardVideoSuccessCallback_,
                   [](AdvertManager& m) { m.rewardVideoFailedCallback_ = nullptr; });
}

void AdvertManager::OnInitializationFinished(const std::vector<std::string>&) {}

void AdvertManager::OnBannerLoaded(int, bool) {}
void AdvertManager::OnBannerFailedToLoad() {}
void AdvertManager::OnBannerShowFailed() {}
void AdvertManager::OnBannerClicked() {}
void AdvertManager::OnBannerExpired() {}

void AdvertManager::OnBannerShown() {
  // The scene is the main thread's to read; banners belong to the game scene only.
  PlayGamesHelperObjectMy::RunOnGameThread([] {
    wz::Scene* scene = wz::SceneManager::ActiveScene();
    // The tag may be just part of the scene's name. With no active scene the banner is hidden as
    // well.
    if (!scene || scene->name().find(TagManager::TAG_GAME_SCENE) == std::string::npos)
      ads::Hide(ads::BANNER_BOTTOM);
  });
}

void AdvertManager::OnInterstitialLoaded(bool) {}
void AdvertManager::OnInterstitialShown() {}
void AdvertManager::OnInterstitialExpired() {}
void AdvertManager::OnInterstitialShowFailed() {}
// An interstitial event that comes after ShowInterstitial has returned finds this slot empty and
// does nothing.
void AdvertManager::OnInterstitialFailedToLoad() { HandToMainThread(interstitialCallback_); }
void AdvertManager::OnInterstitialClicked() { HandToMainThread(interstitialCallback_); }
void AdvertManager::OnInterstitialClosed() { HandToMainThread(interstitialCallback_); }

void AdvertManager::OnRewardedVideoLoaded(bool) { HandToMainThread(onRewardedVideoLoadedCallback_); }

// Dropping the success callback keeps a later video from paying for this failed request. A failed
// load from CacheRewardedVideo also ends here, and is silent when no failure callback waits.
void AdvertManager::OnRewardedVideoFailedToLoad() {
  HandToMainThread(rewardVideoFailedCallback_,
                   [](AdvertManager& m) { m.rewardVideoSuccessCallback_ = nullptr; });
}

void AdvertManager::OnRewardedVideoShowFailed() {}
void AdvertManager::OnRewardedVideoShown() {}
void AdvertManager::OnRewardedVideoExpired() {}
void AdvertManager::OnRewardedVideoClicked() {}
void AdvertManager::OnRewardedVideoFinished(double, const std::string&) { RewardStep(); }
void AdvertManager::OnRewardedVideoClosed(bool) { RewardStep(); }

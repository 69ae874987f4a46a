#pragma once
// The advertising network: interstitial and rewarded-video adverts shown over
// the whole screen. Requests are made on the main thread; the network answers
// through listeners that it calls on a thread of its own, never the main
// thread, as a phone's advertising library does: a listener that touches the
// game hands its work to the main thread (wz::Engine::Post).
//
// The functions below go to the running engine's network, which its host gives
// (ads::Service). On the desktop it is a stand-in: loads take a set time and
// fill by a set rate, and an advert is a placeholder card over the window
// (see the "ads" section of the stand-in settings).
#include <string>
#include <vector>

namespace wz::ads {

// Advert types, as flags; several may be or-ed together.
inline constexpr int INTERSTITIAL = 3;
inline constexpr int BANNER_BOTTOM = 8;
inline constexpr int REWARDED_VIDEO = 128;

enum class LogLevel { None, Debug, Verbose };

// Listeners: every method is called on the network's thread.
class InitializationListener {
 public:
  virtual ~InitializationListener() = default;
  // Initialisation ended; `errors` lists what went wrong (empty: nothing).
  virtual void OnInitializationFinished(const std::vector<std::string>& errors) = 0;
};

class BannerListener {
 public:
  virtual ~BannerListener() = default;
  virtual void OnBannerLoaded(int height, bool isPrecache) = 0;
  virtual void OnBannerFailedToLoad() = 0;
  virtual void OnBannerShown() = 0;
  virtual void OnBannerShowFailed() = 0;
  virtual void OnBannerClicked() = 0;
  virtual void OnBannerExpired() = 0;
};

class InterstitialListener {
 public:
  virtual ~InterstitialListener() = default;
  virtual void OnInterstitialLoaded(bool isPrecache) = 0;
  virtual void OnInterstitialFailedToLoad() = 0;
  virtual void OnInterstitialShowFailed() = 0;
  virtual void OnInterstitialShown() = 0;
  virtual void OnInterstitialClosed() = 0;
  virtual void OnInterstitialClicked() = 0;
  virtual void OnInterstitialExpired() = 0;
};

class RewardedVideoListener {
 public:
  virtual ~RewardedVideoListener() = default;
  virtual void OnRewardedVideoLoaded(bool isPrecache) = 0;
  virtual void OnRewardedVideoFailedToLoad() = 0;
  virtual void OnRewardedVideoShowFailed() = 0;
  virtual void OnRewardedVideoShown() = 0;
  // The video played to its end: the reward is earned.
  virtual void OnRewardedVideoFinished(double amount, const std::string& currency) = 0;
  // The video was closed; `finished` says whether it had played to its end.
  virtual void OnRewardedVideoClosed(bool finished) = 0;
  virtual void OnRewardedVideoExpired() = 0;
  virtual void OnRewardedVideoClicked() = 0;
};

// Requests, all from the main thread. Listeners are not owned: each must stay
// alive until the app ends or it is replaced.
void SetLogLevel(LogLevel level);
void SetTestMode(bool on);     // test adverts instead of paid ones
void SetUseSafeArea(bool on);  // keep adverts clear of notches and rounded corners
// Switches off one of the networks the advertising library mediates, by name.
void DisableNetwork(const std::string& name);
void SetMuteVideosWhenCallsMuted(bool on);
void SetBannerListener(BannerListener* listener);
void SetInterstitialListener(InterstitialListener* listener);
void SetRewardedVideoListener(RewardedVideoListener* listener);
// The library does not ask for the location permission.
void DisableLocationCheck();
// Whether adverts of `types` load by themselves, after initialisation and
// after each one shown (on until switched off).
void SetAutoLoading(int types, bool on);
// Starts the library for `types` with the app's key; `listener` hears when
// it is ready. Nothing loads or shows before.
void Initialize(const std::string& appKey, int types, InitializationListener* listener);
// An advert of `types` is loaded and may be shown.
bool IsLoaded(int types);
// Starts loading `types`; the end is a loaded or a failed-to-load event.
void Load(int types);
// Shows a loaded advert of `types` over the game. True when it comes up; then
// a shown event follows, and a closed event when the player closes it (for
// rewarded videos a finished event first when it played to its end). False
// when none is loaded; a show-failed event follows when one could not come up.
bool Show(int types);
// Takes away an advert of `types` that is on screen (banners).
void Hide(int types);

// What a host gives for the network: the requests above, one for one.
class Service {
 public:
  virtual ~Service() = default;
  virtual void SetLogLevel(LogLevel level) = 0;
  virtual void SetTestMode(bool on) = 0;
  virtual void SetUseSafeArea(bool on) = 0;
  virtual void DisableNetwork(const std::string& name) = 0;
  virtual void SetMuteVideosWhenCallsMuted(bool on) = 0;
  virtual void SetBannerListener(BannerListener* listener) = 0;
  virtual void SetInterstitialListener(InterstitialListener* listener) = 0;
  virtual void SetRewardedVideoListener(RewardedVideoListener* listener) = 0;
  virtual void DisableLocationCheck() = 0;
  virtual void SetAutoLoading(int types, bool on) = 0;
  virtual void Initialize(const std::string& appKey, int types, InitializationListener* listener) = 0;
  virtual bool IsLoaded(int types) = 0;
  virtual void Load(int types) = 0;
  virtual bool Show(int types) = 0;
  virtual void Hide(int types) = 0;
};

}  // namespace wz::ads

/*
 * Plays the part of an advertising network with nothing fetched: a load is a timer, its outcome a
 * random draw, and a full-screen advert an overlay. The interstitial and the rewarded video each
 * have a slot that goes from loading to loaded, and Show empties it. Tick ends the loads that are
 * due, so without it no load finishes. Results reach the game's listeners through Deliver, on a
 * lane of their own, while mutex_ guards the listener pointers and the record of calls.
 */
#include "platform/local/local_ad_network.h"

#include <chrono>

#include "platform/engine.h"
#include "platform/local/advert_overlay.h"
#include "platform/log.h"

namespace wz::local {
namespace {

// Load times are set on this clock, so the time given to Tick must come from the same one.
double Now() { return Time::unscaledTimeExact(); }

const char* LevelName(ads::LogLevel l) {
  switch (l) {
    case ads::LogLevel::None:
      return "none";
    case ads::LogLevel::Debug:
      return "debug";
    case ads::LogLevel::Verbose:
      return "verbose";
  }
  return "?";
}

const char* OnOff(bool on) { return on ? "on" : "off"; }

// Checks the form alone: 48 characters, digits or lower-case a to f; one upper-case letter is
// enough to fail.
bool IsAppKey(const std::string& key) {
  if (key.size() != 48) return false;
  for (char c : key)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

}  // namespace

// A headless run both makes Tick wait for the lane and lets adverts close by themselves. The same
// seed and the same order of loads give the same fills. Without a lane the network makes its own.
LocalAdNetwork::LocalAdNetwork(StandInSettings::Ads settings, bool headless, uint64_t seed,
                               std::unique_ptr<TaskLane> lane)
    : settings_(settings),
      steady_(headless),
      closeThemselves_(headless),
      random_(seed),
      thread_(lane ? std::move(lane) : MakeThreadExecutor()->NewLane("advertising")) {}

void LocalAdNetwork::Record(std::string call) {
  // Logged before the move below, which would leave the text unusable.
  Say(call);
  std::lock_guard lock(mutex_);
  calls_.push_back(std::move(call));
}

// Any level but None logs, so Debug and Verbose give the same lines.
void LocalAdNetwork::Say(const std::string& text) const {
  if (logLevel_ != ads::LogLevel::None) log::Info("Local ads: {}", text);
}

std::vector<std::string> LocalAdNetwork::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

void LocalAdNetwork::ClearCalls() {
  std::lock_guard lock(mutex_);
  calls_.clear();
}

void LocalAdNetwork::SetLogLevel(ads::LogLevel level) {
  // Set before recording, so the new level already decides whether this very call is logged; it is
  // recorded either way.
  logLevel_ = level;
  Record(std::string("SetLogLevel(") + LevelName(level) + ")");
}
void LocalAdNetwork::SetTestMode(bool on) { Record(std::string("SetTestMode(") + OnOff(on) + ")"); }
void LocalAdNetwork::SetUseSafeArea(bool on) { Record(std::string("SetUseSafeArea(") + OnOff(on) + ")"); }
void LocalAdNetwork::DisableNetwork(const std::string& name) { Record("DisableNetwork(" + name + ")"); }
void LocalAdNetwork::SetMuteVideosWhenCallsMuted(bool on) {
  Record(std::string("SetMuteVideosWhenCallsMuted(") + OnOff(on) + ")");
}
void LocalAdNetwork::DisableLocationCheck() { Record("DisableLocationCheck()"); }

void LocalAdNetwork::SetBannerListener(ads::BannerListener* listener) {
  Record("SetBannerListener()");
  // Taken only after Record has returned, because Record locks the same mutex.
  std::lock_guard lock(mutex_);
  listeners_.banner = listener;
}
void LocalAdNetwork::SetInterstitialListener(ads::InterstitialListener* listener) {
  Record("SetInterstitialListener()");
  std::lock_guard lock(mutex_);
  listeners_.interstitial = listener;
}
void LocalAdNetwork::SetRewardedVideoListener(ads::RewardedVideoListener* listener) {
  Record("SetRewardedVideoListener()");
  std::lock_guard lock(mutex_);
  listeners_.rewarded = listener;
}

// Sets the flag and starts nothing: it is looked at in Initialize and when an advert closes.
void LocalAdNetwork::SetAutoLoading(int types, bool on) {
  Record("SetAutoLoading(" + std::to_string(types) + ", " + OnOff(on) + ")");
  for (Slot* s : {&interstitial_, &rewarded_})
    if ((types & s->type) == s->type) s->autoLoading = on;
}

void LocalAdNetwork::Initialize(const std::string& appKey, int types, ads::InitializationListener* listener) {
  // The key is a secret of the build: recorded without it.
  Record("Initialize(" + std::to_string(types) + ")");
  std::vector<std::string> errors;
  // A second call reports an error and keeps the first call's types and key. A malformed key is
  // reported too, but the network still counts as started and loads go on.
  if (initialized_) {
    errors.push_back("already initialised");
  } else {
    initialized_ = true;
    initializedTypes_ = types;
    appKey_ = appKey;
    if (!IsAppKey(appKey)) errors.push_back("the app key is not 48 lower-case hexadecimal characters");
  }
  thread_->Run([listener, errors] {
    if (listener) listener->OnInitializationFinished(errors);
  });
  // Types that were not started are skipped here, since StartLoad would answer them with a failure
  // event.
  for (Slot* s : {&interstitial_, &rewarded_})
    if (s->autoLoading && (initializedTypes_ & s->type) == s->type) StartLoad(*s);
}

// With both kinds in the mask the rewarded video wins, the same preference as in Show.
LocalAdNetwork::Slot* LocalAdNetwork::SlotOf(int type) {
  if ((type & ads::REWARDED_VIDEO) == ads::REWARDED_VIDEO) return &rewarded_;
  if ((type & ads::INTERSTITIAL) == ads::INTERSTITIAL) return &interstitial_;
  return nullptr;
}

// True when at least one of the asked kinds is loaded, not necessarily all of them.
bool LocalAdNetwork::IsLoaded(int types) {
  Record("IsLoaded(" + std::to_string(types) + ")");
  for (Slot* s : {&interstitial_, &rewarded_})
    if ((types & s->type) == s->type && s->loaded) return true;
  return false;
}

void LocalAdNetwork::Load(int types) {
  Record("Load(" + std::to_string(types) + ")");
  for (Slot* s : {&interstitial_, &rewarded_})
    if ((types & s->type) == s->type) StartLoad(*s);
  // There are no banners here, so a banner load fails at once.
  if ((types & ads::BANNER_BOTTOM) == ads::BANNER_BOTTOM)
    Deliver([](const Listeners& l) {
      if (l.banner) l.banner->OnBannerFailedToLoad();
    });
}

void LocalAdNetwork::StartLoad(Slot& slot) {
  // A slot holds one advert: asking again while it is loaded or loading does nothing and sends no
  // event.
  if (slot.loaded || slot.loading) return;
  if (!initialized_ || (initializedTypes_ & slot.type) != slot.type) {
    // Nothing loads before the network is started for the type.
    const int type = slot.type;
    Deliver([type](const Listeners& l) {
      if (type == ads::INTERSTITIAL && l.interstitial) l.interstitial->OnInterstitialFailedToLoad();
      if (type == ads::REWARDED_VIDEO && l.rewarded) l.rewarded->OnRewardedVideoFailedToLoad();
    });
    return;
  }
  slot.loading = true;
  // With loadSeconds at 2, a load started at 10.0 ends in the first Tick at or after 12.0.
  slot.loadEnds = Now() + settings_.loadSeconds;
}

void LocalAdNetwork::FinishLoad(Slot& slot) {
  slot.loading = false;
  std::uniform_real_distribution<double> draw(0.0, 1.0);
  // The draw lies in [0, 1), so a fill rate of 1 always fills and 0 never does. A forced failure
  // skips the draw and leaves the random sequence where it was.
  const bool fills = !settings_.failLoad && !failNextLoad_ && draw(random_) < settings_.fillRate;
  failNextLoad_ = false;
  slot.loaded = fills;
  const int type = slot.type;
  Say(std::string(type == ads::INTERSTITIAL ? "interstitial" : "rewarded video") +
      (fills ? " loaded" : " failed to load"));
  Deliver([type, fills](const Listeners& l) {
    if (type == ads::INTERSTITIAL && l.interstitial) {
      if (fills)
        l.interstitial->OnInterstitialLoaded(false);
      else
        l.interstitial->OnInterstitialFailedToLoad();
    }
    if (type == ads::REWARDED_VIDEO && l.rewarded) {
      if (fills)
        l.rewarded->OnRewardedVideoLoaded(false);
      else
        l.rewarded->OnRewardedVideoFailedToLoad();
    }
  });
}

bool LocalAdNetwork::Show(int types) {
  Record("Show(" + std::to_string(types) + ")");
  if ((types & ads::BANNER_BOTTOM) == ads::BANNER_BOTTOM) ShowFailed(ads::BANNER_BOTTOM);
  // A rewarded video goes first when both kinds are asked for and loaded.
  Slot* slot = nullptr;
  for (Slot* s : {&rewarded_, &interstitial_})
    if (!slot && (types & s->type) == s->type && s->loaded) slot = s;
  // Nothing asked for is loaded: one failure event goes out, for the rewarded video if both kinds
  // were asked for.
  if (!slot) {
    if (Slot* asked = SlotOf(types)) ShowFailed(asked->type);
    return false;
  }
  // A refused show leaves the slot loaded, so the same advert can be shown later.
  if (onScreen_ || settings_.failShow || failNextShow_) {
    failNextShow_ = false;
    ShowFailed(slot->type);
    return false;
  }
  slot->loaded = false;
  const int type = slot->type;
  // Only a headless run passes a closing delay; otherwise -1 takes its place.
  onScreen_ = AdvertOverlay::Open(*this, type, settings_.closeButtonSeconds, settings_.videoSeconds,
                                  closeThemselves_ ? settings_.headlessCloseSeconds : -1);
  Deliver([type](const Listeners& l) {
    if (type == ads::INTERSTITIAL && l.interstitial) l.interstitial->OnInterstitialShown();
    if (type == ads::REWARDED_VIDEO && l.rewarded) l.rewarded->OnRewardedVideoShown();
  });
  return true;
}

void LocalAdNetwork::ShowFailed(int type) {
  Say("show failed");
  Deliver([type](const Listeners& l) {
    if (type == ads::INTERSTITIAL && l.interstitial) l.interstitial->OnInterstitialShowFailed();
    if (type == ads::REWARDED_VIDEO && l.rewarded) l.rewarded->OnRewardedVideoShowFailed();
    if (type == ads::BANNER_BOTTOM && l.banner) l.banner->OnBannerShowFailed();
  });
}

// Only recorded: Show never puts up a banner, and a full-screen advert stays until it closes.
void LocalAdNetwork::Hide(int types) { Record("Hide(" + std::to_string(types) + ")"); }

void LocalAdNetwork::AdvertClicked(int type) {
  Say("advert clicked");
  Deliver([type](const Listeners& l) {
    if (type == ads::INTERSTITIAL && l.interstitial) l.interstitial->OnInterstitialClicked();
    if (type == ads::REWARDED_VIDEO && l.rewarded) l.rewarded->OnRewardedVideoClicked();
  });
}

void LocalAdNetwork::AdvertFinished(int type) {
  // Only a rewarded video earns something, always an amount of 1.
  if (type != ads::REWARDED_VIDEO) return;
  Say("rewarded video finished");
  Deliver([](const Listeners& l) {
    if (l.rewarded) l.rewarded->OnRewardedVideoFinished(1, "reward");
  });
}

void LocalAdNetwork::AdvertClosed(int type, bool finished) {
  Say("advert closed");
  // Cleared before the event goes out, because Show refuses while an advert is on screen.
  onScreen_.reset();
  Deliver([type, finished](const Listeners& l) {
    if (type == ads::INTERSTITIAL && l.interstitial) l.interstitial->OnInterstitialClosed();
    if (type == ads::REWARDED_VIDEO && l.rewarded) l.rewarded->OnRewardedVideoClosed(finished);
  });
  // Show emptied the slot, so with auto loading on the next advert starts loading here.
  if (Slot* s = SlotOf(type); s && s->autoLoading) StartLoad(*s);
}

// The listeners are copied when the event runs, not when it is queued, so one set in between is
// the one called. The lock is released first, so a listener may call methods that take it.
void LocalAdNetwork::Deliver(std::function<void(const Listeners&)> event) {
  thread_->Run([this, event = std::move(event)] {
    Listeners l;
    {
      std::lock_guard lock(mutex_);
      l = listeners_;
    }
    event(l);
  });
}

void LocalAdNetwork::Tick(double now) {
  // The tiny margin keeps rounding from putting off a load by a frame. Loads end before the wait
  // below, so that their events are covered by it.
  for (Slot* s : {&interstitial_, &rewarded_})
    if (s->loading && now + 1e-9 >= s->loadEnds) FinishLoad(*s);
  // What the frames before handed the thread, and the loads that end now,
  // reach the game in this frame.
  if (steady_ && !thread_->WaitIdle(std::chrono::seconds(5)))
    log::Warning("Local ads: the network's thread is still busy after 5 s");
}

// Queued events hold a bare pointer to this object, so the lane has to be stopped before the
// object goes away.
void LocalAdNetwork::Stop() { thread_->Stop(); }

}  // namespace wz::local

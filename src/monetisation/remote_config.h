#pragma once
// Two advertising settings that can change without a new release: the
// advert switch and the interstitial interval. When its scene starts the
// object fetches them once from the remote-settings service and writes them
// into the manager; until the fetch ends, and whenever it fails, the game
// plays on the built-in defaults.
#include <functional>

#include "platform/engine.h"
#include "platform/remote_settings.h"

class RemoteConfig : public wz::ComponentBase<RemoteConfig> {
 public:
  // The start-up step: the internet check (it blocks for at most its time
  // limit), then with a connection the services and an account, then the
  // fetch. Each wait continues in a later frame; a failure on the way ends
  // the step without a word.
  void OnStart() override;
  // Starts the services and signs an anonymous account in when none is;
  // `done(ok)` runs when both are through (ok) or one failed.
  static void InitializeRemoteConfigAsync(std::function<void(bool ok)> done);
  // The handler of every fetch that ends (the response itself is not read).
  static void ApplyRemoteSettings(const wz::remote_settings::FetchResponse& configResponse);
  // Told the interval that arrived, for a game being played: the app gives
  // the controller's SetTimeForAd, so a running game waits the whole new
  // interval for its next advert.
  static inline std::function<void(int seconds)> onAdInterval;

 private:
  static void Fetch();
};

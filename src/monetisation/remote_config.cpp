#include "monetisation/remote_config.h"

#include <nlohmann/json.hpp>

#include "core/game_manager.h"
#include "core/tag_manager.h"
#include "platform/log.h"

namespace rs = wz::remote_settings;

// The steps after the first wait need no object: the loading scene may be
// gone when the services answer.
// The internet check answers in a later frame (at once when no page to probe
// is set), so the frames go on while it waits; the step goes on with its
// answer, within the probe's time limit.
void RemoteConfig::OnStart() {
  rs::ProbeInternet([](bool online) {
    if (!online) {
      Fetch();
      return;
    }
    InitializeRemoteConfigAsync([](bool ok) {
      if (ok) Fetch();
    });
  });
}

void RemoteConfig::InitializeRemoteConfigAsync(std::function<void(bool)> done) {
  rs::InitializeServices([done = std::move(done)](bool ok) {
    if (!ok || rs::IsSignedIn()) {
      done(ok);
      return;
    }
    rs::SignInAnonymously(done);
  });
}

void RemoteConfig::Fetch() {
  rs::AddFetchCompletedHandler(&RemoteConfig::ApplyRemoteSettings);
  // No targeting: both attribute objects are empty.
  rs::FetchSettings(nlohmann::json::object(), nlohmann::json::object());
}

void RemoteConfig::ApplyRemoteSettings(const rs::FetchResponse&) {
  wz::log::Info("RemoteConfig. App settings: " + rs::SettingsJson());
  GameManager* gm = GameManager::Instance;
  if (!gm) return;
  // Stored for the process; the adverts themselves follow the advert manager's own switch.
  gm->showAds = rs::GetBool(TagManager::FLAG_SHOW_ADS, true);
  gm->timeBeforeAdDuration = rs::GetInt(TagManager::FLAG_TIME_AD, 200);
  if (onAdInterval) onAdInterval(gm->timeBeforeAdDuration);
}

#include "platform/local/stand_ins.h"

#include <random>

#include "platform/core/engine_impl.h"
#include "platform/local/http_worker.h"
#include "platform/local/local_ad_network.h"
#include "platform/local/local_android.h"
#include "platform/local/local_games_services.h"
#include "platform/local/local_remote_settings.h"
#include "platform/local/local_store.h"
#include "platform/local/local_web.h"

namespace wz::local {

StandIns::StandIns(const EngineConfig& config, const std::string& dataDir)
    : settings_(config.standInsFile.empty()
                    ? StandInSettings::Load(dataDir + "/" + StandInSettings::FILE_NAME, false)
                    : StandInSettings::Load(config.standInsFile, true)),
      headless_(config.headless),
      dataDir_(dataDir),
      http_(std::make_shared<HttpWorker>()) {
  // The adverts' fill draws from a generator of their own, so they never
  // change the game's random sequence.
  const uint64_t seed = config.seed ? *config.seed ^ 0xad5eedULL : std::random_device{}();
  ads_ = std::make_unique<LocalAdNetwork>(settings_.ads, headless_, seed);
  remote_ = std::make_unique<LocalRemoteSettings>(settings_.remoteSettings, http_);
  store_ = std::make_unique<LocalStore>(settings_.store, settings_.host);
  web_ = std::make_unique<LocalWeb>(settings_.web, http_);
  android_ = std::make_unique<LocalAndroid>(settings_.android, headless_);
  games_ = std::make_unique<LocalGamesServices>(settings_.gamesServices, dataDir_, headless_);
}

StandIns::~StandIns() { Stop(); }

void StandIns::Tick() {
  const double now = EngineImpl().unscaledTime;
  ads_->Tick(now);
  store_->Tick(now);
  games_->Tick(now);
}

void StandIns::KeepInStep(bool advertsCloseThemselves) {
  ads_->KeepInStep(advertsCloseThemselves);
  games_->KeepInStep();
}

void StandIns::Stop() {
  ads_->Stop();
  games_->Stop();
  http_->Stop();
}

StandIns& Current() { return *EngineImpl().standIns; }

const StandInSettings& CurrentSettings() { return Current().settings(); }

}  // namespace wz::local

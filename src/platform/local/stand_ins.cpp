#include "platform/local/stand_ins.h"

#include <cstdio>
#include <cstdlib>
#include <random>

#include "platform/local/local_ad_network.h"
#include "platform/local/local_android.h"
#include "platform/local/local_games_services.h"
#include "platform/local/local_remote_settings.h"
#include "platform/local/local_store.h"
#include "platform/local/local_web.h"
#include "platform/time.h"

namespace wz::local {
namespace {
StandIns* gCurrent = nullptr;  // the set of the running engine's host
}  // namespace

StandIns::StandIns(const EngineConfig& config, const std::string& dataDir, Executor& executor,
                   std::shared_ptr<HttpClient> http)
    : settings_(config.standInsFile.empty()
                    ? StandInSettings::Load(dataDir + "/" + StandInSettings::FILE_NAME, false)
                    : StandInSettings::Load(config.standInsFile, true)),
      headless_(config.headless),
      dataDir_(dataDir),
      http_(std::move(http)) {
  // The adverts' fill draws from a generator of their own, so they never
  // change the game's random sequence.
  const uint64_t seed = config.seed ? *config.seed ^ 0xad5eedULL : std::random_device{}();
  // The seed is derived from config.seed when there is one, so two runs with the same seed start
  // this generator alike; otherwise it is drawn afresh.
  ads_ = std::make_unique<LocalAdNetwork>(settings_.ads, headless_, seed, executor.NewLane("advertising"));
  remote_ = std::make_unique<LocalRemoteSettings>(settings_.remoteSettings, http_);
  store_ = std::make_unique<LocalStore>(settings_.store, settings_.host);
  web_ = std::make_unique<LocalWeb>(settings_.web, http_);
  android_ = std::make_unique<LocalAndroid>(settings_.android, headless_);
  games_ = std::make_unique<LocalGamesServices>(settings_.gamesServices, dataDir_, headless_,
                                                executor.NewLane("games services"));
  gCurrent = this;
}

StandIns::~StandIns() {
  Stop();
  // A set built later has already taken gCurrent over; clearing it then would leave that newer set
  // unreachable.
  if (gCurrent == this) gCurrent = nullptr;
}

void StandIns::Tick() {
  // One reading of the clock serves all three, so they agree on the time within a frame.
  const double now = Time::unscaledTimeExact();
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

StandIns& Current() {
  if (!gCurrent) {
    std::fprintf(stderr, "wobble: no stand-ins are running\n");
    std::abort();
  }
  return *gCurrent;
}

const StandInSettings& CurrentSettings() { return Current().settings(); }

}  // namespace wz::local

#pragma once
// The desktop stand-ins for the phone's services, one set per running engine:
// made when the host opens (with the stand-in settings), driven once per
// frame, and stopped first when the engine stops, so no thread of theirs
// outlives it. What their threads hand to the game goes through
// wz::Engine::Post; their lanes come from the host's executor and their web
// requests go through the host's HTTP client.
#include <memory>
#include <string>

#include "platform/app.h"
#include "platform/http.h"
#include "platform/stand_in_settings.h"
#include "platform/tasks.h"

namespace wz::local {

class LocalAdNetwork;
class LocalRemoteSettings;
class LocalStore;
class LocalWeb;
class LocalAndroid;
class LocalGamesServices;

class StandIns {
 public:
  // Reads the settings: `config.standInsFile`, else "settings.json" in `dataDir`.
  StandIns(const EngineConfig& config, const std::string& dataDir, Executor& executor,
           std::shared_ptr<HttpClient> http);
  ~StandIns();
  StandIns(const StandIns&) = delete;
  StandIns& operator=(const StandIns&) = delete;

  // Main thread, every frame, also while an overlay holds the app.
  void Tick();
  // Ends every thread of the stand-ins at once (transfers under way are cut
  // off); their answers from then on are dropped.
  void Stop();
  // A recorded game: the frames wait for the services' threads as headless
  // ones do, and adverts close by themselves when `advertsCloseThemselves`
  // (the game was recorded headless), whatever this run shows.
  void KeepInStep(bool advertsCloseThemselves);

  // The settings as read. Each service keeps its own section from then on:
  // a test changes a service through that service's settings().
  const StandInSettings& settings() const { return settings_; }
  bool headless() const { return headless_; }
  const std::string& dataDir() const { return dataDir_; }

  LocalAdNetwork& ads() { return *ads_; }
  LocalRemoteSettings& remoteSettings() { return *remote_; }
  LocalStore& store() { return *store_; }
  LocalWeb& web() { return *web_; }
  LocalAndroid& android() { return *android_; }
  LocalGamesServices& gamesServices() { return *games_; }
  const std::shared_ptr<HttpClient>& http() { return http_; }

 private:
  StandInSettings settings_;
  bool headless_;
  std::string dataDir_;
  std::shared_ptr<HttpClient> http_;
  std::unique_ptr<LocalAdNetwork> ads_;
  std::unique_ptr<LocalRemoteSettings> remote_;
  std::unique_ptr<LocalStore> store_;
  std::unique_ptr<LocalWeb> web_;
  std::unique_ptr<LocalAndroid> android_;
  std::unique_ptr<LocalGamesServices> games_;
};

// The running engine's stand-ins (there must be a set).
StandIns& Current();
const StandInSettings& CurrentSettings();

}  // namespace wz::local

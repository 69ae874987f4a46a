#include "app/app_startup.h"

#include "app/game_state_lines.h"
#include "app/scenes.h"
#include "catalogue/game_content.h"
#include "core/game_manager.h"
#include "core/lite_localization.h"
#include "core/tag_manager.h"
#include "gameplay/jelly_factory.h"
#include "monetisation/advert_manager.h"
#include "platform/file_store.h"
#include "platform/host.h"
#include "platform/log.h"
#include "services/play_games_helper_object_my.h"

void AppStartup::ResetProcessState() {
  LiteLocalization::SetLang(Lang::RU);  // every process starts in Russian
  AdvertManager::Instance().Reset();
  PlayGamesHelperObjectMy::Reset();
  GameContent::Unload();
}

AppStartup::AppStartup(wz::EngineConfig config) {
  ResetProcessState();
  std::unique_ptr<wz::Host> host = wz::MakeHost(config);
  // While the window opens and the content loads, the keys of the saves are
  // stretched for the loads of the first frame.
  wz::FileStore::PrepareKeys(config.dataDir.empty() ? host->DefaultDataFolder() : config.dataDir,
                             GameManager::StoragePassword(), host->executor());
  engine_ = std::make_unique<wz::Engine>(std::move(config), std::move(host));
  try {
    GameContent::Load(engine_->assetsDir(), jelly_factory::Build);
  } catch (const std::exception& e) {
    wz::log::Error("{}", e.what());  // into the log of the data folder, while the engine still runs
    throw;
  }
  RegisterScenes();
}

AppStartup::~AppStartup() {
  // The key lanes belong to the host's executor, which goes with the engine.
  wz::FileStore::FinishPreparingKeys();
  engine_.reset();
  GameContent::Unload();
}

void AppStartup::StartHeadless() { engine_->StartScene(TagManager::TAG_LOADING_SCENE); }

int AppStartup::RunWindow() { return engine_->Run(TagManager::TAG_LOADING_SCENE); }

void AppStartup::UseRecord(std::unique_ptr<wz::GameRecord> record) {
  if (!record) return;
  if (record->replaying() && !record->language().empty()) engine_->SetSystemLanguage(record->language());
  record->SetStateProbe(GameStateLines);
  engine_->SetRecord(std::move(record));
}

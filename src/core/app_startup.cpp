#include "core/app_startup.h"

#include "core/game_content.h"
#include "core/game_manager.h"
#include "core/game_state_lines.h"
#include "core/lite_localization.h"
#include "core/scenes.h"
#include "core/tag_manager.h"
#include "monetisation/advert_manager.h"
#include "platform/data_folder.h"
#include "platform/file_store.h"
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
  // While the window opens and the content loads, the keys of the saves are
  // stretched for the loads of the first frame.
  wz::FileStore::PrepareKeys(config.dataDir.empty() ? wz::DefaultDataDir() : config.dataDir,
                             GameManager::StoragePassword());
  engine_ = std::make_unique<wz::Engine>(std::move(config));
  try {
    GameContent::Load(engine_->assetsDir());
  } catch (const std::exception& e) {
    wz::log::Error("{}", e.what());  // into the log of the data folder, while the engine still runs
    throw;
  }
  RegisterScenes();
}

AppStartup::~AppStartup() {
  engine_.reset();
  wz::FileStore::FinishPreparingKeys();
  GameContent::Unload();
}

void AppStartup::StartHeadless() { engine_->StartScene(TagManager::TAG_LOADING_SCENE); }

int AppStartup::RunWindow() { return engine_->Run(TagManager::TAG_LOADING_SCENE); }

void AppStartup::UseRecord(std::unique_ptr<wz::GameRecord> record) {
  if (!record) return;
  // Only a replay that names a language overrides the device's; a new recording keeps it.
  if (record->replaying() && !record->language().empty()) engine_->SetSystemLanguage(record->language());
  record->SetStateProbe(GameStateLines);
  engine_->SetRecord(std::move(record));
}

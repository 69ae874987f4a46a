/*
 * Brings up the long-lived manager and serves the requests that follow from it. In OnStart the
 * first instance claims Instance, creates the storages, ties them together through callbacks and
 * loads the saves before the games services start; the services' callback then leads to the game
 * scene. The storages reach the cloud, the event bus and the shared writer only through what
 * LinkStorages gives them, so linking has to come before anything that saves. Scene changes are
 * delayed calls, which end with the live manager.
 */
#include "core/game_manager.h"

#include <fmt/format.h>

#include "catalogue/animal_so.h"
#include "catalogue/game_content.h"
#include "core/audio_manager.h"
#include "core/event_names.h"
#include "core/lite_localization.h"
#include "core/tag_manager.h"
#include "persistence/cloud_sync_storage.h"
#include "persistence/game_field_storage.h"
#include "persistence/inventory_storage.h"
#include "persistence/player_stats_storage.h"
#include "persistence/progress_writer.h"
#include "platform/engine.h"
#include "platform/event_bus.h"
#include "platform/prefs.h"
#include "platform/tween.h"
#include "services/google_play_manager.h"

#ifndef WOBBLE_STORE_A1
// Only the first macro is tested, so a build that defines it must define the other two as well.
#define WOBBLE_STORE_A1 0
#define WOBBLE_STORE_A2 0
#define WOBBLE_STORE_A3 0
#endif

GameManager* GameManager::Instance = nullptr;
int GameManager::a1 = WOBBLE_STORE_A1;
int GameManager::a2 = WOBBLE_STORE_A2;
int GameManager::a3 = WOBBLE_STORE_A3;

// With a1 = 1, a2 = 2 and a3 = 3 this gives "132". AppStartup calls it before any manager exists,
// so it may use nothing but the statics.
std::string GameManager::StoragePassword() { return fmt::format("{}{}{}", a1, a3, a2); }

GameManager::GameManager() : secret(StoragePassword()) {
  // Without loaded content the list stays empty, and GetAnimalByID then answers nullptr for every
  // id.
  if (GameContent* content = GameContent::Get()) animalsList = content->catalogue.list();
}

GameManager::~GameManager() = default;

// A copy starts blank: the storages, audioManager and linkApp stay with the original.
std::unique_ptr<wz::Component> GameManager::CloneComponent() const {
  return std::make_unique<GameManager>();
}

void GameManager::OnStart() {
  wz::Engine& engine = wz::Engine::Get();
  engine.SetTargetFrameRate(60);
  engine.SetScreenNeverSleeps(true);
  if (Instance == nullptr) {
    Instance = this;
    isInstance_ = true;
    playerStats = std::make_unique<PlayerStatsStorage>();
    gameFieldStorage = std::make_unique<GameFieldStorage>();
    inventoryStorage = std::make_unique<InventoryStorage>();
    cloudSync = std::make_unique<CloudSyncStorage>();
    // The services and the writer hold references to the storages, and LinkStorages hands out raw
    // pointers, so the storages are created first and must not be replaced afterwards.
    googlePlayManager = std::make_unique<GooglePlayManager>(*playerStats, *gameFieldStorage, *cloudSync);
    progressWriter = std::make_unique<ProgressWriter>(*playerStats, *gameFieldStorage, *inventoryStorage);
    LinkStorages();
    wz::KeepAcrossScenes(object());
  } else if (Instance != this) {
    // A second manager has no storages or writer; going on to LoadStorages would dereference null,
    // hence the return.
    wz::DestroyNow(object());
    return;
  }
  if (linkApp) linkApp(*this);
  LoadStorages();
  googlePlayManager->Init([this] { StartGame(); });
}

void GameManager::LinkStorages() {
  GooglePlayManager* services = googlePlayManager.get();
  auto cloudSave = [services] { services->SaveGame(); };
  auto write = [writer = progressWriter.get()] { writer->Write(); };
  playerStats->writeProgress = write;
  gameFieldStorage->writeProgress = write;
  inventoryStorage->writeProgress = write;
  playerStats->requestCloudSave = cloudSave;
  playerStats->sendHighscore = [services](int score) { services->SendHighscore(score); };
  playerStats->onHighscoreChanged = [] { wz::EventBus::Emit(EventNames::UPDATE_HIGHSCORE_TEXT_UI); };
  gameFieldStorage->requestCloudSave = cloudSave;
  inventoryStorage->requestCloudSave = cloudSave;
  inventoryStorage->onNewAnimalCanBuy = [] { wz::EventBus::Emit(EventNames::NEW_ANIMAL_CAN_BUY); };
  inventoryStorage->playerStats = playerStats.get();
  // For an animal that merges into {A, B} the answer describes B: its id, price and needed count,
  // plus the needed animal's id if B's condition names one. An unknown id, or fewer than two
  // targets, gives nullopt.
  inventoryStorage->unlockTargetOf = [this](int animalID) -> std::optional<InventoryStorage::UnlockTarget> {
    // Only the second merge target of an animal is ever unlocked.
    const AnimalSO* animal = GetAnimalByID(animalID);
    if (!animal || animal->mergedAnimals.size() < 2) return std::nullopt;
    const AnimalSO* target = animal->mergedAnimals[1];
    InventoryStorage::UnlockTarget t{target->id, target->price, std::nullopt, target->condition.count};
    if (target->condition.animal) t.neededAnimalID = target->condition.animal->id;
    return t;
  };
}

void GameManager::LoadStorages() {
  // Recovery goes ahead of the loads, because they would not notice files that change after they
  // were read.
  progressWriter->Recover(secret);
  playerStats->LoadPlayerStats(secret);
  gameFieldStorage->InitStorage(secret);
  inventoryStorage->InitStorage(secret);
  cloudSync->Load(secret);
  if (audioManager) {
    audioManager->musicVolume = playerStats->data.musicVolume;
    audioManager->soundVolume = playerStats->data.soundVolume;
  }
}

void GameManager::StartGame() {
  wz::Scene* scene = wz::SceneManager::ActiveScene();
  // Acts only while the scene with build index 0 is active, so a late callback does not reload a
  // running game.
  if (scene && scene->buildIndex() == 0) LoadScene(TagManager::TAG_GAME_SCENE, 0.1f);
}

void GameManager::LoadScene(const std::string& sceneName, float duration) {
  // Real time: a scene change also happens while a window has paused the game.
  wz::DelayedCall(duration, [sceneName] { wz::SceneManager::LoadScene(sceneName); }, true);
}

void GameManager::RestartGame() {
  ProgressWriter::Batch batch(*progressWriter);  // score 0 and the empty field together
  // The batch lasts until the function returns, while the scene load waits 0.1 s, so the writing
  // is over before the new scene starts.
  playerStats->ResetScore();
  playerStats->SavePlayerStats(true);
  gameFieldStorage->Clear();
  LoadScene(TagManager::TAG_GAME_SCENE, 0.1f);
}

AnimalSO* GameManager::GetAnimalByID(int animalID) const {
  for (AnimalSO* a : animalsList)
    if (a->id == animalID) return a;
  return nullptr;
}

void GameManager::CheckLanguage() {
  std::string saved = wz::prefs::GetString(TagManager::PREF_KEY_SAVED_LANG, "");
  // A saved choice wins over the system language. UpdateLang does not store anything, so without a
  // saved choice the system is asked on each call.
  if (!saved.empty()) {
    UpdateLang(saved);
    return;
  }
  std::string sys = wz::Engine::Get().SystemLanguage();
  // FromCode knows "ru" but not "uk" or "be" and would turn those into English, so they are mapped
  // here.
  if (sys == "ru" || sys == "uk" || sys == "be") UpdateLang("ru");
  else if (sys == "tr") UpdateLang("tr");
  else UpdateLang("en");
}

void GameManager::UpdateLang(const std::string& needLang) {
  LiteLocalization::SetLang(LiteLocalization::FromCode(needLang));
}

void GameManager::OnDisable() {
  // The app is closing: nothing may run after the manager is gone. A second
  // manager that removes itself leaves the running game alone.
  if (isInstance_) wz::KillAllTweens(false);
}

void GameManager::OnDestroy() {
  // Clearing the pointer lets a later manager become the live one; a rejected duplicate never
  // reaches this.
  if (isInstance_ && Instance == this) Instance = nullptr;
}

// The scene's windows as the HUD buttons, the merges, the rewards and the
// Back key open and close them.
#include "collection/map_window.h"
#include "collection/new_animal_window.h"
#include "collection/select_new_animal.h"
#include "core/event_names.h"
#include "core/game_manager.h"
#include "core/lite_localization.h"
#include "gameplay/game_controller.h"
#include "gameplay/jelly.h"
#include "persistence/player_stats_storage.h"
#include "platform/event_bus.h"
#include "platform/log.h"
#include "services/leaderboard_window.h"

using namespace wz;

void GameController::OnBackKey() {
  // The topmost open window closes; with none open the player is asked about leaving.
  if (leaderboardWindow && leaderboardWindow->isOpen())
    leaderboardWindow->Hide();
  else if (mapWindow && mapWindow->isOpen())
    mapWindow->Hide();
  else
    ConfirmExit();
}

// Windows that are not built yet: their buttons do nothing.
void GameController::ShowSettings() {}
void GameController::ShowLeaderboards() {}
void GameController::ConfirmExit() {}

void GameController::ShowMapWindow() {
  SetVisible(mapAttention, false);
  if (mapWindow) mapWindow->Show();
}

void GameController::ShowNewAnimalWindow(Jelly* mergedAnimal) {
  // The card stops the game while it is open; only a stored setting brings it.
  if (Stats().data.showAnimalInfoWindow == 0) return;
  if (newAnimalWindow) newAnimalWindow->Show(mergedAnimal);
}

void GameController::ShowSelectAnimal() {
  // The next interstitial waits a whole interval after the advert that led here.
  timeForAd = float(GameManager::Instance->timeBeforeAdDuration);
  if (selectNewAnimal) selectNewAnimal->Show();
  EventBus::Emit(EventNames::SHOW_TOAST, LiteLocalization::SelectAnimal());
}

void GameController::OnAnimalSelected() {
  int id = EventBus::ReadInt(EventNames::ANIMAL_SELECTED);
  if (!GameManager::Instance->GetAnimalByID(id)) {
    // The player keeps the animal in hand rather than getting one nobody chose.
    log::Error("OnAnimalSelected. AnimalSO not found with id={}", id);
    return;
  }
  Jelly* held = lastAnimal.get();
  if (!held) return;
  Destroy(held->object());
  lastAnimal.reset();
  AddAnimal(id);
}

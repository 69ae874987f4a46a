// The scene's windows as the HUD buttons, the merges, the rewards, the Back
// key and the window's close open and close them; the dialogs on the
// confirmation window; leaving.
#include <optional>

#include "collection/map_window.h"
#include "collection/new_animal_window.h"
#include "collection/select_new_animal.h"
#include "core/event_names.h"
#include "core/game_manager.h"
#include "core/lite_localization.h"
#include "gameplay/game_controller.h"
#include "gameplay/game_over.h"
#include "gameplay/jelly.h"
#include "monetisation/shop_window.h"
#include "monetisation/timer_before_ad.h"
#include "persistence/player_stats_storage.h"
#include "platform/app.h"
#include "platform/event_bus.h"
#include "platform/log.h"
#include "services/leaderboard_window.h"
#include "ui/confirm_window.h"
#include "ui/settings_window.h"

using namespace wz;

void GameController::OnBackKey() {
  // The ad break counts down to its advert whatever the player presses.
  if (timerBeforeAdWindow && timerBeforeAdWindow->isOpen()) return;
  // Otherwise the first open window of these closes; with none the player is asked about leaving.
  Window* const chain[] = {confirmWindow, settingsWindow, leaderboardWindow, mapWindow};
  for (Window* w : chain) {
    if (w && w->isOpen()) {
      w->Hide();
      return;
    }
  }
  ConfirmExit();
}

bool GameController::WindowHoldsInput() const {
  const Window* const windows[] = {confirmWindow, settingsWindow,  leaderboardWindow, mapWindow,
                                   shopWindow,    selectNewAnimal, newAnimalWindow,   timerBeforeAdWindow,
                                   gameOver,      gameOverCongrats};
  for (const Window* w : windows)
    if (w && w->isOpen()) return true;
  return false;
}

void GameController::OnWindowClose() {
  // Closing the window asks first; closing it again while the question is up leaves.
  if (askingExit_ && confirmWindow && confirmWindow->isOpen())
    Exit();
  else
    ConfirmExit();
}

void GameController::ShowSettings() {
  if (settingsWindow) settingsWindow->Show();
}

void GameController::ShowMapWindow() {
  SetVisible(mapAttention, false);
  if (mapWindow) mapWindow->Show();
}

void GameController::ShowNewAnimalWindow(Jelly* mergedAnimal) {
  // The card stops the game while it is open; only a stored setting brings it.
  if (Stats().data.showAnimalInfoWindow == 0) return;
  if (newAnimalWindow) newAnimalWindow->Show(mergedAnimal ? mergedAnimal->animalID : -1);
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

namespace {

void Ask(ConfirmWindow* dialog, const std::string& message, const std::string& first,
         std::optional<std::string> second, std::function<void()> onFirst) {
  if (!dialog) return;
  dialog->Init(message, first, std::move(second));
  dialog->SetListeners(std::move(onFirst), nullptr);
  dialog->Show();
}

}  // namespace

void GameController::ShowWndowCheckInternet() {
  askingExit_ = false;
  Ask(confirmWindow, LiteLocalization::CheckInternet(), LiteLocalization::OK(), std::nullopt, nullptr);
}

void GameController::ConfirmRestart() {
  askingExit_ = false;
  Ask(confirmWindow, LiteLocalization::ConfirmRestart(), LiteLocalization::YES(), LiteLocalization::NO(), [] {
    if (GameManager::Instance) GameManager::Instance->RestartGame();
  });
}

void GameController::ConfirmExit() {
  askingExit_ = true;
  Ask(confirmWindow, LiteLocalization::ConfirmExit(), LiteLocalization::YES(), LiteLocalization::NO(),
      [this] { Exit(); });
}

void GameController::Exit() {
  // The window closes and the frame loop ends with status 0. Nothing is
  // saved here or on the way out: the game keeps the saves made during play.
  Engine::Get().Quit(0);
}

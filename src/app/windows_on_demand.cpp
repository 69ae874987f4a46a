#include "app/windows_on_demand.h"

#include "catalogue/animal_so.h"
#include "collection/new_animal_window.h"
#include "core/event_names.h"
#include "core/game_manager.h"
#include "core/lite_localization.h"
#include "gameplay/game_controller.h"
#include "gameplay/game_over.h"
#include "monetisation/advert_manager.h"
#include "monetisation/timer_before_ad.h"
#include "persistence/player_stats_storage.h"
#include "platform/event_bus.h"
#include "platform/tween.h"
#include "services/google_play_manager.h"
#include "services/leaderboard_window.h"

namespace {

// An interstitial on screen as soon as one has loaded.
void ShowInterstitialOnceLoaded(wz::SceneObject* owner) {
  AdvertManager& ads = AdvertManager::Instance();
  if (ads.IsInterstitialReady()) {
    ads.ShowInterstitial([] {});
    return;
  }
  wz::DelayedCall(0.1f, [owner] { ShowInterstitialOnceLoaded(owner); }, true)->SetTarget(owner);
}

struct Entry {
  const char* name;
  void (*open)(GameController&);
};

const Entry kWindows[] = {
    {"settings", [](GameController& gc) { gc.ShowSettings(); }},
    {"map", [](GameController& gc) { gc.ShowMapWindow(); }},
    // The card of the first merge result. The controller's ShowNewAnimalWindow
    // opens it only for players whose stored setting asks for cards (nobody
    // by default), so the picture asks the card itself.
    {"new-animal",
     [](GameController& gc) {
       if (gc.newAnimalWindow && GameManager::Instance->GetAnimalByID(1)) gc.newAnimalWindow->Show(1);
     }},
    {"choice", [](GameController& gc) { gc.ShowSelectAnimal(); }},
    {"confirm-exit", [](GameController& gc) { gc.ConfirmExit(); }},
    {"confirm-restart", [](GameController& gc) { gc.ConfirmRestart(); }},
    {"check-internet", [](GameController& gc) { gc.ShowWndowCheckInternet(); }},
    // With the rows of the board, the player's own among them: their best
    // score goes to the board again first (it keeps each player's best).
    {"leaderboard",
     [](GameController& gc) {
       GameManager* gm = GameManager::Instance;
       gm->googlePlayManager->SendHighscore(gm->playerStats->data.highscore);
       if (gc.leaderboardWindow) gc.leaderboardWindow->Show(false);
     }},
    {"shop", [](GameController& gc) { gc.ShowAddMoneyWindow(); }},
    // The break a due advert puts before a drop, with nothing waiting behind it.
    {"countdown",
     [](GameController& gc) {
       if (gc.timerBeforeAdWindow) gc.timerBeforeAdWindow->Show([] {});
     }},
    // A rewarded video on screen as soon as one has loaded.
    {"advert",
     [](GameController&) {
       AdvertManager::Instance().CacheRewardedVideo([] { AdvertManager::Instance().ShowRewardVideo(); });
     }},
    {"interstitial",
     [](GameController& gc) {
       AdvertManager::Instance().CacheInterstitial();
       ShowInterstitialOnceLoaded(gc.object());
     }},
    // The games services' own screens, as the settings' buttons open them.
    {"services-leaderboards", [](GameController& gc) { gc.ShowLeaderboards(); }},
    {"services-achievements", [](GameController& gc) { gc.ShowAchievements(); }},
    // Either game-over screen over the game as it stands, whatever the score
    // (the game picks one by the final score). Each empties the saved field,
    // as at every game over.
    {"game-over",
     [](GameController& gc) {
       if (gc.blocking) gc.blocking->SetActive(true);
       if (gc.gameOver) gc.gameOver->Show(false);
     }},
    {"game-over-best",
     [](GameController& gc) {
       if (gc.blocking) gc.blocking->SetActive(true);
       if (gc.gameOverCongrats) gc.gameOverCongrats->Show(true);
     }},
    // The longest of the game's toasts, two lines.
    {"toast",
     [](GameController&) { wz::EventBus::Emit(EventNames::SHOW_TOAST, LiteLocalization::ErrorAdLoad()); }},
};

}  // namespace

std::vector<std::string> WindowsOnDemand::Names() {
  std::vector<std::string> out;
  for (const Entry& e : kWindows) out.emplace_back(e.name);
  return out;
}

bool WindowsOnDemand::Has(const std::string& name) {
  for (const Entry& e : kWindows)
    if (name == e.name) return true;
  return false;
}

bool WindowsOnDemand::Open(const std::string& name, GameController& controller) {
  for (const Entry& e : kWindows) {
    if (name == e.name) {
      e.open(controller);
      return true;
    }
  }
  return false;
}

/*
 * Connects the game manager to the services around it: names for achievements and the leaderboard,
 * the adverts, the store and the host. LinkManager runs these steps in order. The store and host
 * handlers are left behind to be called later, and they pass each answer on to whichever manager
 * exists then.
 */
#include "app/manager_links.h"

#include <string>
#include <utility>

#include "catalogue/animal_so.h"
#include "core/game_manager.h"
#include "core/lite_localization.h"
#include "gameplay/game_controller.h"
#include "monetisation/advert_manager.h"
#include "platform/games_services.h"
#include "platform/store.h"
#include "services/google_play_manager.h"
#include "ui/design_texts.h"

namespace {

// Each achievement is named after the animal whose merge unlocks it.
void NameAchievements(GameManager& gm) {
  for (const AnimalSO* a : gm.animalsList) {
    // A negative index marks an animal without an achievement.
    if (a->achievIndex < 0) continue;
    wz::games_services::LocalizedText name;
    // A language past the end of animalName is left out rather than read out of bounds.
    for (Lang l : {Lang::RU, Lang::EN, Lang::TR})
      if (size_t(l) < a->animalName.size()) name[LiteLocalization::CodeOf(l)] = a->animalName[size_t(l)];
    gm.googlePlayManager->NameAchievement(a->achievIndex, std::move(name));
  }
  gm.googlePlayManager->NameLeaderboard(LiteLocalization::InEveryLanguage(&design_texts::BestScoreBoard));
}

void LinkHost(GameManager& gm) {
  // The handlers look up GameManager::Instance when called instead of capturing gm, so they hold
  // no reference that could outlive the manager.
  wz::store::SetPurchaseHandlers(
      [](const std::string& id) {
        if (GameManager::Instance) GameManager::Instance->PurchaseSuccessEvent(id);
      },
      [](const std::string& id) {
        if (GameManager::Instance) GameManager::Instance->PurchaseFailedEvent(id);
      });
  // A reward granted while no game is being played has nobody to go to.
  wz::host::SetRewardHandler([](int id) {
    GameManager* m = GameManager::Instance;
    if (m && m->gameController) m->gameController->Rewarded(id);
  });
  if (std::string url = wz::host::CurrencyPictureUrl(); !url.empty()) gm.LoadCurrencySprite(url);
}

}  // namespace

void LinkManager(GameManager& manager) {
  NameAchievements(manager);
  AdvertManager::Instance().Init();
  LinkHost(manager);
}

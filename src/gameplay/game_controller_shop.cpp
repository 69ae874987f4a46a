// The shop and rewarded adverts: the change-animal offer, the coin shop and
// the rewards a host grants.
#include "core/event_names.h"
#include "core/lite_localization.h"
#include "core/tag_manager.h"
#include "gameplay/game_controller.h"
#include "monetisation/advert_manager.h"
#include "monetisation/shop_window.h"
#include "platform/event_bus.h"
#include "platform/store.h"

using namespace wz;

void GameController::ShowChangeAnimalButton() {
  if (!btChangeAnimalAD) return;
  AdvertManager& ads = AdvertManager::Instance();
  Handle<Button> button(btChangeAnimalAD);
  auto show = [button] {
    if (Button* b = button.get()) b->object()->SetActive(true);
  };
  if (ads.showAd && ads.IsRewardedVideoReady())
    show();
  else
    ads.CacheRewardedVideo(show);
}

void GameController::ShowRewardAd() {
  // The advert may end after this scene is gone (a game over behind it): then nobody is rewarded.
  Handle<GameController> self(this);
  AdvertManager::Instance().ShowRewardVideo(
      [self] {
        if (self) self->ShowSelectAnimal();
      },
      [self] {
        if (self) self->OnRewardFail();
      });
}

void GameController::OnRewardFail() {
  EventBus::Emit(EventNames::SHOW_TOAST, LiteLocalization::ErrorAdLoad());
}

void GameController::ShowAddMoneyWindow() {
  if (shopWindow) shopWindow->Show();
}

void GameController::Rewarded(int id) {
  if (id == TagManager::YG_REWARD_AD)
    ShowSelectAnimal();
  else if (id == TagManager::YG_REWARD_ADD_COINS)
    EventBus::Emit(EventNames::ADD_SHOP_COINS);
}

void GameController::ShowShopButtonIfTheHostDoes() {
  if (btAddMoney && host::ShowsShopButton()) btAddMoney->object()->SetActive(true);
}

// The shop and rewarded adverts: the change-animal offer and the coin shop.
#include "gameplay/game_controller.h"
#include "monetisation/advert_manager.h"

using namespace wz;

void GameController::ShowChangeAnimalButton() {
  if (!btChangeAnimalAD) return;
  AdvertManager& ads = AdvertManager::Instance();
  Handle<Button> button(btChangeAnimalAD);
  auto show = [button] {
    if (Button* b = button.get()) b->object()->SetActive(true);
  };
  if (ads.showAd && ads.IsRewardedVideoReady()) show();
  else ads.CacheRewardedVideo(show);
}

// The rewarded advert and the shop window come with the shop: nothing opens yet.
void GameController::ShowRewardAd() {}
void GameController::ShowAddMoneyWindow() {}

// The manager's side of the store: coin packs bought and the picture of the
// store's currency. Who hears the store and the host is the app's
// (src/app/manager_links.cpp).
#include <utility>

#include "core/event_names.h"
#include "core/game_manager.h"
#include "core/lite_localization.h"
#include "core/tag_manager.h"
#include "persistence/player_stats_storage.h"
#include "platform/event_bus.h"
#include "platform/render.h"

namespace {

// Coins of each pack, looked up in this order; any other id buys nothing.
int CoinsOfPack(const std::string& id) {
  const std::pair<const std::string*, int> packs[] = {{&TagManager::YG_PURCHASE_COINS1, 200},
                                                      {&TagManager::YG_PURCHASE_COINS2, 350},
                                                      {&TagManager::YG_PURCHASE_COINS3, 500},
                                                      {&TagManager::YG_PURCHASE_COINS4, 700}};
  for (const auto& [packId, coins] : packs)
    if (id == *packId) return coins;
  return 0;
}

}  // namespace

void GameManager::PurchaseSuccessEvent(const std::string& id) {
  const int coins = CoinsOfPack(id);
  if (coins == 0) return;
  playerStats->AddMoney(coins);
  playerStats->SavePlayerStats(true);
  wz::EventBus::Emit(EventNames::UPDATE_MONEY_TEXT_UI);
  wz::EventBus::Emit(EventNames::SHOW_TOAST, LiteLocalization::SuccessPayment());
}

void GameManager::PurchaseFailedEvent(const std::string&) {
  wz::EventBus::Emit(EventNames::SHOW_TOAST, LiteLocalization::FailedPayment());
}

void GameManager::LoadCurrencySprite(const std::string& url) {
  // The request is kept until it ends (dropping it would end it), and let go in every case.
  currencyLoading_ = true;
  currencyRequest_ = wz::web::Get(url, [this](const wz::web::Result& result) {
    // An error page is not the picture: only a whole body that the server sent as a success counts.
    if (result.status == wz::web::Result::Status::Success && result.downloadComplete) {
      if (std::optional<wz::Image> image = wz::DecodeImage(result.bytes)) {
        wz::SpritePtr sprite = wz::SpriteFromImage(std::move(*image));
        sprite->pivot = {0, 0};
        currencySprite = std::move(sprite);
      }
    }
    currencyLoading_ = false;
    currencyRequest_ = {};
  });
}

#pragma once
// One offer card of the shop: coins for watching a rewarded advert (no
// purchase id) or a coin pack bought from the store (its purchase id). Every
// touchable part of the card does the same.
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/ui.h"

class ShopItem : public wz::ComponentBase<ShopItem> {
 public:
  wz::Ref<wz::Label*> coinsCount;
  std::vector<wz::Ref<wz::Button*>> buttons;
  wz::Ref<wz::Label*> priceRealText;
  // Empty: paid by watching a rewarded advert.
  std::string purchaseId;
  wz::Ref<wz::ImageView*> currencyImage;

  // A card of `coins` coins on `parent` (880 x 210 canvas units); `packArt`
  // is its picture under assets/ui/, `price` the text of a purchase offer.
  static ShopItem* Build(wz::SceneObject* parent, const std::string& name, int coins,
                         const std::string& packArt, const std::string& purchaseId, const std::string& price);

  // Binds every button to Buy or ShowAd, and shows the store's currency picture when there is one.
  void Init();
  // Hands the purchase to the store, which answers the manager.
  void Buy();
  void ShowAd();
  static void OnRewardSuccess();
  static void OnRewardFail();
};

#pragma once
// The coin shop: coins for a rewarded advert and four coin packs from the
// store, with the install-shortcut offer under them while the player has not
// taken it. The game stands still while the shop is open; the Back key does
// not close it.
#include <vector>

#include "platform/engine.h"
#include "platform/ui.h"
#include "ui/window.h"

class AddGameShortcutUI;
class ShopItem;

class ShopWindow : public WindowOf<ShopWindow> {
 public:
  // Coins a watched advert of the shop gives.
  static constexpr int kCoinsForAd = 50;

  wz::Ref<wz::Button*> buttonClose;
  std::vector<wz::Ref<ShopItem*>> items;
  wz::Ref<wz::Label*> labelTitle;
  // The player's coins, in the corner, so a purchase is seen to pay.
  wz::Ref<wz::Label*> labelBalance;
  wz::Ref<AddGameShortcutUI*> addGameShortcutUI;

  static ShopWindow* Build(wz::SceneObject* canvas);

  void Show();
  void Hide() override;
  // The handler of ADD_SHOP_COINS: the reward of the shop's advert.
  void AddShopCoinsForAd();

  void OnStart() override;
  // The panel follows the offers (the shortcut offer goes once it is taken).
  void OnLateUpdate() override;
  void OnDestroy() override;
  void RemapReferences(const wz::CloneMap& map) override;

 private:
  // Fits the panel around the offers that are shown.
  void FitPanel();
  wz::Ref<wz::SceneObject*> offers_;
  bool listening_ = false;
};

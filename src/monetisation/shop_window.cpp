/*
 * Builds the coin shop from code and keeps its texts and height current. Build creates the offers
 * under one vertical layout, the advert first and then the packs in table order, and Show relies
 * on that order when it hands out prices. OnStart hooks the close button and the advert reward
 * event, and OnDestroy undoes the event. Show must fill the labels and switch the shortcut offer
 * before it fits and opens the panel; while the window is open, each late update refits it and
 * rewrites the balance.
 */
#include "monetisation/shop_window.h"

#include <string>

#include "core/event_names.h"
#include "core/game_manager.h"
#include "core/lite_localization.h"
#include "core/tag_manager.h"
#include "monetisation/add_game_shortcut_ui.h"
#include "monetisation/shop_item.h"
#include "persistence/player_stats_storage.h"
#include "platform/event_bus.h"
#include "platform/sprites.h"
#include "platform/vertical_layout.h"
#include "ui/palette.h"
#include "ui/ui_factory.h"

using namespace wz;

namespace {

constexpr float kWidth = 960;
constexpr float kTop = 180;     // the title above the offers
constexpr float kBottom = 220;  // the close button under them

struct Pack {
  // A pointer, so the table takes only the address of the string and does not depend on that
  // string being constructed first; Build reads the text through it.
  const std::string* purchaseId;
  int coins;
  const char* art;
};
const Pack kPacks[] = {{&TagManager::YG_PURCHASE_COINS1, 200, "coins_pack1"},
                       {&TagManager::YG_PURCHASE_COINS2, 350, "coins_pack2"},
                       {&TagManager::YG_PURCHASE_COINS3, 500, "coins_pack3"},
                       {&TagManager::YG_PURCHASE_COINS4, 700, "coins_pack4"}};

}  // namespace

ShopWindow* ShopWindow::Build(SceneObject* canvas) {
  // The height of 1500 is only a starting value: FitPanel replaces it at the end of Build.
  auto* w = Window::Create<ShopWindow>(canvas, "ShopWindow", {kWidth, 1500});
  w->pauseGame = true;
  SceneObject* panel = w->object();
  w->labelTitle = ui::MakeLabel(panel, "Title", "", 80, palette::Text);
  w->labelTitle->shrinkToFit = true;
  w->labelTitle->align = TextAlign::Left;
  ui::RectOf(w->labelTitle->object())->Anchor({0, 1}).Pivot({0, 1}).Size({560, 110}).Pos({48, -44});
  auto* coin = ui::MakeSpriteImage(panel, "BalanceCoin", LoadSprite("ui/icon_coin.svg", 256, 256));
  // The title, coin and balance share one centre line: the title starts at -44 and is 110 high, so
  // its middle is at -99. The balance spans -216 to -40 from the right edge, which leaves 16
  // between it and the coin ending at -232.
  ui::RectOf(coin->object())->Anchor({1, 1}).Pivot({1, 0.5f}).Size({64, 64}).Pos({-232, -99});
  w->labelBalance = ui::MakeLabel(panel, "Balance", "", 56, palette::Text);
  w->labelBalance->align = TextAlign::Left;
  w->labelBalance->shrinkToFit = true;
  ui::RectOf(w->labelBalance->object())->Anchor({1, 1}).Pivot({1, 0.5f}).Size({176, 80}).Pos({-40, -99});

  w->offers_ = ui::MakeRect(panel, "Offers");
  // Hung by its top edge, so the offers grow downwards from under the title. The height of 0 is
  // not what sizes the panel; FitPanel asks the layout.
  ui::RectOf(w->offers_)->Anchor({0.5f, 1}).Pivot({0.5f, 1}).Size({880, 0}).Pos({0, -kTop});
  auto* layout = w->offers_->AddComponent<VerticalLayout>();
  layout->spacing = 24;

  w->items.push_back(ShopItem::Build(w->offers_, "AdvertOffer", kCoinsForAd, "advert_card", "", ""));
  for (const Pack& p : kPacks)
    w->items.push_back(
        ShopItem::Build(w->offers_, "Pack_" + *p.purchaseId, p.coins, p.art, *p.purchaseId, ""));
  w->addGameShortcutUI = AddGameShortcutUI::Build(w->offers_);

  w->buttonClose = ui::MakeButton(panel, "Close", " ", palette::Accent, {420, 140});
  ui::RectOf(w->buttonClose->object())->Anchor({0.5f, 0}).Pivot({0.5f, 0}).Pos({0, 48});
  if (auto* label = w->buttonClose->object()->GetComponentInChildren<Label>(true)) label->shrinkToFit = true;
  w->FitPanel();
  return w;
}

void ShopWindow::OnStart() {
  if (buttonClose) buttonClose->AddListener([this] { Hide(); });
  EventBus::Listen(EventNames::ADD_SHOP_COINS, this, &ShopWindow::AddShopCoinsForAd);
  listening_ = true;
}

void ShopWindow::OnDestroy() {
  if (listening_) EventBus::StopListening(EventNames::ADD_SHOP_COINS, this, &ShopWindow::AddShopCoinsForAd);
  listening_ = false;
}

void ShopWindow::OnLateUpdate() {
  if (!isOpen()) return;
  FitPanel();
  labelBalance->SetText(std::to_string(GameManager::Instance->playerStats->data.money));
}

void ShopWindow::Show() {
  // The texts in the language of the moment; the prices are the store's, per language.
  labelTitle->SetText(LiteLocalization::Shop());
  if (Label* label = buttonClose->object()->GetComponentInChildren<Label>(true))
    label->SetText(LiteLocalization::Close());
  // Counts only items with a purchase id. The advert offer shows the watch text and takes no
  // number, so the packs get prices 0, 1, 2 and 3, and kPacks must stay in the order PackPrice
  // uses.
  int pack = 0;
  for (ShopItem* item : items)
    if (item->priceRealText)
      item->priceRealText->SetText(item->purchaseId.empty() ? LiteLocalization::Watch()
                                                            : LiteLocalization::PackPrice(pack++));
  // The offer stays until the player has installed the shortcut once.
  if (addGameShortcutUI) {
    const bool offer = GameManager::Instance->playerStats->data.wasPrompt == 0;
    addGameShortcutUI->object()->SetActive(offer);
    if (offer) addGameShortcutUI->Init();
  }
  labelBalance->SetText(std::to_string(GameManager::Instance->playerStats->data.money));
  FitPanel();
  Open();
  for (ShopItem* item : items) item->Init();
}

void ShopWindow::Hide() { Close(); }

// The coins are added and saved before the events go out, so a listener that reads the statistics
// finds the new total.
void ShopWindow::AddShopCoinsForAd() {
  PlayerStatsStorage& stats = *GameManager::Instance->playerStats;
  stats.AddMoney(kCoinsForAd);
  stats.SavePlayerStats(true);
  EventBus::Emit(EventNames::UPDATE_MONEY_TEXT_UI);
  EventBus::Emit(EventNames::SHOW_TOAST, LiteLocalization::SuccessAdReward());
}

void ShopWindow::FitPanel() {
  auto* layout = offers_->GetComponent<VerticalLayout>();
  // Rebuilt first, so the preferred height counts the offers as they are now. Offers 1000 high
  // give a panel of 180 + 1000 + 220 = 1400.
  layout->Rebuild();
  ui::RectOf(object())->Size({kWidth, kTop + layout->PreferredHeight() + kBottom});
}

// A clone has not registered its own handler yet, so the flag starts false and OnDestroy will not
// remove a registration that OnStart never made.
void ShopWindow::RemapReferences(const CloneMap&) {
  listening_ = false;
}


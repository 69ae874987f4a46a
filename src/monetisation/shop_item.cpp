/*
 * Builds the shop's offer cards and starts what a press on them asks for. An empty purchaseId
 * makes a card an advert offer; any other value makes it a purchase, and this one test decides
 * both the layout in Build and the listener in Init. Init must follow Build, since the buttons do
 * nothing until then. No coins are added here: a purchase goes to the store, and a watched advert
 * is announced on the event bus.
 */
#include "monetisation/shop_item.h"

#include "core/event_names.h"
#include "core/game_manager.h"
#include "core/lite_localization.h"
#include "monetisation/advert_manager.h"
#include "platform/event_bus.h"
#include "platform/sprites.h"
#include "platform/store.h"
#include "ui/palette.h"
#include "ui/ui_factory.h"

using namespace wz;

namespace {
constexpr Vec2 kCardSize{880, 210};
SpritePtr UiArt(const std::string& name) { return LoadSprite("ui/" + name + ".svg", 256, 256); }
}  // namespace

ShopItem* ShopItem::Build(SceneObject* parent, const std::string& name, int coins, const std::string& packArt,
                          const std::string& purchaseId, const std::string& price) {
  Button* card = ui::MakeButton(parent, name, "", palette::FieldInside, kCardSize);
  card->object()->GetComponent<ImageView>()->cornerRadius = 48;
  SceneObject* c = card->object();
  auto* item = c->AddComponent<ShopItem>();
  item->purchaseId = purchaseId;
  // Init walks this list to bind the presses, so a button left out of it would not react.
  item->buttons.push_back(card);

  auto* art = ui::MakeSpriteImage(c, "Pack", UiArt(packArt));
  ui::RectOf(art->object())->Anchor({0, 0.5f}).Pivot({0, 0.5f}).Size({180, 180}).Pos({24, 0});
  auto* coin = ui::MakeSpriteImage(c, "Coin", UiArt("icon_coin"));
  ui::RectOf(coin->object())->Anchor({0, 0.5f}).Pivot({0, 0.5f}).Size({72, 72}).Pos({224, 0});
  item->coinsCount = ui::MakeLabel(c, "Coins", "+" + std::to_string(coins), 72, palette::Text);
  item->coinsCount->align = TextAlign::Left;
  ui::RectOf(item->coinsCount->object())->Anchor({0, 0.5f}).Pivot({0, 0.5f}).Size({250, 100}).Pos({306, 0});

  const bool advert = purchaseId.empty();
  // The advert's button holds a picture and a word ("Смотреть" is the
  // longest): it takes the room its card's short count leaves.
  if (advert) ui::RectOf(item->coinsCount->object())->Size({190, 100});
  Button* pay = ui::MakeButton(c, "Pay", "", advert ? palette::Available : palette::Accent,
                               {advert ? 360.f : 300.f, 136});
  ui::RectOf(pay->object())->Anchor({1, 0.5f}).Pivot({1, 0.5f}).Pos({-28, 0});
  item->buttons.push_back(pay);
  item->priceRealText = ui::MakeLabel(pay->object(), "Price", price, 52, palette::TextLight);
  item->priceRealText->shrinkToFit = true;
  if (advert) {
    auto* play = ui::MakeSpriteImage(pay->object(), "Play", UiArt("icon_play"));
    ui::RectOf(play->object())->Anchor({0, 0.5f}).Pivot({0, 0.5f}).Size({64, 64}).Pos({18, 0});
    // The word gets 360 - 104 = 256 units, shifted 40 to the right to clear the picture, which
    // ends at 18 + 64 = 82.
    ui::RectOf(item->priceRealText->object())->Stretch().Size({-104, -20}).Pos({40, 0});
  } else {
    // Hidden until the store's own currency picture is there to show.
    item->currencyImage = ui::MakeSpriteImage(pay->object(), "Currency", nullptr);
    ui::RectOf(item->currencyImage->object())->Anchor({0, 0.5f}).Pivot({0, 0.5f}).Size({64, 64}).Pos({20, 0});
    item->currencyImage->object()->SetActive(false);
    ui::RectOf(item->priceRealText->object())->Stretch().Size({-40, -20});
  }
  return item;
}

void ShopItem::Init() {
  for (Button* b : buttons) {
    // Makes Init repeatable: without it a second call would start two purchases or adverts per
    // press.
    b->RemoveAllListeners();
    if (!purchaseId.empty())
      b->AddListener([this] { Buy(); });
    else
      b->AddListener([this] { ShowAd(); });
  }
  // Null without a manager or a picture; the price then keeps the wide layout from Build.
  SpritePtr currency = GameManager::Instance ? GameManager::Instance->GetCurrencySprite() : nullptr;
  if (!purchaseId.empty() && currency && currencyImage) {
    currencyImage->sprite = currency;
    // The price is narrowed only when the picture first appears, to 300 - 124 = 176 units; a later
    // Init just swaps the sprite.
    if (!currencyImage->object()->activeSelf()) {
      currencyImage->object()->SetActive(true);
      ui::RectOf(priceRealText->object())->Stretch().Size({-124, -20}).Pos({42, 0});
    }
  }
}

void ShopItem::Buy() { wz::store::Purchase(purchaseId); }

// The reward may come after the shop has gone with its scene: the callbacks need no card.
void ShopItem::ShowAd() {
  // Both callbacks are static functions and capture nothing, so a late answer cannot reach a
  // destroyed card.
  AdvertManager::Instance().ShowRewardVideo(&ShopItem::OnRewardSuccess, &ShopItem::OnRewardFail);
}

// The event carries no amount. The coins given to Build only make the label's text, so the
// listener has to know the sum, and the two must be kept in step.
void ShopItem::OnRewardSuccess() { EventBus::Emit(EventNames::ADD_SHOP_COINS); }

void ShopItem::OnRewardFail() { EventBus::Emit(EventNames::SHOW_TOAST, LiteLocalization::ErrorAdLoad()); }


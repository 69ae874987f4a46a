/*
 * Offers the player coins for a shortcut to the game and pays them when the host reports success.
 * Build lays the strip out hidden and without texts or listener; Init has to follow before it is
 * of use, and showing it is left to the caller. A press runs Install, and the host's answer leads
 * to Success, which hides the strip and adds the reward, or to Fail, which shows a toast.
 */
#include "monetisation/add_game_shortcut_ui.h"

#include <fmt/format.h>

#include "core/event_names.h"
#include "core/game_manager.h"
#include "core/lite_localization.h"
#include "persistence/player_stats_storage.h"
#include "platform/event_bus.h"
#include "platform/log.h"
#include "platform/sprites.h"
#include "platform/store.h"
#include "ui/palette.h"
#include "ui/ui_factory.h"

using namespace wz;

AddGameShortcutUI* AddGameShortcutUI::Build(SceneObject* parent) {
  Button* strip = ui::MakeButton(parent, "AddGameShortcut", "", palette::Available, {880, 180});
  strip->object()->GetComponent<ImageView>()->cornerRadius = 48;
  SceneObject* s = strip->object();
  auto* offer = s->AddComponent<AddGameShortcutUI>();
  offer->button = strip;
  auto* icon = ui::MakeSpriteImage(s, "Icon", LoadSprite("ui/icon_shortcut.svg", 256, 256));
  ui::RectOf(icon->object())->Anchor({0, 0.5f}).Pivot({0, 0.5f}).Size({130, 130}).Pos({30, 0});
  // Two lines when one is too short ("Установить ярлык"), so no language is drawn much smaller.
  offer->label = ui::MakeLabel(s, "Label", "", 52, palette::TextLight);
  offer->label->align = TextAlign::Left;
  offer->label->wrap = true;
  offer->label->shrinkToFit = true;
  ui::RectOf(offer->label->object())->Anchor({0, 0.5f}).Pivot({0, 0.5f}).Size({410, 150}).Pos({180, 0});
  auto* coin = ui::MakeSpriteImage(s, "Coin", LoadSprite("ui/icon_coin.svg", 256, 256));
  ui::RectOf(coin->object())->Anchor({1, 0.5f}).Pivot({1, 0.5f}).Size({72, 72}).Pos({-28, 0});
  offer->labelReward = ui::MakeLabel(s, "Reward", "", 64, palette::TextLight);
  offer->labelReward->align = TextAlign::Right;
  // Sits left of the coin: 28 margin + 72 coin + 8 gap = 108 from the right edge.
  ui::RectOf(offer->labelReward->object())
      ->Anchor({1, 0.5f})
      .Pivot({1, 0.5f})
      .Size({160, 100})
      .Pos({-108, 0});
  s->SetActive(false);
  return offer;
}

void AddGameShortcutUI::Init() {
  label->SetText(LiteLocalization::AddShortcut());
  labelReward->SetText(fmt::format("+{0}", reward));
  // Clears the earlier listener, so calling Init again does not make one press ask twice.
  button->RemoveAllListeners();
  button->AddListener([this] { Install(); });
}

void AddGameShortcutUI::Install() {
  // The answer goes to this offer while it lives.
  Handle<AddGameShortcutUI> self(this);
  // Registered before the request, so even an answer given during the call finds its handler.
  host::SetShortcutHandlers(
      [self] {
        if (self) self->Success();
      },
      [self] {
        if (self) self->Fail();
      });
  host::InstallShortcut();
}

void AddGameShortcutUI::Success() {
  object()->SetActive(false);
  // Saved with the statistics' next save.
  PlayerStatsStorage& stats = *GameManager::Instance->playerStats;
  stats.data.wasPrompt = 1;
  stats.AddMoney(reward);
  // Sent after AddMoney, so listeners that read the balance see the new sum.
  EventBus::Emit(EventNames::UPDATE_MONEY_TEXT_UI);
}

// The strip stays visible and bound, so the player can press it again.
void AddGameShortcutUI::Fail() {
  log::Info("Не удалось установить ярлык");
  EventBus::Emit(EventNames::SHOW_TOAST, LiteLocalization::ErrorAdLoad());
}


/*
 * Shows what a locked animal costs and carries out the purchase. Show stores the animal, its index
 * in the row and the row's parents, then fills the lines and compares them with the player's money
 * and merge counts. The buy button is switched on only when both are sufficient, and its listener
 * leads to BuyAndSelect. That spends the money, unlocks and selects the animal, saves, and then
 * tells the map rows through the event bus.
 */
#include "collection/conditions_panel.h"

#include <string>

#include "catalogue/animal_so.h"
#include "collection/condition_element.h"
#include "core/audio_manager.h"
#include "core/event_names.h"
#include "core/game_manager.h"
#include "core/lite_localization.h"
#include "persistence/inventory_storage.h"
#include "persistence/player_stats_storage.h"
#include "platform/event_bus.h"
#include "platform/log.h"
#include "services/google_play_manager.h"
#include "ui/palette.h"
#include "ui/ui_factory.h"

using namespace wz;

namespace {

std::string Progress(int have, int need) { return std::to_string(have) + "/" + std::to_string(need); }

}  // namespace

ConditionsPanel* ConditionsPanel::Build(SceneObject* row, float width) {
  auto* bg = ui::MakeImage(row, "ConditionsPanel", palette::PanelDark);
  bg->cornerRadius = 36;
  ui::RectOf(bg->object())->Anchor({0.5f, 0}).Pivot({0.5f, 0}).Pos({0, 24}).Size({width, kHeight});
  SceneObject* p = bg->object();
  auto* panel = p->AddComponent<ConditionsPanel>();

  // Leaves 360 units on the right for the button. At a width of 832 the column is 472 and ends at
  // 504, while the 260 wide button, 32 from the edge, starts at 540.
  const float left = 32, column = width - 360;
  panel->labelTitle = ui::MakeLabel(p, "Title", "", 44, palette::TextLight);
  panel->labelTitle->align = TextAlign::Left;
  panel->labelTitle->shrinkToFit = true;
  ui::RectOf(panel->labelTitle->object())->Anchor({0, 1}).Pivot({0, 1}).Pos({left, -20}).Size({column, 60});

  ConditionElement* merges = ConditionElement::Build(p, "MergeCount", {column, 64}, nullptr);
  ui::RectOf(merges->object())->Anchor({0, 1}).Pivot({0, 1}).Pos({left, -92});
  ConditionElement* coins =
      ConditionElement::Build(p, "Price", {column, 64}, LoadSprite("ui/icon_coin.svg", 256, 256));
  ui::RectOf(coins->object())->Anchor({0, 1}).Pivot({0, 1}).Pos({left, -166});
  // The order matters: FillConditions and CheckConditions reach the lines by index, 0 for merges
  // and 1 for coins.
  panel->conditionElements = {merges, coins};

  panel->btBuy = ui::MakeButton(p, "Buy", " ", palette::Accent, {260, 130});
  ui::RectOf(panel->btBuy->object())->Anchor({1, 0.5f}).Pivot({1, 0.5f}).Pos({-32, 0});
  if (auto* label = panel->btBuy->object()->GetComponentInChildren<Label>(true)) label->shrinkToFit = true;
  p->SetActive(false);
  return panel;
}

// The index is the animal's position among its row's alternatives, not its id; BuyAndSelect writes
// it to the parents as their merge choice.
void ConditionsPanel::Show(AnimalSO* animal, int index, std::vector<AnimalSO*> parents) {
  animalData = animal;
  selectedIndex = index;
  animalParentData = std::move(parents);
  object()->SetActive(true);
  if (labelTitle) labelTitle->SetText(LiteLocalization::Need());
  if (Label* label = btBuy ? btBuy->object()->GetComponentInChildren<Label>(true) : nullptr)
    label->SetText(LiteLocalization::Buy());
  FillConditions();
  CheckConditions();
}

void ConditionsPanel::Hide() { object()->SetActive(false); }

void ConditionsPanel::FillConditions() {
  if (!animalData || conditionElements.size() < 2) return;
  ConditionElement* merges = conditionElements[0];
  if (animalData->condition.count <= 0) {
    merges->Hide();
    return;
  }
  merges->Show();
  if (AnimalSO* needed = animalData->condition.animal) merges->SetSprite(needed->GetAnimalSprite());
}

void ConditionsPanel::CheckConditions() {
  // Hidden before anything else, so each early return below leaves the panel without a buy button,
  // even if the animal shown before could be bought.
  if (btBuy) btBuy->object()->SetActive(false);
  if (!animalData || conditionElements.size() < 2) return;
  GameManager* gm = GameManager::Instance;
  const int balance = gm->playerStats->data.money;
  const int price = animalData->price;
  ConditionElement* coins = conditionElements[1];
  coins->SetEnough(balance >= price);
  coins->SetText(Progress(balance, price));

  const ConditionInfo& condition = animalData->condition;
  const InventoryData* entry =
      condition.animal ? gm->inventoryStorage->GetInventoryData(condition.animal->id) : nullptr;
  // Never merged into the condition animal: nothing to count yet, and nothing to buy.
  if (!entry) return;
  ConditionElement* merges = conditionElements[0];
  if (entry->collectedCount < condition.count) {
    merges->SetEnough(false);
  } else {
    merges->SetEnough(true);
    // Both conditions must hold. With a price of 300 and a count of 5, a balance of 350 and 5
    // merges bring up the button, while 350 and 4 merges do not.
    if (balance >= price && btBuy) {
      btBuy->object()->SetActive(true);
      // The panel is reused for each Show, so listeners from earlier calls are dropped; otherwise
      // one press would run BuyAndSelect several times.
      btBuy->RemoveAllListeners();
      btBuy->AddListener([this] { BuyAndSelect(); });
    }
  }
  merges->SetText(Progress(entry->collectedCount, condition.count));
}

void ConditionsPanel::BuyAndSelect() {
  if (!animalData) return;
  GameManager* gm = GameManager::Instance;
  PlayerStatsStorage& stats = *gm->playerStats;
  InventoryStorage& inventory = *gm->inventoryStorage;
  // Paying comes first: when it fails, nothing has been unlocked, selected or saved yet.
  if (!stats.SpendMoney(animalData->price)) {
    log::Error("NO MONEY! Need {}, balance={}", animalData->price, stats.data.money);
    return;
  }
  inventory.BuyNewAnimal(animalData->id);
  // All parents get the same index, because a row reads its saved choice from the first parent
  // alone.
  for (AnimalSO* parent : animalParentData) inventory.ChangeSelectedIndex(parent->id, selectedIndex);
  stats.SavePlayerStats(true);
  inventory.Save(true);
  // Every row closes its panel and goes back to its saved choice: this one
  // now shows the animal just bought, unlocked and chosen.
  AnimalSO* bought = animalData;
  // Sent after the unlock and the new choice are stored, since the rows read both from the
  // inventory when they handle it.
  EventBus::Emit(EventNames::MAP_HIDE_CONDITIONS);
  EventBus::Emit(EventNames::UPDATE_MONEY_TEXT_UI);
  if (bought->voice && gm->audioManager)
    gm->audioManager->PlaySound(bought->voice, 1, 1, 1);  // as its body sounds
  if (bought->achievIndex >= 0) gm->googlePlayManager->Achiev(bought->achievIndex);
}


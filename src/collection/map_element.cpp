/*
 * Builds and runs one row of the map. Init hands a cloned row its alternatives and the parents
 * that merge into them, and Select is the one place that shows an alternative, refreshing picture,
 * badge, arrows, conditions panel and height together. The choice isn't kept in the row but in the
 * inventory entries of the parents, from where SavedChoice reads it back. Arrow presses go through
 * Leaf, which first makes the rows with open panels return to their saved choice by way of the
 * event bus.
 */
#include "collection/map_element.h"

#include <algorithm>
#include <string>

#include "catalogue/animal_so.h"
#include "collection/conditions_panel.h"
#include "core/event_names.h"
#include "core/game_manager.h"
#include "persistence/inventory_storage.h"
#include "persistence/player_stats_storage.h"
#include "platform/event_bus.h"
#include "ui/palette.h"
#include "ui/ui_factory.h"

using namespace wz;

namespace {

InventoryStorage& Inventory() { return *GameManager::Instance->inventoryStorage; }

// An animal with a price of 0 or less counts as available even if its entry isn't enabled.
bool IsLocked(const AnimalSO& animal, const InventoryData& entry) {
  return animal.price > 0 && !entry.enabled;
}

Button* LeafButton(SceneObject* row, const std::string& name, float x, bool pointsLeft) {
  Button* b = ui::MakeButton(row, name, "", palette::Accent, {140, 140});
  // Placed from the row's top edge, 170 down, rather than from its middle, so the arrows stay
  // beside the picture when FitHeight makes the row taller.
  ui::RectOf(b->object())->Anchor({0.5f, 1}).Pos({x, -MapElement::kHeight / 2});
  auto* icon = ui::MakeSpriteImage(b->object(), "Icon", LoadSprite("ui/icon_arrow.svg", 256, 256));
  ui::RectOf(icon->object())->Stretch().Size({-28, -28});
  if (pointsLeft) icon->object()->transform.localRotation = 180;
  return b;
}

}  // namespace

MapElement* MapElement::BuildTemplate(SceneObject* parent) {
  auto* bg = ui::MakeImage(parent, "MapElement", palette::Panel);
  bg->shadow = true;
  ui::RectOf(bg->object())->Size({kWidth, kHeight});
  SceneObject* row = bg->object();
  auto* e = row->AddComponent<MapElement>();
  e->colorDisable = palette::Warning;
  e->colorEnable = palette::Available;
  const Vec2 centre{0, -kHeight / 2};

  // The picture sits in a frame and is clipped to it, so a big animal never
  // reaches over the arrows.
  e->frame = ui::MakeImage(row, "Frame", palette::BackgroundLow);
  e->frame->cornerRadius = 48;
  e->frame->raycastTarget = false;
  ui::RectOf(e->frame->object())->Anchor({0.5f, 1}).Pos(centre).Size({290, 290});
  SceneObject* area = ui::MakeRect(row, "PictureArea");
  // 24 units smaller than the frame around the same centre, which leaves a 12 unit border on each
  // side of the clipped picture.
  ui::RectOf(area)->Anchor({0.5f, 1}).Pos(centre).Size({266, 266});
  area->AddComponent<ClipMask>();
  e->image = ui::MakeSpriteImage(area, "Image", nullptr);

  e->arrowPrev = LeafButton(row, "ArrowPrev", -270, true);
  e->arrowNext = LeafButton(row, "ArrowNext", 270, false);
  auto* attention = ui::MakeImage(e->arrowNext->object(), "Attention", palette::Warning, ImageShape::Circle);
  attention->raycastTarget = false;
  ui::RectOf(attention->object())->Anchor({1, 1}).Size({52, 52}).Pos({-8, -8});
  ui::RectOf(ui::MakeLabel(attention->object(), "Mark", "!", 40, palette::TextLight)->object())->Stretch();
  e->arrowNextAttention = attention->object();
  attention->object()->SetActive(false);

  // The badge hangs on the frame's lower right corner: a white ring round the colour.
  SceneObject* badge = ui::MakeRect(row, "RoundCircle");
  ui::RectOf(badge)->Anchor({0.5f, 1}).Pos({120, -272}).Size({116, 116});
  auto* ring = ui::MakeImage(badge, "Ring", palette::Panel, ImageShape::Circle);
  ring->shadow = true;
  ring->raycastTarget = false;
  ui::RectOf(ring->object())->Stretch();
  e->roundFrameBkg = ui::MakeImage(badge, "Background", palette::Available, ImageShape::Circle);
  e->roundFrameBkg->raycastTarget = false;
  ui::RectOf(e->roundFrameBkg->object())->Stretch().Size({-14, -14});
  e->labelCollectedCount = ui::MakeLabel(badge, "Count", "", 40, palette::TextLight);
  e->labelCollectedCount->shrinkToFit = true;
  ui::RectOf(e->labelCollectedCount->object())->Stretch().Size({-24, -44});
  e->imageLock = ui::MakeSpriteImage(badge, "Lock", LoadSprite("ui/icon_lock.svg", 256, 256));
  ui::RectOf(e->imageLock->object())->Stretch().Size({-34, -34});
  e->roundCircle = badge;
  badge->SetActive(false);

  e->conditionsPanel = ConditionsPanel::Build(row, kWidth - 48);
  // The template stays inactive; whoever clones it has to activate the copy.
  row->SetActive(false);
  return e;
}

void MapElement::Init(std::vector<AnimalSO*> parents, std::vector<AnimalSO*> animals) {
  animalParentData = std::move(parents);
  animalsData = std::move(animals);
  // With a single alternative there is nothing to leaf to, so both arrows go.
  if (animalsData.size() == 1) {
    arrowPrev->object()->SetActive(false);
    arrowNext->object()->SetActive(false);
    if (animalsData[0]->mergedAnimals.empty()) {
      // The end of the chain is drawn whole, without a frame.
      frame->object()->SetActive(false);
      if (ClipMask* mask = ClipMask::Above(*image->object())) mask->SetEnabled(false);
    }
  }
  // Passes save = false: showing the stored choice must neither write it back nor open the
  // conditions panel.
  Select(SavedChoice(), false);
}

// Reads the first parent only, which is enough because Select and BuyAndSelect write the same
// index to all parents. The top row and rows with one alternative have no choice to look up and
// give 0. The index isn't range-checked here; Select clamps it.
int MapElement::SavedChoice() const {
  if (animalParentData.empty() || animalsData.size() <= 1) return 0;
  const InventoryData* entry = Inventory().GetInventoryData(animalParentData[0]->id);
  return entry ? entry->selectedMergeIndex : 0;
}

// With save set, an available animal becomes the merge result of every parent, and a locked one
// opens the conditions panel and leaves the stored choice alone. Without save, only the display
// changes.
void MapElement::Select(int index, bool save) {
  if (animalsData.empty()) return;
  // Clamping lets callers pass a step beyond either end: with three alternatives, index 3 becomes
  // 2 and -1 becomes 0.
  index = std::clamp(index, 0, int(animalsData.size()) - 1);
  AnimalSO* animal = animalsData[size_t(index)];
  if (SpritePtr sprite = animal->GetAnimalSprite()) {
    image->sprite = sprite;
    image->SetNativeSize();
  }
  selectedIndex = index;
  // Uses the creating lookup, so an animal the player has not met yet still gets an entry that can
  // be tested for the lock.
  bool locked = ShowCollectedCount(animal, Inventory().GetOrCreateInventoryData(animal->id));
  arrowPrev->interactable = selectedIndex > 0;
  arrowNext->interactable = selectedIndex < int(animalsData.size()) - 1;
  // Both are reset on each selection and brought back below only if the new alternative calls for
  // them.
  conditionsPanel->Hide();
  arrowNextAttention->SetActive(false);
  if (!animalParentData.empty() && save) {
    if (locked) {
      conditionsPanel->Show(animal, selectedIndex, animalParentData);
    } else {
      for (AnimalSO* parent : animalParentData) Inventory().ChangeSelectedIndex(parent->id, selectedIndex);
      Inventory().Save(false);
    }
  }
  // Has to follow the panel's Hide and Show above, because the height depends on whether the panel
  // is shown.
  FitHeight();
  if (selectedIndex == 0) CheckAttentionOnRightArrow();
}

bool MapElement::ShowCollectedCount(const AnimalSO* animal, const InventoryData* entry) {
  // Starts hidden and is shown again for a lock or a positive count, so an available animal with a
  // count of 0 has no badge.
  roundCircle->SetActive(false);
  if (!animal || !entry) return false;
  if (IsLocked(*animal, *entry)) {
    roundCircle->SetActive(true);
    imageLock->object()->SetActive(true);
    roundFrameBkg->color = colorDisable;
    labelCollectedCount->SetText("");
    return true;
  }
  imageLock->object()->SetActive(false);
  roundFrameBkg->color = colorEnable;
  if (entry->collectedCount > 0) {
    labelCollectedCount->SetText("x" + std::to_string(entry->collectedCount));
    roundCircle->SetActive(true);
  }
  return false;
}

void MapElement::CheckAttentionOnRightArrow() {
  // Only the second alternative is ever unlocked.
  if (animalsData.size() < 2) return;
  const AnimalSO* next = animalsData[1];
  const InventoryData* entry = Inventory().GetOrCreateInventoryData(next->id);
  // The mark needs three things: the animal is still locked, the money covers its price, and the
  // merges reach the required count. At a price of 300 and a count of 5, a player with 300 coins
  // and 5 merges sees it.
  if (entry->enabled || GameManager::Instance->playerStats->data.money < next->price) return;
  const AnimalSO* needed = next->condition.animal;
  const InventoryData* count = needed ? Inventory().GetInventoryData(needed->id) : nullptr;
  if (count && count->collectedCount >= next->condition.count) arrowNextAttention->SetActive(true);
}

void MapElement::HideCondition() {
  // Rows whose panel is closed already show an available alternative and ignore the event.
  if (animalsData.size() == 1 || !conditionsPanel->isShown()) return;
  conditionsPanel->Hide();
  Select(SavedChoice(), false);
}

void MapElement::Leaf(int by) {
  // Every open panel, this row's too, goes back to its saved choice first,
  // so a step is taken from there: a locked alternative cannot be leafed past.
  EventBus::Emit(EventNames::MAP_HIDE_CONDITIONS);
  // If the saved choice is 0 and the locked alternative 1 is open, the event has put selectedIndex
  // back to 0, so a step right arrives at 1 again instead of 2.
  Select(selectedIndex + by, true);
}

void MapElement::FitHeight() {
  Rect* rect = ui::RectOf(object());
  // An open panel adds 250 + 24, making 340 into 614. The panel, 24 above the bottom edge, then
  // reaches up to 274, exactly where the upper 340 units with the picture and arrows begin.
  float h = kHeight + (conditionsPanel->isShown() ? ConditionsPanel::kHeight + 24 : 0);
  if (rect) rect->sizeDelta.y = h;
}

void MapElement::OnStart() {
  arrowNext->AddListener([this] { Leaf(+1); });
  arrowPrev->AddListener([this] { Leaf(-1); });
  EventBus::Listen(EventNames::MAP_HIDE_CONDITIONS, this, &MapElement::HideCondition);
  // Records the subscription so that OnDestroy gives up only one that was really made, as a row
  // can be destroyed before it has started.
  listening_ = true;
}

void MapElement::OnDestroy() {
  if (listening_) EventBus::StopListening(EventNames::MAP_HIDE_CONDITIONS, this, &MapElement::HideCondition);
  listening_ = false;
}


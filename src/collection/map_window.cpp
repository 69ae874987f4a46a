/*
 * Builds the map window and refills its list on each Show. Init clears the old rows, then
 * AddNextMapElement walks the chain from the catalogue's first animal, cloning the row and arrow
 * templates into the scroll content. The jump to the bottom on the first opening is only requested
 * in Init and carried out in OnLateUpdate.
 */
#include "collection/map_window.h"

#include "catalogue/animal_so.h"
#include "collection/map_element.h"
#include "core/game_manager.h"
#include "platform/sprites.h"
#include "platform/vertical_layout.h"
#include "ui/design_texts.h"
#include "ui/extensions.h"
#include "ui/palette.h"
#include "ui/ui_factory.h"

using namespace wz;

MapWindow* MapWindow::Build(SceneObject* canvas) {
  const Vec2 size{1000, 1800};
  auto* w = Window::Create<MapWindow>(canvas, "MapWindow", size);
  w->pauseGame = true;
  SceneObject* panel = w->object();

  w->labelTitle = ui::MakeLabel(panel, "Title", design_texts::MapTitle(), 72, palette::Text);
  w->labelTitle->shrinkToFit = true;
  ui::RectOf(w->labelTitle->object())->Anchor({0.5f, 1}).Pivot({0.5f, 1}).Size({680, 110}).Pos({0, -40});
  w->buttonClose = ui::MakeButton(panel, "Close", "", palette::Accent, {124, 124});
  ui::RectOf(w->buttonClose->object())->Anchor({1, 1}).Pivot({1, 1}).Pos({-28, -32});
  ui::RectOf(ui::MakeSpriteImage(w->buttonClose->object(), "Icon", LoadSprite("ui/icon_close.svg", 256, 256))
                 ->object())
      ->Stretch()
      .Size({-30, -30});

  w->m_ScrollRect = ui::MakeScrollView(panel, "Map", {size.x - 48, size.y - 200});
  ui::RectOf(w->m_ScrollRect->object())->Anchor({0.5f, 0}).Pivot({0.5f, 0}).Pos({0, 24});
  // Rows and arrows go into this content object; Init deletes its children, which is why the
  // templates below are parented to the panel instead.
  w->scrollContent = w->m_ScrollRect->content()->object();
  // The chain grows upwards: the first animal at the bottom, where the first opening shows.
  w->scrollContent->GetComponent<VerticalLayout>()->reverse = true;

  // Templates, hidden beside the list.
  w->prefabMapElement = MapElement::BuildTemplate(panel);
  auto* arrow = ui::MakeSpriteImage(panel, "MapArrow", LoadSprite("ui/map_arrow.svg", 256, 128));
  ui::RectOf(arrow->object())->Size({180, 180});
  arrow->object()->SetActive(false);
  w->prefabMapArrow = arrow->object();
  return w;
}

void MapWindow::OnStart() {
  if (buttonClose) buttonClose->AddListener([this] { Hide(); });
}

void MapWindow::Show() {
  if (labelTitle) labelTitle->SetText(design_texts::MapTitle());
  Open();
  Init();
}

void MapWindow::Hide() { Close(); }

void MapWindow::Init() {
  Extensions::DeleteAllChilds(scrollContent);
  const std::vector<AnimalSO*>& catalogue = GameManager::Instance->animalsList;
  // The first row has no parents, so it has no choice to save. An empty catalogue leaves the list
  // empty.
  if (!catalogue.empty()) AddNextMapElement({}, {catalogue.front()});
  if (firstShow) {
    firstShow = false;
    scrollToBottom_ = true;
  }
}

// Each round turns the current alternatives into the parents of the next row. If A merges into B
// or C, and B into D, the rows are A, then B and C with parent A, then D with parents B and C.
// What C merges into isn't read. The walk ends at a first alternative without mergedAnimals, so
// the chain must not lead back to itself.
void MapWindow::AddNextMapElement(std::vector<AnimalSO*> parents, std::vector<AnimalSO*> animals) {
  // The chain always goes on through the first alternative of a row.
  while (!animals.empty()) {
    SceneObject* row = Clone(*prefabMapElement->object(), scrollContent);
    row->SetActive(true);
    row->GetComponent<MapElement>()->Init(parents, animals);
    if (animals.front()->mergedAnimals.empty()) break;
    SceneObject* arrow = Clone(*prefabMapArrow, scrollContent);
    arrow->SetActive(true);
    // Halves the height of this copy, from 180 to 90, so the arrow takes less room between the
    // rows; the template keeps its size.
    ui::RectOf(arrow)->sizeDelta.y /= 2;
    parents = animals;
    animals = animals.front()->mergedAnimals;
  }
}

void MapWindow::OnLateUpdate() {
  // After the frame's updates, once every new row is in place.
  if (!scrollToBottom_ || !m_ScrollRect) return;
  // Cleared at once, so the list moves a single time and the player can scroll freely afterwards.
  scrollToBottom_ = false;
  m_ScrollRect->SetVerticalNormalizedPosition(0);
  m_ScrollRect->RebuildLayout();
}


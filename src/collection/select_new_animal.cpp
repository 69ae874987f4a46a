/*
 * Builds a window with one picture button for each id in kChoices and closes it once an animal has
 * been picked. The window listens for ANIMAL_SELECTED only between Show and Hide, and listening_
 * keeps subscribing and unsubscribing in pairs. Build looks up the animals itself, so GameManager
 * must have its instance and catalogue ready by then.
 */
#include "collection/select_new_animal.h"

#include "catalogue/animal_so.h"
#include "collection/select_new_animal_element.h"
#include "core/event_names.h"
#include "core/game_manager.h"
#include "core/lite_localization.h"
#include "platform/event_bus.h"
#include "platform/log.h"
#include "ui/palette.h"
#include "ui/ui_factory.h"

using namespace wz;

SelectNewAnimal* SelectNewAnimal::Build(SceneObject* canvas) {
  // The title has room for two lines ("Выбирайте животное на замену"), so
  // it reads as large as a one-line title in the other languages.
  auto* w = Window::Create<SelectNewAnimal>(canvas, "SelectNewAnimal", {920, 600});
  SceneObject* panel = w->object();
  w->labelTitle = ui::MakeLabel(panel, "Title", "", 68, palette::Text);
  w->labelTitle->wrap = true;
  w->labelTitle->shrinkToFit = true;
  ui::RectOf(w->labelTitle->object())->Anchor({0.5f, 1}).Pivot({0.5f, 1}).Size({840, 190}).Pos({0, -40});

  const float size = 190, step = 210;
  // Centres the row of buttons on the panel: four choices would start at -315 and follow at -105,
  // 105 and 315, with 20 units between neighbours.
  const float first = -step * float(kChoices.size() - 1) / 2;
  for (size_t i = 0; i < kChoices.size(); ++i) {
    const int id = kChoices[i];
    Button* b =
        ui::MakeButton(panel, "Animal" + std::to_string(id), "", palette::BackgroundLow, {size, size});
    ui::RectOf(b->object())->Pos({first + step * float(i), -110});
    const AnimalSO* animal = GameManager::Instance->GetAnimalByID(id);
    // The button is still made, just without a picture, so the positions of the others don't
    // shift.
    if (!animal) log::Error("SelectNewAnimal. AnimalSO not found with id={}", id);
    auto* picture = ui::MakeSpriteImage(b->object(), "Picture", animal ? animal->GetAnimalSprite() : nullptr);
    ui::RectOf(picture->object())->Stretch().Size({-30, -30});
    auto* element = b->object()->AddComponent<SelectNewAnimalElement>();
    // Holds the animal's catalogue id, not its position in the row.
    element->animalIndex = id;
    w->elements.push_back(element);
  }
  return w;
}

void SelectNewAnimal::Show() {
  if (labelTitle) labelTitle->SetText(LiteLocalization::SelectAnimal());
  Open();
  // The check keeps a second Show without a Hide between them from subscribing twice.
  if (!listening_) EventBus::Listen(EventNames::ANIMAL_SELECTED, this, &SelectNewAnimal::Hide);
  listening_ = true;
}

void SelectNewAnimal::Hide() {
  // Runs for the event as well as for direct calls, so it must cope with a window that isn't
  // listening.
  if (listening_) EventBus::StopListening(EventNames::ANIMAL_SELECTED, this, &SelectNewAnimal::Hide);
  listening_ = false;
  Close();
}

void SelectNewAnimal::OnDestroy() {
  if (listening_) EventBus::StopListening(EventNames::ANIMAL_SELECTED, this, &SelectNewAnimal::Hide);
  listening_ = false;
}

void SelectNewAnimal::RemapReferences(const CloneMap&) {
  // The subscription belongs to the source object. A copy that kept the flag set would skip Listen
  // in Show and stay open after a selection.
  listening_ = false;
}


/*
 * Builds the card once and fills it anew on each Show from the catalogue record with the given id.
 * Show opens the window first, so when the record or its texts are absent it logs the error and
 * leaves through Hide, the same way out as the close button. The turning of the rays is created on
 * the first successful Show and kept for later ones.
 */
#include "collection/new_animal_window.h"

#include "catalogue/animal_so.h"
#include "core/game_manager.h"
#include "core/lite_localization.h"
#include "platform/log.h"
#include "platform/sprites.h"
#include "ui/palette.h"
#include "ui/ui_factory.h"

using namespace wz;

NewAnimalWindow* NewAnimalWindow::Build(SceneObject* canvas) {
  auto* w = Window::Create<NewAnimalWindow>(canvas, "NewAnimalWindow", {920, 1300});
  // The merge stops the game before it opens the card; closing gives the time back.
  w->pauseGame = true;
  SceneObject* panel = w->object();

  w->labelTitle = ui::MakeLabel(panel, "Title", "", 80, palette::Text);
  w->labelTitle->shrinkToFit = true;
  ui::RectOf(w->labelTitle->object())->Anchor({0.5f, 1}).Pivot({0.5f, 1}).Size({840, 110}).Pos({0, -48});
  // Created before the animal's image and centred on the same point, (0, 150); at 640 units
  // against 420 the rays show all round it.
  w->imageBKG = ui::MakeSpriteImage(panel, "Rays", LoadSprite("ui/rays.svg", 256, 256));
  ui::RectOf(w->imageBKG->object())->Size({640, 640}).Pos({0, 150});
  w->imageAnimal = ui::MakeSpriteImage(panel, "Animal", nullptr);
  ui::RectOf(w->imageAnimal->object())->Size({420, 420}).Pos({0, 150});
  w->descriptionText = ui::MakeLabel(panel, "Description", "", 46, palette::Text, FontWeight::Regular);
  w->descriptionText->wrap = true;
  w->descriptionText->shrinkToFit = true;
  ui::RectOf(w->descriptionText->object())->Size({820, 230}).Pos({0, -320});
  w->buttonClose = ui::MakeButton(panel, "Close", " ", palette::Accent, {420, 140});
  ui::RectOf(w->buttonClose->object())->Anchor({0.5f, 0}).Pivot({0.5f, 0}).Pos({0, 48});
  if (auto* label = w->buttonClose->object()->GetComponentInChildren<Label>(true)) label->shrinkToFit = true;
  return w;
}

void NewAnimalWindow::OnStart() {
  if (buttonClose) buttonClose->AddListener([this] { Hide(); });
}

void NewAnimalWindow::Show(int animalID) {
  Open();
  const AnimalSO* record = GameManager::Instance->GetAnimalByID(animalID);
  if (!record) {
    log::Error("NewAnimalWindow. AnimalSO not found with id={}", animalID);
    Hide();
    return;
  }
  imageAnimal->sprite = record->GetAnimalSprite();  // the picture its body wears
  // The language value is used directly as an index into both text lists, so its order has to
  // match theirs: Russian 0, English 1, Turkish 2.
  const size_t lang = size_t(LiteLocalization::GetLang());
  // Both lists are checked, since a record may have a name in a language but no description.
  if (lang >= record->animalName.size() || lang >= record->description.size()) {
    log::Error("NewAnimalWindow. No texts for animalID={}", animalID);
    Hide();
    return;
  }
  labelTitle->SetText(record->animalName[lang]);
  descriptionText->SetText(record->description[lang]);
  if (Label* label = buttonClose->object()->GetComponentInChildren<Label>(true))
    label->SetText(LiteLocalization::Close());
  // Later cards find s already set and don't add a second turn on top. Each loop adds a full 360
  // degrees in 8.5 seconds at an even speed, about 42 degrees a second, so no jump or pause shows
  // between loops.
  if (!s) {
    s = DoLocalRotateBy(imageBKG->object(), 360, kTurnSeconds);
    s->SetEase(Ease::Linear).SetLoops(-1, LoopType::Incremental).SetUpdate(true);
  }
}

void NewAnimalWindow::Hide() { Close(); }

void NewAnimalWindow::RemapReferences(const CloneMap&) {
  // With a copied handle, Show would take the rays as already turning and never start a tween for
  // the copy's own image.
  s.reset();  // a copy turns its own rays
}


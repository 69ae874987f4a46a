#pragma once
// The card that introduces an animal the first time the player makes it:
// its picture over slowly turning rays, its name and its description in the
// current language. The game stands still while it is open.
#include "platform/engine.h"
#include "platform/tween.h"
#include "platform/ui.h"
#include "ui/window.h"

class NewAnimalWindow : public WindowOf<NewAnimalWindow> {
 public:
  static constexpr float kTurnSeconds = 8.5f;  // one turn of the rays

  wz::Ref<wz::Button*> buttonClose;
  wz::Ref<wz::Label*> labelTitle;
  wz::Ref<wz::ImageView*> imageAnimal;
  wz::Ref<wz::Label*> descriptionText;
  wz::Ref<wz::ImageView*> imageBKG;
  // The rays' turning: made on the first card shown and kept running.
  wz::TweenPtr s;

  static NewAnimalWindow* Build(wz::SceneObject* canvas);

  // Shows the card of the animal with this id (the catalogue's record: its
  // picture, name and description); an id the catalogue lacks closes it again.
  void Show(int animalID);
  void Hide() override;

  void OnStart() override;
  void RemapReferences(const wz::CloneMap& map) override;
};

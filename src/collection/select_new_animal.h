#pragma once
// The choice of the next animal: a row of animal buttons; the one the player
// taps replaces the animal held at the start line, and the window closes.
// The game goes on underneath.
#include <vector>

#include "platform/engine.h"
#include "platform/ui.h"
#include "ui/window.h"

class SelectNewAnimalElement;

class SelectNewAnimal : public WindowOf<SelectNewAnimal> {
 public:
  // The animals on offer: the first ones of the chain, the ones that are dropped.
  static inline const std::vector<int> kChoices = {0, 1, 2, 3};

  wz::Ref<wz::Label*> labelTitle;
  std::vector<wz::Ref<SelectNewAnimalElement*>> elements;

  static SelectNewAnimal* Build(wz::SceneObject* canvas);

  void Show();
  void Hide() override;
  bool listening() const { return listening_; }

  void OnDestroy() override;
  void RemapReferences(const wz::CloneMap& map) override;

 private:
  bool listening_ = false;
};

#pragma once
// The unlock conditions of a locked animal, shown in its row of the
// collection map: merges of the condition animal and the coin price, each as
// what the player has over what is needed, and a buy button once both are met.
#include <vector>

#include "platform/engine.h"
#include "platform/ui.h"

class ConditionElement;
struct AnimalSO;

class ConditionsPanel : public wz::ComponentBase<ConditionsPanel> {
 public:
  static constexpr float kHeight = 250;

  wz::Ref<wz::Label*> labelTitle;
  wz::Ref<wz::Button*> btBuy;
  // Line 0: the merge count of the condition animal. Line 1: the coin price.
  std::vector<wz::Ref<ConditionElement*>> conditionElements;
  AnimalSO* animalData = nullptr;
  int selectedIndex = 0;
  std::vector<AnimalSO*> animalParentData;

  // The panel (hidden) at the foot of `row`, `width` wide.
  static ConditionsPanel* Build(wz::SceneObject* row, float width);

  void Show(AnimalSO* animal, int index, std::vector<AnimalSO*> parents);
  void Hide();
  bool isShown() const { return object()->activeSelf(); }
  void BuyAndSelect();

 private:
  void FillConditions();
  void CheckConditions();
};

#pragma once
// One row of the collection map: one animal of a step of the merge chain at
// a time, arrows to leaf through the step's alternatives, and a badge with
// how many of it the player has made, or a lock while it still has to be
// bought. Choosing an available alternative makes it what every animal of the
// row above merges into; leafing onto a locked one opens the row's conditions.
#include <vector>

#include "platform/engine.h"
#include "platform/ui.h"

class ConditionsPanel;
struct AnimalSO;
struct InventoryData;

class MapElement : public wz::ComponentBase<MapElement> {
 public:
  static constexpr float kWidth = 880;
  static constexpr float kHeight = 340;

  wz::Ref<wz::ImageView*> image;
  wz::Ref<wz::ImageView*> frame;
  wz::Ref<wz::Button*> arrowPrev;
  wz::Ref<wz::Button*> arrowNext;
  wz::Ref<wz::SceneObject*> arrowNextAttention;
  wz::Ref<wz::SceneObject*> roundCircle;
  wz::Ref<wz::Label*> labelCollectedCount;
  wz::Ref<wz::ImageView*> imageLock;
  wz::Ref<wz::ImageView*> roundFrameBkg;
  wz::Color colorDisable;
  wz::Color colorEnable;
  wz::Ref<ConditionsPanel*> conditionsPanel;
  std::vector<AnimalSO*> animalParentData;  // the alternatives of the row above; none for the top row
  std::vector<AnimalSO*> animalsData;       // this row's alternatives
  int selectedIndex = 0;

  // The row template, hidden, under `parent`.
  static MapElement* BuildTemplate(wz::SceneObject* parent);

  void Init(std::vector<AnimalSO*> parents, std::vector<AnimalSO*> animals);
  void Select(int index, bool save);
  // Shows the count or the lock; true when the animal still has to be bought.
  bool ShowCollectedCount(const AnimalSO* animal, const InventoryData* entry);
  void CheckAttentionOnRightArrow();
  void HideCondition();

  void OnStart() override;
  void OnDestroy() override;

 private:
  // The alternative the player chose for this row (0 when never chosen).
  int SavedChoice() const;
  void Leaf(int by);
  // The row grows to hold its conditions panel while it is shown.
  void FitHeight();
  bool listening_ = false;
};

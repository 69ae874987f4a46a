// What the player sees of a merge: the particle effects and the floating
// "+points" label.
#include "gameplay/add_poins_show_ui.h"
#include "gameplay/game_controller.h"

using namespace wz;

// The effect passed in is a template that stays inactive. The copy is placed before it is switched
// on, so it never shows at the template's position, and it is destroyed after lifetime seconds.
void GameController::ShowEffect(SceneObject* effect, Vec3 pos, float lifetime) {
  if (!effect) return;
  SceneObject* fx = Clone(*effect, nullptr);
  fx->transform.SetPosition(pos);
  fx->SetActive(true);
  Destroy(fx, lifetime);
}

void GameController::ShowMergeFX(Vec3 pos) { ShowEffect(fxAnimalMerge, pos, 3.f); }

void GameController::ShowElephantMergeFX(Vec3 pos) { ShowEffect(fxElephantMerge, pos, 5.f); }

void GameController::ShowAddPointsText(Vec3 pos, int pointsAdd, int coinsAdd) {
  if (!pointsLabelTemplate || !forSpawn) return;
  // Copies hang under the forSpawn container, beside their inactive template, so each has to be
  // switched on before its label is started.
  SceneObject* copy = Clone(*pointsLabelTemplate, forSpawn);
  copy->SetActive(true);
  if (auto* label = copy->GetComponent<AddPoinsShowUI>()) label->Show(cam, pos, pointsAdd, coinsAdd);
}

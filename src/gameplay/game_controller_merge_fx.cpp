// What the player sees of a merge: the particle effects and the floating
// "+points" label.
#include <algorithm>

#include "gameplay/add_poins_show_ui.h"
#include "gameplay/field.h"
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
  SceneObject* copy = Clone(*pointsLabelTemplate, forSpawn);
  copy->SetActive(true);
  auto* label = copy->GetComponent<AddPoinsShowUI>();
  if (!label) return;
  // The label's flight stays inside the box, in the container's own units.
  if (cam)
    if (auto* rect = forSpawn->GetComponent<Rect>()) {
      const Vec2 a = rect->ScreenToLocal(cam->WorldToScreen({field->left, field->bottom, 0}));
      const Vec2 b = rect->ScreenToLocal(cam->WorldToScreen({field->right, field->top, 0}));
      label->boundsMin = {std::min(a.x, b.x), std::min(a.y, b.y)};
      label->boundsMax = {std::max(a.x, b.x), std::max(a.y, b.y)};
    }
  label->Show(cam, pos, pointsAdd, coinsAdd);
}

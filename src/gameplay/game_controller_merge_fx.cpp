// What the player sees of a merge: the particle effects, the floating
// "+points" label and the new animal's card.
#include "gameplay/add_poins_show_ui.h"
#include "gameplay/game_controller.h"
#include "persistence/player_stats_storage.h"
#include "platform/log.h"

using namespace wz;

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
  if (auto* label = copy->GetComponent<AddPoinsShowUI>()) label->Show(cam, pos, pointsAdd, coinsAdd);
}

void GameController::ShowNewAnimalWindow(Jelly*) {
  // The new-animal card is not built yet: the merge asks, the setting is
  // read, and nothing opens, so the game keeps running either way.
  if (Stats().data.showAnimalInfoWindow == 0) return;
  log::Info("ShowNewAnimalWindow: the new-animal card is not available yet");
}

// The drop loop: spawning the held animal, the next-animal rule and the drop.
#include <algorithm>
#include <cfloat>

#include "catalogue/animal_so.h"
#include "core/game_manager.h"
#include "gameplay/dashed_line.h"
#include "gameplay/field.h"
#include "gameplay/game_controller.h"
#include "gameplay/jelly.h"
#include "gameplay/jelly_factory.h"
#include "platform/app.h"
#include "platform/log.h"
#include "platform/math.h"
#include "platform/random.h"

using namespace wz;

void GameController::AddAnimal(int animalId) {
  GameManager* gm = GameManager::Instance;
  AnimalSO* record = gm->GetAnimalByID(animalId);
  if (!record || !record->prefabGame) {
    // A damaged save can name an animal the game does not have: start over
    // with the first one rather than leave the player with nothing to drop.
    log::Error("AddAnimal. AnimalSO not found with id={}", animalId);
    record = gm->GetAnimalByID(0);
    if (!record || !record->prefabGame) return;
    animalId = record->id;
  }
  Jelly* animal = Clone(*record->prefabGame, animalStartPos);
  lastAnimal = animal;
  animal->SetSimulated(false);
  animal->SetSpawning(true);
  step = AddSaturated(step, 1);

  if (animalId <= 2 && step >= 21) ShowChangeAnimalButton();

  if (targetPositionLast.y != 0) {
    Vec3 p = targetPositionLast;
    p.x = ClampToField(p.x, animal);
    animal->transform().SetPosition(p);
  } else {
    Vec3 p = animal->transform().position();
    targetPositionLast = {p.x, p.y, 0};
  }
  SaveGameField(false);
  canDropAnimal = true;
  canMoveAnimal = true;
  if (btChangeAnimalAD) btChangeAnimalAD->interactable = true;
  if (dashedLineFromAnimal) dashedLineFromAnimal->object()->SetActive(true);
  if (firstHeldFrame_ < 0) firstHeldFrame_ = Time::frameCount();
}

void GameController::NoteFirstAnimalShown() {
  // The frame that spawned the scene's first held animal has been drawn
  // once a later frame runs: the end of a start-up, for its benchmark.
  if (firstHeldFrame_ < 0 || firstHeldShown_ || Time::frameCount() <= firstHeldFrame_) return;
  firstHeldShown_ = true;
  log::Info("First animal in hand {:.2f} s after the program started", App::SecondsSinceProcessStart());
}

int GameController::NextAnimalBound(int step, int maxMergedAnimalId) {
  // With a highest id of 0 the bound is 1 and only id 0 can come; with 2 it is 3, giving ids 0 to
  // 2. From step 15 on it is 4 whatever has been merged, giving 0 to 3.
  if (step > 14) return 4;
  return std::clamp(maxMergedAnimalId + 1, 0, 4);
}

int GameController::DrawNextAnimalId() const {
  int bound = NextAnimalBound(step, maxMergedAnimalId);
  return bound <= 0 ? 0 : random::Range(0, bound);
}

void GameController::OnPressUp() {
  if (!canDropAnimal || !lastAnimal) return;
  // Locked before the advert check, because the continuation may run only after a break and a
  // second release meanwhile must not start another drop. The 0.8 seconds count from the drop
  // itself, not from the release.
  canDropAnimal = false;
  canMoveAnimal = false;
  CheckShowInterstitial([this] {
    DropAnimal();
    After(object(), 0.8f, [this] { CheckAddNewAnimal(); });
  });
}

void GameController::DropAnimal() {
  Jelly* animal = lastAnimal.get();
  if (!animal) return;
  if (dashedLineFromAnimal) dashedLineFromAnimal->object()->SetActive(false);
  if (btChangeAnimalAD) btChangeAnimalAD->interactable = false;
  animal->SetSpawning(false);
  field->NoteDrop();
  float d = CheckNearAnimals();
  if (d > 2.0f) {
    animal->SetSimulated(true);
    lastAnimal.reset();
  } else {
    // Too close to an animal in play: give the pile a moment before letting go.
    Handle<Jelly> dropped(animal);
    After(object(), 0.2f, [this, dropped] {
      if (Jelly* j = dropped.get()) j->SetSimulated(true);
      if (lastAnimal == dropped) lastAnimal.reset();
    });
  }
}

float GameController::CheckNearAnimals() {
  Jelly* held = lastAnimal.get();
  if (!held || !animalStartPos) return FLT_MAX;
  Vec3 c = held->GetCenterPos();
  float best = FLT_MAX;
  for (Jelly* j : animalStartPos->GetComponentsInChildren<Jelly>(false)) {
    // The held animal is a child of the same object, so it has to be passed over here: its
    // distance to itself is 0, which would send every drop down the delayed path.
    if (!j->canCollided) continue;
    best = std::min(best, Vec3::Distance(j->GetCenterPos(), c));
  }
  // With no other animal in play this is still FLT_MAX, so the drop happens at once.
  return best;
}

float GameController::ClampToField(float x, Jelly* animal) const {
  float r = 0.5f;
  if (animal) {
    if (AnimalSO* a = GameManager::Instance->GetAnimalByID(animal->animalID))
      r = jelly_factory::OuterRadius(a->ringRadius);
  }
  float lo = field->left + r, hi = field->right - r;
  return lo > hi ? 0 : std::clamp(x, lo, hi);
}

// The merge rule: two free animals of one id that touch become the next
// animal of the chain. Everything is decided inside the one contact callback,
// so an animal takes part in at most one merge.
#include "core/audio_manager.h"
#include "core/event_names.h"
#include "core/game_manager.h"
#include "core/tag_manager.h"
#include "gameplay/animal_so.h"
#include "gameplay/game_controller.h"
#include "gameplay/jelly.h"
#include "gameplay/jelly_factory.h"
#include "persistence/inventory_storage.h"
#include "persistence/player_stats_storage.h"
#include "persistence/progress_writer.h"
#include "platform/event_bus.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/tween.h"
#include "services/google_play_manager.h"

using namespace wz;

namespace {

// The merge's timeline runs on real time; each step checks that what it
// touches still exists (a scene reload can come in between).
void At(float seconds, std::function<void()> fn) { DelayedCall(seconds, std::move(fn), true); }

GameController* Controller() {
  return GameManager::Instance ? GameManager::Instance->gameController : nullptr;
}

}  // namespace

bool Jelly::TouchedWhereSaved(const Jelly& other) const {
  const AnimalSO* a = GameManager::Instance ? GameManager::Instance->GetAnimalByID(animalID) : nullptr;
  return a && (savedAt - other.savedAt).Length() <= 2 * jelly_factory::OuterRadius(a->ringRadius);
}

void Jelly::OnCollisionEnter2D(const Contact& contact) {
  static const int uiLayer = layers::Index(TagManager::LAYER_UI);
  if (object()->layer() == uiLayer) return;
  if (!contact.otherCollider) return;
  SceneObject* otherObj = contact.otherCollider->object();
  if (otherObj->layer() == uiLayer || collided || !canCollided) return;
  Jelly* other = otherObj->GetComponentInParent<Jelly>();
  if (!other || other == this) return;
  if (other->collided || !other->canCollided || other->animalID != animalID) return;
  if (settling && other->settling && !TouchedWhereSaved(*other)) return;  // the restore put them together

  GameManager* gm = GameManager::Instance;
  GameController* gc = Controller();
  if (!gm || !gc || gc->IsGameOver()) return;  // after the end no merge starts

  // t = 0: both animals leave play and the rewards are paid. Whatever this
  // asks to save is written once at the end of the contact, together with
  // the field as it will be (without the pair, with the result to come), so
  // the stored field and the stored rewards never disagree.
  ProgressWriter::Batch batch(*gm->progressWriter);
  other->collided = true;
  collided = true;
  SceneObject* parent = object()->parent();
  Vec3 pos = other->GetCenterPos();
  AnimalSO* record = gm->GetAnimalByID(animalID);
  if (!record) return;
  if (record->achievIndex >= 0) gm->googlePlayManager->Achiev(record->achievIndex);
  gm->playerStats->AddScore(record->points);
  gm->playerStats->AddMoney(record->money);

  Handle<SceneObject> a(object()), b(other->object());
  At(0.3f, [a, b] {
    if (SceneObject* o = a.get()) o->SetActive(false);
    if (SceneObject* o = b.get()) o->SetActive(false);
    EventBus::Emit(EventNames::UPDATE_SCORE_TEXT_UI);
    EventBus::Emit(EventNames::SHAKE_SCORE_TEXT_UI);
  });
  At(0.4f, [] {
    EventBus::Emit(EventNames::UPDATE_MONEY_TEXT_UI);
    EventBus::Emit(EventNames::SHAKE_MONEY_TEXT_UI);
  });
  Destroy(object(), 2.3f);
  Destroy(other->object(), 2.3f);

  const InventoryData* entry = gm->inventoryStorage->GetInventoryData(animalID);
  int selected = entry ? entry->selectedMergeIndex : 0;
  int points = record->points, money = record->money;

  if (record->mergedAnimals.empty()) {
    // The end of the chain: the big effect and the label, nothing is born.
    gc->RefreshSavedField();
    At(0.21f, [pos, points, money] {
      if (GameController* c = Controller()) {
        c->ShowElephantMergeFX(pos);
        c->ShowAddPointsText(pos, points, money);
      }
    });
    return;
  }

  int alternatives = int(record->mergedAnimals.size());
  if (selected < 0 || selected >= alternatives) {
    log::Error("Bad data! animalID={} animalsN={} selectedMergedAnimalIndex={}", animalID,
               alternatives, selected);
    selected = 0;
  }
  Jelly* result = record->mergedAnimals[size_t(selected)]->prefabGame;
  if (!result) return;
  int newID = result->animalID;
  bool showAnimalInfoWindow = !gm->inventoryStorage->IsWasShowInfo(newID);
  int pending = gc->AddPendingMergeResult(newID, pos);
  gc->RefreshSavedField();
  gm->inventoryStorage->AnimalMerged(newID, 1);
  if (newID > gc->maxMergedAnimalId) gc->maxMergedAnimalId = newID;

  At(0.21f, [pos, points, money] {
    GameController* c = Controller();
    if (!c) return;
    c->ShowMergeFX(pos);
    if (GameManager::Instance->audioManager) GameManager::Instance->audioManager->PlayAnimalMergedFX();
    c->ShowAddPointsText(pos, points, money);
  });

  Handle<SceneObject> field(parent);
  // The start line needs no reset here: merging animals stop counting there at the contact.
  At(0.31f, [field, result, pos, showAnimalInfoWindow, pending] {
    GameController* c = Controller();
    SceneObject* into = field.get();
    if (!c || !into) return;
    Jelly* born = Clone(*result, into);
    c->RemovePendingMergeResult(pending);
    born->transform().SetPosition(pos);
    born->SetSimulated(false);
    born->transform().localScale = {0.3f, 0.3f, 0};
    Handle<Jelly> h(born);
    DoScale(born->object(), Vec3{1, 1, 1}, 0.3f)->OnComplete([h, result, showAnimalInfoWindow] {
      Jelly* j = h.get();
      GameController* gc2 = Controller();
      if (!j) return;
      j->SetSimulated(true);
      j->SetSpawning(false);
      if (!gc2) return;
      gc2->SaveGameField(true);
      if (showAnimalInfoWindow) gc2->ShowNewAnimalWindow(result);
    });
    born->PlaySound();
  });
}

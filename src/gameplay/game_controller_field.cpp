// Saving the field while playing (throttled at spawns, forced after merges)
// and rebuilding it from the saved records when the game scene opens.
#include <algorithm>
#include <cmath>

#include "core/game_manager.h"
#include "gameplay/animal_so.h"
#include "gameplay/game_controller.h"
#include "gameplay/jelly.h"
#include "persistence/game_field_storage.h"
#include "persistence/player_stats_storage.h"
#include "persistence/progress_writer.h"
#include "platform/log.h"

using namespace wz;

namespace {

// The most a saved field can hold; a damaged file with thousands of records
// restores the lowest ones that fit.
constexpr size_t kMaxRestoredAnimals = 120;

}  // namespace

void GameController::SaveGameField(bool forceSaveGameField) {
  if (gameIsOver_) return;  // the field was cleared for the next game
  if (!forceSaveGameField && (!canSaveGameField || timeForSave > 0)) return;
  bool cloud = timeForSaveCloud < 0 || forceSaveGameField;
  if (cloud) timeForSaveCloud = 10;
  timeForSave = 1;
  GameManager* gm = GameManager::Instance;
  ProgressWriter::Batch batch(*gm->progressWriter);  // the statistics and the field as one
  gm->playerStats->data.step = step;
  if (Jelly* held = lastAnimal.get()) gm->playerStats->data.animalDropID = held->animalID;
  gm->playerStats->SavePlayerStats(true);
  gm->gameFieldStorage->SetGameField(FieldSnapshot());
  gm->gameFieldStorage->Save(cloud);
}

std::vector<GameFieldData> GameController::FieldSnapshot() const {
  std::vector<GameFieldData> field;
  Jelly* held = lastAnimal.get();
  if (animalStartPos) {
    for (Jelly* jelly : animalStartPos->GetComponentsInChildren<Jelly>(false)) {
      if (jelly->object()->isDestroyed() || jelly == held || jelly->collided) continue;
      field.push_back(jelly->GetGameFieldData());
    }
  }
  for (const PendingResult& p : pendingResults_) field.push_back(p.record);
  if (restoring_ && restorePlaced_ < restoreQueue_.size())
    field.insert(field.end(), restoreQueue_.begin() + std::ptrdiff_t(restorePlaced_), restoreQueue_.end());
  return field;
}

void GameController::RefreshSavedField() {
  if (gameIsOver_) return;
  GameManager::Instance->gameFieldStorage->SetGameField(FieldSnapshot());
}

int GameController::AddPendingMergeResult(int animalID, Vec3 pos) {
  GameFieldData d;
  d.animalID = animalID;
  d.x = Jelly::RoundForSave(pos.x);
  d.y = Jelly::RoundForSave(pos.y);
  pendingResults_.push_back({++nextPendingToken_, d});
  return nextPendingToken_;
}

void GameController::RemovePendingMergeResult(int token) {
  std::erase_if(pendingResults_, [token](const PendingResult& p) { return p.token == token; });
}

std::vector<GameFieldData> GameController::SanitizeSavedField(std::vector<GameFieldData> saved) const {
  size_t before = saved.size();
  const float lo = fieldLeft - 1, hi = fieldRight + 1;
  std::erase_if(saved, [&](const GameFieldData& d) {
    return !std::isfinite(d.x) || !std::isfinite(d.y) || !std::isfinite(d.rotation) || d.x < lo ||
           d.x > hi || d.y < fieldBottom - 1 || d.y > fieldTop + 1;
  });
  if (saved.size() > kMaxRestoredAnimals) {
    std::stable_sort(saved.begin(), saved.end(),
                     [](const GameFieldData& a, const GameFieldData& b) { return a.y < b.y; });
    saved.resize(kMaxRestoredAnimals);
  }
  for (auto& d : saved) d.x = std::clamp(d.x, fieldLeft, fieldRight);
  if (saved.size() != before)
    log::Warning("LoadGame. {} of {} saved animals were damaged or did not fit and are left out",
                 before - saved.size(), before);
  return saved;
}

void GameController::LoadGame(std::vector<GameFieldData> savedGameField) {
  canSaveGameField = false;
  canDropAnimal = false;
  canMoveAnimal = false;
  restoring_ = true;
  animalsLoadedToField.clear();
  restoreQueue_ = SanitizeSavedField(std::move(savedGameField));
  std::stable_sort(restoreQueue_.begin(), restoreQueue_.end(),
                   [](const GameFieldData& a, const GameFieldData& b) { return a.y < b.y; });
  restorePlaced_ = 0;
  SequencePtr seq = NewSequence();
  seq->SetTarget(object());
  for (size_t i = 0; i < restoreQueue_.size(); ++i) {
    seq->AppendInterval(0.2f);
    seq->AppendCallback([this, i] {
      restorePlaced_ = i + 1;
      AddLoadedAnimal(restoreQueue_[i]);
    });
  }
  seq->AppendInterval(0.4f);
  seq->AppendCallback([this] { SetSimulatingForLoadedAnimals(); });
  UpdateScoreLabel();
}

void GameController::AddLoadedAnimal(const GameFieldData& animalData) {
  AnimalSO* record = GameManager::Instance->GetAnimalByID(animalData.animalID);
  if (!record || !record->prefabGame) {
    log::Error("AddLoadedAnimal. AnimalSO not found with id={}", animalData.animalID);
    return;
  }
  Jelly* animal = Clone(*record->prefabGame, animalStartPos);
  animalsLoadedToField.emplace_back(animal);
  animal->transform().SetPosition({animalData.x, animalData.y, 0});
  animal->transform().localRotation = animalData.rotation;
  animal->SetSimulated(false);
  maxMergedAnimalId = std::max(maxMergedAnimalId, animalData.animalID);
  if (record->id <= 5) {
    Handle<Jelly> h(animal);
    After(animal->object(), 0.05f,
          [h] {
            if (Jelly* j = h.get()) {
              j->SetSimulated(true);
              j->SetSpawning(false);
            }
          },
          true);
  }
}

void GameController::SetSimulatingForLoadedAnimals() {
  SequencePtr seq = NewSequence();
  seq->SetTarget(object());
  for (auto it = animalsLoadedToField.rbegin(); it != animalsLoadedToField.rend(); ++it) {
    Jelly* j = it->get();
    if (!j || j->animalID <= 5) continue;
    seq->AppendInterval(0.3f);
    seq->AppendCallback([h = *it] {
      if (Jelly* jj = h.get()) {
        jj->SetSimulated(true);
        jj->SetSpawning(false);
      }
    });
  }
  seq->AppendInterval(0.1f);
  seq->AppendCallback([this] {
    canDropAnimal = true;
    canMoveAnimal = true;
    restoring_ = false;  // every record is in the field now
    restoreQueue_.clear();
    step = Stats().data.step;
    AddAnimal(Stats().data.animalDropID);
    After(object(), 1.0f,
          [this] {
            canSaveGameField = true;
            for (auto& h : animalsLoadedToField)
              if (Jelly* j = h.get()) j->RemoveFixedJoints();
          },
          true);
  });
}

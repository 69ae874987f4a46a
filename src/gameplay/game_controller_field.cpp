// Saving the field while playing (throttled at spawns, forced after merges)
// and rebuilding it from the saved records when the game scene opens: the
// controller decides when and keeps the statistics' part of a save; its
// field takes the snapshot, places and releases the saved animals.
#include <algorithm>

#include "core/audio_manager.h"
#include "core/game_manager.h"
#include "gameplay/field.h"
#include "gameplay/game_controller.h"
#include "gameplay/jelly.h"
#include "persistence/player_stats_storage.h"
#include "persistence/progress_writer.h"
#include "platform/tween.h"

using namespace wz;

void GameController::HearTheField() {
  field->heldAnimal = [this] { return lastAnimal.get(); };
  field->onMergeStarted = [this](int animalID) {
    if (animalID > maxMergedAnimalId) maxMergedAnimalId = animalID;
  };
  field->onMergeShown = [this](Vec3 pos, int points, int coins, bool chainEnd) {
    if (chainEnd) {
      ShowElephantMergeFX(pos);
    } else {
      ShowMergeFX(pos);
      if (AudioManager* audio = GameManager::Instance->audioManager) audio->PlayAnimalMergedFX();
    }
    ShowAddPointsText(pos, points, coins);
  };
  field->onBorn = [this](Jelly&, Jelly& made, bool firstOfItsKind) {
    SaveGameField(true);
    if (firstOfItsKind) ShowNewAnimalWindow(&made);
  };
}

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
  field->Save(cloud);
}

void GameController::LoadGame(std::vector<GameFieldData> savedGameField) {
  canSaveGameField = false;
  canDropAnimal = false;
  canMoveAnimal = false;
  const size_t queued = field->BeginRestore(std::move(savedGameField));
  SequencePtr seq = NewSequence();
  seq->SetTarget(object());
  for (size_t i = 0; i < queued; ++i) {
    seq->AppendInterval(0.2f);
    seq->AppendCallback([this] {
      if (const GameFieldData* next = field->NextSaved()) AddLoadedAnimal(*next);
    });
  }
  seq->AppendInterval(0.4f);
  seq->AppendCallback([this] { SetSimulatingForLoadedAnimals(); });
  UpdateScoreLabel();
}

void GameController::AddLoadedAnimal(const GameFieldData& animalData) {
  if (field->PlaceSaved(animalData)) maxMergedAnimalId = std::max(maxMergedAnimalId, animalData.animalID);
}

void GameController::SetSimulatingForLoadedAnimals() {
  field->ReleaseRestored([this] {
    canDropAnimal = true;
    canMoveAnimal = true;
    step = Stats().data.step;
    AddAnimal(Stats().data.animalDropID);
    After(
        object(), 1.0f,
        [this] {
          canSaveGameField = true;
          field->UnpinRestored();
        },
        true);
  });
}

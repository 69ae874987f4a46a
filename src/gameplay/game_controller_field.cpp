// Saving the field while playing (throttled at spawns, forced after merges)
// and rebuilding it from the saved records when the game scene opens.
#include <algorithm>
#include <cmath>

#include "core/game_manager.h"
#include "gameplay/animal_so.h"
#include "gameplay/game_controller.h"
#include "gameplay/jelly.h"
#include "gameplay/jelly_factory.h"
#include "persistence/game_field_storage.h"
#include "persistence/player_stats_storage.h"
#include "persistence/progress_writer.h"
#include "platform/log.h"
#include "platform/physics.h"

using namespace wz;

namespace {

constexpr float kPi = 3.14159265f;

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
  // Inside the floor counts as outside: such an animal would fall through it.
  const float lo = fieldLeft - 1, hi = fieldRight + 1;
  std::erase_if(saved, [&](const GameFieldData& d) {
    return !std::isfinite(d.x) || !std::isfinite(d.y) || !std::isfinite(d.rotation) || d.x < lo || d.x > hi ||
           d.y < fieldBottom || d.y > fieldTop + 1;
  });
  // Of the rest, the lowest animals as long as they fit the box counted at
  // their pressed size, and their restore gives input back within
  // kLongestRestore. A field the game saved always fits: however squashed,
  // its animals fill the box's area less than half that way (0.43 at most in
  // 78 bot games ended at random), and it restores within 15.5 s. Beyond
  // either bound a file is no saved game.
  const float capacity = (fieldRight - fieldLeft) * (fieldTop - fieldBottom);
  float area = 0;
  float seconds = 0.5f;  // the restore's last two waits
  size_t fit = 0;
  for (; fit < saved.size(); ++fit) {
    const AnimalSO* a = GameManager::Instance->GetAnimalByID(saved[fit].animalID);
    float r = a ? jelly_factory::PressedRadius(a->ringRadius) : 0;
    float cost = saved[fit].animalID > 5 ? 0.5f : 0.2f;  // its place in the sequence, and a big one's release
    if (area + kPi * r * r > capacity || seconds + cost > kLongestRestore) break;
    area += kPi * r * r;
    seconds += cost;
  }
  saved.resize(fit);
  for (auto& d : saved) d.x = std::clamp(d.x, fieldLeft, fieldRight);
  if (saved.size() != before)
    log::Warning("LoadGame. {} of {} saved animals were damaged or did not fit and are left out",
                 before - saved.size(), before);
  return saved;
}

bool GameController::LayInThePile(const GameFieldData& d) const {
  auto outer = [](int id) {
    const AnimalSO* a = GameManager::Instance->GetAnimalByID(id);
    return a ? jelly_factory::OuterRadius(a->ringRadius) : 0.f;
  };
  const float r = outer(d.animalID);
  if (d.y - r <= fieldBottom || d.x - r <= fieldLeft || d.x + r >= fieldRight) return true;
  for (const GameFieldData& o : restoreQueue_)
    if (&o != &d && std::hypot(o.x - d.x, o.y - d.y) <= r + outer(o.animalID)) return true;
  return false;
}

void GameController::EndSettlingOnceThePileRests() {
  if (!pileSettling_ || settleUntil_ < 0) return;  // nothing restored, or no drop yet
  bool resting = true;
  for (auto& h : animalsLoadedToField) {
    Jelly* j = h.get();
    if (!j || !j->settling) continue;
    for (auto& bone : j->bones9)
      if (Body* b = bone ? bone->GetComponent<Body>() : nullptr; b && b->awake()) resting = false;
  }
  if (!resting && Time::time() < settleUntil_) return;
  pileSettling_ = false;
  for (auto& h : animalsLoadedToField)
    if (Jelly* j = h.get()) j->settling = false;  // from now on a new touch merges
}

void GameController::RemoveAnimalsOutsideTheBox() {
  if (!animalStartPos) return;
  Jelly* held = lastAnimal.get();
  for (Jelly* j : animalStartPos->GetComponentsInChildren<Jelly>(false)) {
    if (j == held || j->collided || j->object()->isDestroyed()) continue;
    Vec3 c = j->GetCenterPos();
    if (c.x >= fieldLeft && c.x <= fieldRight && c.y >= fieldBottom) continue;
    // Through a wall or the floor it would fall and be simulated for ever.
    log::Warning("An animal left the box and was removed: id={} at ({:.2f}, {:.2f})", j->animalID, c.x, c.y);
    Destroy(j->object());
  }
}

void GameController::LoadGame(std::vector<GameFieldData> savedGameField) {
  canSaveGameField = false;
  canDropAnimal = false;
  canMoveAnimal = false;
  restoring_ = true;
  pileSettling_ = true;
  settleUntil_ = -1;
  animalsLoadedToField.clear();
  std::stable_sort(savedGameField.begin(), savedGameField.end(),
                   [](const GameFieldData& a, const GameFieldData& b) { return a.y < b.y; });
  restoreQueue_ = SanitizeSavedField(std::move(savedGameField));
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
  animal->settling = LayInThePile(animalData);
  animal->savedAt = {animalData.x, animalData.y};
  maxMergedAnimalId = std::max(maxMergedAnimalId, animalData.animalID);
  if (record->id > 5) {
    // A big one waits for the second pass holding its place. Its own body is
    // weightless and light (it is what carries a held animal), so the small
    // ones released around it would float it far from where it lay. Held
    // fixed at full size it would crush what lay squashed against it through
    // the floor; at the size the pile could press it to, it only pushes away
    // what cannot have been there.
    if (Body* own = animal->OwnBody()) own->SetType(BodyType::Kinematic);
    if (CircleShape* c = animal->OwnCollider())
      c->SetRadius(jelly_factory::PressedRadius(record->ringRadius));
  } else {
    Handle<Jelly> h(animal);
    After(
        animal->object(), 0.05f,
        [h] {
          if (Jelly* j = h.get()) ReleaseLoadedAnimal(*j);
        },
        true);
  }
}

void GameController::ReleaseLoadedAnimal(Jelly& animal) {
  const AnimalSO* record = GameManager::Instance->GetAnimalByID(animal.animalID);
  Jelly* made = record ? record->prefabGame : nullptr;
  if (Body* own = animal.OwnBody(); own && made && made->OwnBody()) own->SetType(made->OwnBody()->type());
  if (CircleShape* c = animal.OwnCollider(); c && made && made->OwnCollider())
    c->SetRadius(made->OwnCollider()->radius());
  animal.SetSimulated(true);
  animal.SetSpawning(false);
}

void GameController::SetSimulatingForLoadedAnimals() {
  SequencePtr seq = NewSequence();
  seq->SetTarget(object());
  for (auto it = animalsLoadedToField.rbegin(); it != animalsLoadedToField.rend(); ++it) {
    Jelly* j = it->get();
    if (!j || j->animalID <= 5) continue;
    seq->AppendInterval(0.3f);
    seq->AppendCallback([h = *it] {
      if (Jelly* jj = h.get()) ReleaseLoadedAnimal(*jj);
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
    After(
        object(), 1.0f,
        [this] {
          canSaveGameField = true;
          for (auto& h : animalsLoadedToField)
            if (Jelly* j = h.get()) j->RemoveFixedJoints();
        },
        true);
  });
}

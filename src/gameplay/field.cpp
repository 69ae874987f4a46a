#include "gameplay/field.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "catalogue/animal_so.h"
#include "core/event_names.h"
#include "core/game_manager.h"
#include "gameplay/jelly_factory.h"
#include "persistence/game_field_storage.h"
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

constexpr float kPi = 3.14159265f;

// The merge's timeline runs on real time; each step checks that what it
// touches still exists (a scene reload can come in between).
void At(float seconds, std::function<void()> fn) { DelayedCall(seconds, std::move(fn), true); }

const AnimalSO* Record(int animalID) {
  return GameManager::Instance ? GameManager::Instance->GetAnimalByID(animalID) : nullptr;
}

}  // namespace

// --- the merge -------------------------------------------------------------

bool Field::TouchedWhereSaved(const Jelly& a, const Jelly& b) {
  const AnimalSO* r = Record(a.animalID);
  return r && (a.savedAt - b.savedAt).Length() <= 2 * jelly_factory::OuterRadius(r->ringRadius);
}

void Field::Merge(Jelly& a, Jelly& b) {
  if (a.settling && b.settling && !TouchedWhereSaved(a, b)) return;  // the restore put them together
  GameManager* gm = GameManager::Instance;
  if (!gm || closed_) return;  // after the end no merge starts

  // t = 0: both animals leave play and the rewards are paid. Whatever this
  // asks to save is written once at the end of the contact, together with
  // the field as it will be (without the pair, with the result to come), so
  // the stored field and the stored rewards never disagree.
  ProgressWriter::Batch batch(*gm->progressWriter);
  b.collided = true;
  a.collided = true;
  Vec3 pos = b.GetCenterPos();
  AnimalSO* record = gm->GetAnimalByID(a.animalID);
  if (!record) return;
  if (record->achievIndex >= 0) gm->googlePlayManager->Achiev(record->achievIndex);
  gm->playerStats->AddScore(record->points);
  gm->playerStats->AddMoney(record->money);

  Handle<SceneObject> ha(a.object()), hb(b.object());
  At(0.3f, [ha, hb] {
    if (SceneObject* o = ha.get()) o->SetActive(false);
    if (SceneObject* o = hb.get()) o->SetActive(false);
    EventBus::Emit(EventNames::UPDATE_SCORE_TEXT_UI);
    EventBus::Emit(EventNames::SHAKE_SCORE_TEXT_UI);
  });
  At(0.4f, [] {
    EventBus::Emit(EventNames::UPDATE_MONEY_TEXT_UI);
    EventBus::Emit(EventNames::SHAKE_MONEY_TEXT_UI);
  });
  Destroy(a.object(), 2.3f);
  Destroy(b.object(), 2.3f);

  const InventoryData* entry = gm->inventoryStorage->GetInventoryData(a.animalID);
  int selected = entry ? entry->selectedMergeIndex : 0;
  int points = record->points, money = record->money;
  Handle<Field> self(this);
  auto show = [self, pos, points, money](bool chainEnd) {
    return [self, pos, points, money, chainEnd] {
      if (Field* f = self.get(); f && f->onMergeShown) f->onMergeShown(pos, points, money, chainEnd);
    };
  };

  if (record->mergedAnimals.empty()) {
    // The end of the chain: the big effect and the label, nothing is born.
    RefreshSavedField();
    At(0.21f, show(true));
    return;
  }

  int alternatives = int(record->mergedAnimals.size());
  if (selected < 0 || selected >= alternatives) {
    log::Error("Bad data! animalID={} animalsN={} selectedMergedAnimalIndex={}", a.animalID, alternatives,
               selected);
    selected = 0;
  }
  Jelly* result = record->mergedAnimals[size_t(selected)]->prefabGame;
  if (!result) return;
  int newID = result->animalID;
  bool showAnimalInfoWindow = !gm->inventoryStorage->IsWasShowInfo(newID);
  int pending = AddPendingMergeResult(newID, pos);
  RefreshSavedField();
  gm->inventoryStorage->AnimalMerged(newID, 1);
  if (onMergeStarted) onMergeStarted(newID);

  At(0.21f, show(false));

  // The start line needs no reset here: merging animals stop counting there at the contact.
  At(0.31f, [self, result, pos, showAnimalInfoWindow, pending] {
    Field* f = self.get();
    if (!f) return;
    Jelly* born = Clone(*result, f->object());
    f->RemovePendingMergeResult(pending);
    born->transform().SetPosition(pos);
    born->SetSimulated(false);
    born->transform().localScale = {0.3f, 0.3f, 0};
    Handle<Jelly> h(born);
    DoScale(born->object(), Vec3{1, 1, 1}, 0.3f)->OnComplete([self, h, result, showAnimalInfoWindow] {
      Jelly* j = h.get();
      if (!j) return;
      j->SetSimulated(true);
      j->SetSpawning(false);
      if (Field* f2 = self.get(); f2 && f2->onBorn) f2->onBorn(*j, *result, showAnimalInfoWindow);
    });
    born->PlaySound();
  });
}

// --- what the save keeps ---------------------------------------------------

std::vector<GameFieldData> Field::FieldSnapshot() const {
  std::vector<GameFieldData> field;
  Jelly* held = heldAnimal ? heldAnimal() : nullptr;
  for (Jelly* jelly : object()->GetComponentsInChildren<Jelly>(false)) {
    if (jelly->object()->isDestroyed() || jelly == held || jelly->collided) continue;
    field.push_back(jelly->GetGameFieldData());
  }
  for (const PendingResult& p : pendingResults_) field.push_back(p.record);
  if (restoring_ && restorePlaced_ < restoreQueue_.size())
    field.insert(field.end(), restoreQueue_.begin() + std::ptrdiff_t(restorePlaced_), restoreQueue_.end());
  return field;
}

void Field::Save(bool cloud) {
  if (closed_) return;  // the field was cleared for the next game
  GameFieldStorage& storage = *GameManager::Instance->gameFieldStorage;
  storage.SetGameField(FieldSnapshot());
  storage.Save(cloud);
}

void Field::RefreshSavedField() {
  if (closed_) return;
  GameManager::Instance->gameFieldStorage->SetGameField(FieldSnapshot());
}

int Field::AddPendingMergeResult(int animalID, Vec3 pos) {
  GameFieldData d;
  d.animalID = animalID;
  d.x = Jelly::RoundForSave(pos.x);
  d.y = Jelly::RoundForSave(pos.y);
  pendingResults_.push_back({++nextPendingToken_, d});
  return nextPendingToken_;
}

void Field::RemovePendingMergeResult(int token) {
  std::erase_if(pendingResults_, [token](const PendingResult& p) { return p.token == token; });
}

// --- every frame -----------------------------------------------------------

void Field::Watch() {
  RemoveAnimalsOutsideTheBox();
  EndSettlingOnceThePileRests();
}

void Field::RemoveAnimalsOutsideTheBox() {
  Jelly* held = heldAnimal ? heldAnimal() : nullptr;
  for (Jelly* j : object()->GetComponentsInChildren<Jelly>(false)) {
    if (j == held || j->collided || j->object()->isDestroyed()) continue;
    Vec3 c = j->GetCenterPos();
    if (c.x >= left && c.x <= right && c.y >= bottom) continue;
    // Through a wall or the floor it would fall and be simulated for ever.
    log::Warning("An animal left the box and was removed: id={} at ({:.2f}, {:.2f})", j->animalID, c.x, c.y);
    Destroy(j->object());
  }
}

void Field::NoteDrop() {
  if (pileSettling_ && settleUntil_ < 0) settleUntil_ = Time::time() + kLongestSettle;
}

void Field::EndSettlingOnceThePileRests() {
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

// --- the restore -----------------------------------------------------------

size_t Field::BeginRestore(std::vector<GameFieldData> saved) {
  restoring_ = true;
  pileSettling_ = true;
  settleUntil_ = -1;
  animalsLoadedToField.clear();
  std::stable_sort(saved.begin(), saved.end(),
                   [](const GameFieldData& a, const GameFieldData& b) { return a.y < b.y; });
  restoreQueue_ = SanitizeSavedField(std::move(saved));
  restorePlaced_ = 0;
  return restoreQueue_.size();
}

const GameFieldData* Field::NextSaved() {
  if (restorePlaced_ >= restoreQueue_.size()) return nullptr;
  return &restoreQueue_[restorePlaced_++];
}

std::vector<GameFieldData> Field::SanitizeSavedField(std::vector<GameFieldData> saved) const {
  size_t before = saved.size();
  // Inside the floor counts as outside: such an animal would fall through it.
  const float lo = left - 1, hi = right + 1;
  std::erase_if(saved, [&](const GameFieldData& d) {
    return !std::isfinite(d.x) || !std::isfinite(d.y) || !std::isfinite(d.rotation) || d.x < lo || d.x > hi ||
           d.y < bottom || d.y > top + 1;
  });
  // Of the rest, the lowest animals as long as they fit the box counted at
  // their pressed size, and their restore gives input back within
  // kLongestRestore. A field the game saved always fits: however squashed,
  // its animals fill the box's area less than half that way (0.43 at most in
  // 78 bot games ended at random), and it restores within 15.5 s. Beyond
  // either bound a file is no saved game.
  const float capacity = (right - left) * (top - bottom);
  float area = 0;
  float seconds = 0.5f;  // the restore's last two waits
  size_t fit = 0;
  for (; fit < saved.size(); ++fit) {
    const AnimalSO* a = Record(saved[fit].animalID);
    float r = a ? jelly_factory::PressedRadius(a->ringRadius) : 0;
    float cost = saved[fit].animalID > 5 ? 0.5f : 0.2f;  // its place in the sequence, and a big one's release
    if (area + kPi * r * r > capacity || seconds + cost > kLongestRestore) break;
    area += kPi * r * r;
    seconds += cost;
  }
  saved.resize(fit);
  for (auto& d : saved) d.x = std::clamp(d.x, left, right);
  if (saved.size() != before)
    log::Warning("LoadGame. {} of {} saved animals were damaged or did not fit and are left out",
                 before - saved.size(), before);
  return saved;
}

bool Field::LayInThePile(const GameFieldData& d) const {
  auto outer = [](int id) {
    const AnimalSO* a = Record(id);
    return a ? jelly_factory::OuterRadius(a->ringRadius) : 0.f;
  };
  const float r = outer(d.animalID);
  if (d.y - r <= bottom || d.x - r <= left || d.x + r >= right) return true;
  for (const GameFieldData& o : restoreQueue_)
    if (&o != &d && std::hypot(o.x - d.x, o.y - d.y) <= r + outer(o.animalID)) return true;
  return false;
}

Jelly* Field::PlaceSaved(const GameFieldData& animalData) {
  AnimalSO* record = GameManager::Instance->GetAnimalByID(animalData.animalID);
  if (!record || !record->prefabGame) {
    log::Error("AddLoadedAnimal. AnimalSO not found with id={}", animalData.animalID);
    return nullptr;
  }
  Jelly* animal = Clone(*record->prefabGame, object());
  animalsLoadedToField.emplace_back(animal);
  animal->transform().SetPosition({animalData.x, animalData.y, 0});
  animal->transform().localRotation = animalData.rotation;
  animal->SetSimulated(false);
  animal->settling = LayInThePile(animalData);
  animal->savedAt = {animalData.x, animalData.y};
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
    DelayedCall(
        0.05f,
        [h] {
          if (Jelly* j = h.get()) ReleaseLoadedAnimal(*j);
        },
        true)
        ->SetTarget(animal->object());
  }
  return animal;
}

void Field::ReleaseLoadedAnimal(Jelly& animal) {
  const AnimalSO* record = Record(animal.animalID);
  Jelly* made = record ? record->prefabGame : nullptr;
  if (Body* own = animal.OwnBody(); own && made && made->OwnBody()) own->SetType(made->OwnBody()->type());
  if (CircleShape* c = animal.OwnCollider(); c && made && made->OwnCollider())
    c->SetRadius(made->OwnCollider()->radius());
  animal.SetSimulated(true);
  animal.SetSpawning(false);
}

void Field::ReleaseRestored(std::function<void()> done) {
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
  seq->AppendCallback([this, done = std::move(done)] {
    restoring_ = false;  // every record is in the field now
    restoreQueue_.clear();
    if (done) done();
  });
}

void Field::UnpinRestored() {
  for (auto& h : animalsLoadedToField)
    if (Jelly* j = h.get()) j->RemoveFixedJoints();
}

void Field::RemapReferences(const CloneMap& map) {
  for (auto& h : animalsLoadedToField) h = map.Map(h);
  heldAnimal = nullptr;
  onMergeStarted = nullptr;
  onMergeShown = nullptr;
  onBorn = nullptr;
}

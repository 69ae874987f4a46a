#pragma once
// The field: the box and the animals in it. It lives on the object that
// holds the animals (the controller's animalStartPos) and makes the merges
// its animals hand it: the rewards, the collection, the result that grows
// out of the pair, each step on the merge's timeline. It keeps the saved
// field what the rewards paid so far say it is (the pair left out from the
// contact on, the result put in before it is born), rebuilds a saved field
// and keeps the rebuilt pile from merging by itself until it rests, and
// takes out what leaves the box. Its owner, the game scene's controller,
// calls the operations below and hears what the field did through the
// callbacks; the field knows nothing of the controller.
#include <cstddef>
#include <functional>
#include <vector>

#include "gameplay/jelly.h"
#include "persistence/game_field_data.h"
#include "platform/engine.h"
#include "platform/math.h"

class Field : public wz::ComponentBase<Field>, public IMergeField {
 public:
  // Inner bounds of the box: animals stay between the walls and above the
  // floor's surface, and saved animals far outside it are not restored.
  float left = -4.8f, right = 4.8f, bottom = -8.f, top = 6.5f;
  // A saved field is restored only as far as its restore gives input back
  // within this many seconds.
  static constexpr float kLongestRestore = 20.f;
  // Restored animals hold apart at most this long after the first drop.
  static constexpr float kLongestSettle = 10.f;
  // The animals created by the running restore, in creation order.
  std::vector<wz::Handle<Jelly>> animalsLoadedToField;

  // Set by the owner. The animal in the hand: in the field's object, yet in
  // no saved field and never taken out.
  std::function<Jelly*()> heldAnimal;
  // At the contact: a merge has begun that makes an animal of this id.
  std::function<void(int animalID)> onMergeStarted;
  // 0.21 s after the contact (real time): the merge's effect and its label
  // go to `pos`; at a chain's end nothing is born and the effect is the big one.
  std::function<void(wz::Vec3 pos, int points, int coins, bool chainEnd)> onMergeShown;
  // The merge's result has grown to full size and joined play. `made` is
  // the template it was copied from; `firstOfItsKind`: the player had never
  // seen its card when the merge began.
  std::function<void(Jelly& born, Jelly& made, bool firstOfItsKind)> onBorn;

  // Two free animals of one id touched, and a's contact handler found them
  // a pair (merge_rule.cpp): unless the restore put them together or the
  // field is closed, both leave play and the merge runs.
  void Merge(Jelly& a, Jelly& b) override;

  // The game is over: no merge starts from now on, and no merge that is
  // still running saves anything.
  void Close() { closed_ = true; }
  bool closed() const { return closed_; }

  // The field as the save keeps it: every active animal except the held one
  // and those merging away, the results of running merges not yet born, and
  // during a restore the saved records not yet placed. It always matches the
  // rewards paid so far.
  std::vector<GameFieldData> FieldSnapshot() const;
  // The snapshot into the field storage, saved (with a cloud request when
  // `cloud`); the caller holds the progress writer's batch.
  void Save(bool cloud);

  // Once a frame, before the player's input: takes out any animal whose
  // centre is beyond a wall or under the floor's surface, and ends the
  // restored animals' settling once their pile rests.
  void Watch();
  // The player dropped an animal: play moves the pile now, and restored
  // animals settle at most kLongestSettle longer.
  void NoteDrop();

  // A restore. Sorts the saved records lowest first (equal heights keep their
  // order), drops those that are damaged or do not fit (SanitizeSavedField)
  // and queues the rest; returns how many are queued.
  size_t BeginRestore(std::vector<GameFieldData> saved);
  // The next queued record, now counted as placed; none when all are.
  const GameFieldData* NextSaved();
  // Creates a saved animal where it lay, not yet simulated: a small one
  // (id 5 or less) joins play 0.05 s later (real time), a big one waits for
  // ReleaseRestored. Null, with an error line, for an id the catalogue lacks.
  Jelly* PlaceSaved(const GameFieldData& animalData);
  // Releases the big restored animals one by one from the top down, 0.3 s
  // apart (game time), then 0.1 s later ends the restore and calls `done`.
  void ReleaseRestored(std::function<void()> done);
  // The restored animals let go of their pins (Jelly::RemoveFixedJoints).
  void UnpinRestored();

  // A copy keeps the animals of its own tree and is wired by its own owner.
  void RemapReferences(const wz::CloneMap& map) override;

 private:
  // A restored animal joins free play, its own body as its template made it.
  static void ReleaseLoadedAnimal(Jelly& animal);
  // Whether two settling animals lay touching where they were saved (their
  // outlines overlapped): a merge under way when the game was left.
  static bool TouchedWhereSaved(const Jelly& a, const Jelly& b);
  // Drops saved records that are damaged or outside the box (inside the floor
  // counts as outside), and of the rest (lowest first) keeps what fits the box.
  std::vector<GameFieldData> SanitizeSavedField(std::vector<GameFieldData> saved) const;
  // Whether a saved animal lay on the floor, a wall or another saved animal
  // (outlines overlapping), not in the air: one falling as it was saved falls
  // on as it would have, and merges where it lands.
  bool LayInThePile(const GameFieldData& d) const;
  void RemoveAnimalsOutsideTheBox();
  // Restored animals settle until the player has dropped an animal and their
  // pile has fallen asleep, or kLongestSettle after that first drop (a pile
  // with a wedged, trembling animal never sleeps): with no input nothing
  // restored merges.
  void EndSettlingOnceThePileRests();
  // The saved snapshot follows each merge at its contact.
  void RefreshSavedField();
  // A merge's result belongs to the field from the contact on; the token
  // takes it off when the result is born.
  int AddPendingMergeResult(int animalID, wz::Vec3 pos);
  void RemovePendingMergeResult(int token);

  bool closed_ = false;
  bool restoring_ = false;
  std::vector<GameFieldData> restoreQueue_;  // the records the running restore places, in order
  size_t restorePlaced_ = 0;
  bool pileSettling_ = false;  // restored animals are settling
  float settleUntil_ = -1;     // game time; negative until the first drop after a restore
  struct PendingResult {
    int token;
    GameFieldData record;
  };
  std::vector<PendingResult> pendingResults_;
  int nextPendingToken_ = 0;
};

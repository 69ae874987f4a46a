// Saving the field while playing and restoring it when the game scene opens.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include "catalogue/animal_so.h"
#include "gameplay/field.h"
#include "gameplay/game_controller.h"
#include "gameplay/jelly.h"
#include "gameplay/jelly_factory.h"
#include "persistence/game_field_storage.h"
#include "persistence/json_helper_my.h"
#include "persistence/player_stats_storage.h"
#include "platform/engine.h"
#include "services/google_play_manager.h"
#include "support/game_fixture.h"

using namespace wz;

namespace {

// Each case writes an encoded save, starts the app and steps game time to follow how the field is
// rebuilt. Records are placed one at a time from the lowest up. Small animals are released almost
// at once, big ones in a second pass from the top, then the held animal appears and saving opens
// again. SaveField has to run before StartApp, because the restore begins with the game scene.
// Later cases feed damaged or oversized saves, and check what a save writes before, during and
// after a restore.
class RestoreTest : public test::GameFixture {
 protected:
  void SaveField(const std::vector<GameFieldData>& field, int step, int dropId) {
    WriteSavedGame(field, step, dropId, 77);
  }
  // The held animal hangs under the same parent as the restored ones, so it is filtered out here.
  // The tests index this list in order of placement.
  std::vector<Jelly*> Placed() {
    std::vector<Jelly*> out;
    for (Jelly* j : controller()->animalStartPos->GetComponentsInChildren<Jelly>(false))
      if (j != controller()->lastAnimal.get()) out.push_back(j);
    return out;
  }
  bool Released(Jelly* j) { return j->canCollided; }
};

TEST_F(RestoreTest, SmallAnimalsAreCreatedEveryFifthOfASecondLowestFirst) {
  // Sorted by height the ids are 1, 0, 2, which differs from both the file order and the id order,
  // so neither of those could pass by chance.
  SaveField({{2, 1.f, -5.f, 0}, {1, -1.f, -7.f, 0}, {0, 0.f, -6.f, 0}}, 7, 2);
  StartApp();
  GameController* gc = controller();
  // Later waits are measured from t0 rather than added up, so the rounding of single waits to
  // whole frames does not build up.
  float t0 = Time::time();
  EXPECT_FALSE(gc->canDropAnimal);
  EXPECT_FALSE(gc->lastAnimal);
  EXPECT_EQ(gc->scoreLabel->text, "Счет: 77");
  Advance(0.2f + 1.f / 60);
  ASSERT_EQ(Placed().size(), 1u);
  EXPECT_EQ(Placed()[0]->animalID, 1);  // the lowest
  EXPECT_FALSE(Released(Placed()[0]));
  Advance(0.05f + 1.f / 60);
  EXPECT_TRUE(Released(Placed()[0]));  // small ones fall almost at once
  Advance(t0 + 0.6f + 1.f / 60 - Time::time());
  auto placed = Placed();
  ASSERT_EQ(placed.size(), 3u);
  EXPECT_EQ(placed[1]->animalID, 0);
  EXPECT_EQ(placed[2]->animalID, 2);
  // The held animal comes back 0.2 n + 0.5 s after the start.
  Advance(t0 + 1.1f - 2.f / 60 - Time::time());
  EXPECT_FALSE(gc->lastAnimal);
  // With n = 3 the held animal is due at 0.6 + 0.5 = 1.1 s. The check above ran two frames before
  // that, and these three frames end one frame after it.
  Advance(3.f / 60);
  ASSERT_TRUE(gc->lastAnimal);
  EXPECT_EQ(gc->lastAnimal->animalID, 2);
  // Bringing back the held animal counts as a spawn, so the saved 7 becomes 8.
  EXPECT_EQ(gc->step, 8);
  EXPECT_TRUE(gc->canDropAnimal);
  EXPECT_FALSE(gc->canSaveGameField);
  // Input opens as soon as the held animal is back, but saving stays closed for about one more
  // second.
  Advance(1.f + 2.f / 60);
  EXPECT_TRUE(gc->canSaveGameField);
  EXPECT_GE(gc->maxMergedAnimalId, 2);
}

TEST_F(RestoreTest, ASpawnCounterAtTheLimitStaysThere) {
  // The restore adds one to the step when the held animal appears. From the largest int32 that
  // would overflow, so the counter has to stay where it is.
  SaveField({{1, 0.f, -7.f, 0}}, std::numeric_limits<int32_t>::max(), 0);
  StartApp();
  ASSERT_TRUE(AdvanceUntil([&] { return controller()->canSaveGameField; }, 5));
  EXPECT_EQ(controller()->step, std::numeric_limits<int32_t>::max());
  controller()->SaveGameField(true);
  auto stats = wz::json::Read<PlayerStatsData>(*StoredJson(PlayerStatsStorage::FILE_NAME));
  EXPECT_EQ(stats->step, std::numeric_limits<int32_t>::max());
}

TEST_F(RestoreTest, BigAnimalsFallOneByOneFromTheTop) {
  SaveField({{7, -2.f, -6.f, 0}, {8, 2.f, -3.f, 0}, {1, 0.f, -7.5f, 0}}, 3, 0);
  StartApp();
  float t0 = Time::time();
  // Returns the first placed animal with this id, or null while it is not placed yet. The cast
  // gives both returns the same type, which the lambda's deduced return type needs.
  auto byId = [&](int id) {
    for (Jelly* j : Placed())
      if (j->animalID == id) return j;
    return static_cast<Jelly*>(nullptr);
  };
  // n = 3, m = 2: the j-th big one falls at 0.2n + 0.4 + 0.3j.
  Advance(t0 + 0.6f + 0.4f + 0.3f - 1.f / 60 - Time::time());
  ASSERT_NE(byId(8), nullptr);
  EXPECT_FALSE(Released(byId(8)));
  // For j = 1 the fall is due at 0.6 + 0.4 + 0.3 = 1.3 s, and these two frames step across it. Id
  // 7 follows at 1.6 s although it was placed before id 8, since placing goes upwards and
  // releasing goes downwards.
  Advance(2.f / 60);
  EXPECT_TRUE(Released(byId(8)));  // the highest first
  EXPECT_FALSE(Released(byId(7)));
  Advance(0.3f);
  EXPECT_TRUE(Released(byId(7)));
}

TEST_F(RestoreTest, EqualHeightsKeepTheirSavedOrder) {
  // Enough records at one height that an unstable sort would mix them.
  std::vector<GameFieldData> field;
  for (int i = 0; i < 40; ++i) field.push_back({(i * 7) % 5, float(i % 8) - 3.5f, i % 2 ? -6.f : -7.f, 0});
  SaveField(field, 3, 0);
  std::vector<int> expected;
  for (float y : {-7.f, -6.f})
    for (const auto& d : field)
      if (d.y == y) expected.push_back(d.animalID);
  StartApp();
  float t0 = Time::time();
  for (size_t i = 0; i < expected.size(); ++i) {
    Advance(t0 + 0.2f * float(i + 1) + 1.f / 60 - Time::time());
    ASSERT_EQ(controller()->field->animalsLoadedToField.size(), i + 1);
    ASSERT_TRUE(controller()->field->animalsLoadedToField[i]);
    EXPECT_EQ(controller()->field->animalsLoadedToField[i]->animalID, expected[i]) << "record " << i;
  }
}

TEST_F(RestoreTest, TheQuickReleaseEndsAtIdFive) {
  // Ids up to 5 fall 0.05 s after they are placed; from 6 on they wait for
  // the second pass, which then takes 0.3 s for each of them.
  SaveField({{5, -2.f, -7.f, 0}, {6, 2.f, -6.f, 0}}, 3, 0);
  StartApp();
  float t0 = Time::time();
  // Id 6 is placed second, at 0.4 s. Two frames past 0.45 s it would already be falling if it
  // counted as small, so this moment separates the two rules.
  Advance(t0 + 0.4f + 0.05f + 2.f / 60 - Time::time());
  auto byId = [&](int id) {
    for (Jelly* j : Placed())
      if (j->animalID == id) return j;
    return static_cast<Jelly*>(nullptr);
  };
  ASSERT_NE(byId(5), nullptr);
  ASSERT_NE(byId(6), nullptr);
  EXPECT_TRUE(Released(byId(5)));
  EXPECT_FALSE(Released(byId(6)));
  // n = 2, m = 1: the big one falls at 0.2n + 0.4 + 0.3 and the held animal
  // comes back 0.1 s after it.
  Advance(t0 + 1.1f - 1.f / 60 - Time::time());
  EXPECT_FALSE(Released(byId(6)));
  Advance(2.f / 60);
  EXPECT_TRUE(Released(byId(6)));
  EXPECT_FALSE(controller()->lastAnimal);
  // This ends one frame after 1.2 s. The first test's 0.2 n + 0.5 is the same rule with no big
  // animals: 0.2 n + 0.4 + 0.3 m + 0.1 with m = 0.
  Advance(0.1f);
  EXPECT_TRUE(controller()->lastAnimal);
}

TEST_F(RestoreTest, DamagedRecordsAreLeftOutAndTheGameStarts) {
  std::vector<GameFieldData> field = {{1, 0, -6, 0},
                                      {424242, 1, -7.9f, 0},
                                      {2, std::numeric_limits<float>::quiet_NaN(), -6, 0},
                                      {2, 500.f, -6, 0},
                                      {2, 1.f, -6000.f, 0}};
  // These records are valid one by one; only their number is too large.
  for (int i = 0; i < 3000; ++i) field.push_back({0, float(i % 9) - 4.f, -7.f + float(i) * 0.001f, 0});
  SaveField(field, 5, 99);
  StartApp();
  // At 0.2 s each, 120 animals need 24 s and fit this limit, while 3000 would hold the player up
  // for ten minutes.
  ASSERT_TRUE(AdvanceUntil([&] { return bool(controller()->lastAnimal); }, 40.f));
  EXPECT_TRUE(log_->Contains(log::Level::Error, "AddLoadedAnimal. AnimalSO not found with id=424242"));
  EXPECT_TRUE(log_->Contains(log::Level::Warning, "LoadGame."));
  EXPECT_LE(Placed().size(), 120u);
  EXPECT_EQ(controller()->lastAnimal->animalID, 0);  // the unknown drop id falls back to the first animal
  for (Jelly* j : Placed()) EXPECT_TRUE(std::isfinite(j->transform().position().x));
}

TEST_F(RestoreTest, AFileFarFullerThanAnyGameRestoresWhatFitsAndGivesInputBackSoon) {
  // What no game can leave: more than the box holds pressed as far as the
  // springs go (the bears), or more than the restore places in its time (the
  // chicks and the piglets, each small enough to fit by area).
  struct Case {
    const char* what;
    int id;
    int count;
  } cases[] = {{"120 bears", 12, 120}, {"3000 chicks", 0, 3000}, {"300 piglets", 6, 300}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StopApp();
    data_ = std::make_unique<test::TempDir>();
    log_->Clear();
    std::vector<GameFieldData> field;
    for (int i = 0; i < c.count; ++i)
      field.push_back({c.id, float(i % 9) - 4.f, -7.5f + float(i % 100) * 0.13f, 0});
    SaveField(field, 5, 0);
    StartApp();
    GameController* gc = controller();
    EXPECT_TRUE(
        AdvanceUntil([&] { return bool(controller()->lastAnimal); }, Field::kLongestRestore + 2.f / 60))
        << "input waits for the restore";
    EXPECT_TRUE(log_->Contains(log::Level::Warning, "LoadGame."));
    float pressed = 0;
    for (Jelly* j : Placed()) {
      float r = jelly_factory::PressedRadius(manager()->GetAnimalByID(j->animalID)->ringRadius);
      pressed += 3.14159f * r * r;
    }
    EXPECT_GT(Placed().size(), 2u);
    EXPECT_LE(pressed, (gc->field->right - gc->field->left) * (gc->field->top - gc->field->bottom));
    Advance(3.f);
    for (Jelly* j : Placed())
      EXPECT_GT(j->GetCenterPos().y, gc->field->bottom);  // nothing fell through the floor
  }
}

TEST_F(RestoreTest, ARecordInsideTheFloorIsLeftOut) {
  SaveField({{1, 0.f, -7.f, 0}, {2, 2.f, -8.3f, 0}}, 5, 0);  // the floor's surface is at -8.2
  StartApp();
  ASSERT_TRUE(AdvanceUntil([&] { return bool(controller()->lastAnimal); }, 5.f));
  ASSERT_EQ(Placed().size(), 1u);
  EXPECT_EQ(Placed()[0]->animalID, 1);
  EXPECT_TRUE(log_->Contains(log::Level::Warning, "LoadGame. 1 of 2 saved animals"));
}

TEST_F(RestoreTest, AnAnimalThatLeavesTheBoxIsRemovedWithOneLine) {
  StartApp();
  GameController* gc = controller();
  struct Case {
    const char* what;
    Vec2 at;
  } cases[] = {{"beyond the right wall", {gc->field->right + 3, 0}},
               {"beyond the left wall", {gc->field->left - 3, 2}},
               {"under the floor", {0, gc->field->bottom - 2}}};
  for (const Case& c : cases) {
    log_->Clear();
    Jelly* j = Clone(*manager()->GetAnimalByID(2)->prefabGame, gc->animalStartPos);
    j->transform().SetPosition({c.at.x, c.at.y, 0});
    j->SetSimulated(true);
    j->SetSpawning(false);
    Handle<Jelly> h(j);
    Advance(3.f / 60);
    EXPECT_FALSE(h) << c.what;
    size_t lines = 0;
    for (const auto& l : log_->lines())
      if (l.text.find("left the box") != std::string::npos) ++lines;
    EXPECT_EQ(lines, 1u) << c.what;
  }
  EXPECT_TRUE(gc->lastAnimal);  // the held animal stays
}

TEST_F(RestoreTest, GarbageInTheFieldFileStartsAFreshGame) {
  WriteStored(GameFieldStorage::FILE_NAME, "<<<garbage>>>");
  StartApp();
  Advance(0.1f);
  EXPECT_TRUE(controller()->lastAnimal);
  // With nothing to restore, saving is open at once instead of a second after the held animal
  // appears.
  EXPECT_TRUE(controller()->canSaveGameField);
  EXPECT_TRUE(Placed().empty());
}

TEST_F(RestoreTest, SavesLeaveOutTheHeldAnimalAndKeepItsIdInTheStatistics) {
  StartApp();
  GameController* gc = controller();
  // The two drops land far apart, so they do not merge and the save holds two records.
  for (float x : {-2.f, 2.f}) {
    ASSERT_TRUE(WaitUntilHolding());
    DropAt(x);
  }
  ASSERT_TRUE(WaitUntilHolding());
  Advance(1.1f);
  gc->SaveGameField(true);
  auto field = GameFieldStorage::ParseJsonList(*StoredJson(GameFieldStorage::FILE_NAME), false);
  EXPECT_EQ(field.size(), 2u);
  auto stats = wz::json::Read<PlayerStatsData>(*StoredJson(PlayerStatsStorage::FILE_NAME));
  EXPECT_EQ(stats->animalDropID, gc->lastAnimal->animalID);
  EXPECT_EQ(stats->step, gc->step);
  // A save while nothing is held keeps the id of the animal held last.
  int heldId = gc->lastAnimal->animalID;
  // The drop empties lastAnimal, which is why its id was copied first.
  PressDropKey();
  gc->SaveGameField(true);
  stats = wz::json::Read<PlayerStatsData>(*StoredJson(PlayerStatsStorage::FILE_NAME));
  EXPECT_EQ(stats->animalDropID, heldId);
  EXPECT_TRUE(manager()->googlePlayManager->needSaveGame);  // forced saves ask for the cloud copy
}

TEST_F(RestoreTest, UnforcedSavesAreThrottled) {
  StartApp();
  GameController* gc = controller();
  Advance(1.2f);
  gc->SaveGameField(false);
  std::string first = *StoredJson(PlayerStatsStorage::FILE_NAME);
  // A marker that reaches the file only if a save really goes through.
  gc->step = 999;
  gc->SaveGameField(false);  // less than a second later: turned away
  EXPECT_EQ(*StoredJson(PlayerStatsStorage::FILE_NAME), first);
  Advance(1.05f);
  gc->SaveGameField(false);
  EXPECT_NE(StoredJson(PlayerStatsStorage::FILE_NAME)->find("\"step\":999"), std::string::npos);
}

TEST_F(RestoreTest, AnAppStartMidGameRestoresTheField) {
  StartApp();
  GameController* gc = controller();
  const float xs[] = {-3.f, -1.f, 1.f, 3.f, 0.f};
  for (float x : xs) {
    ASSERT_TRUE(WaitUntilHolding());
    DropAt(x);
  }
  ASSERT_TRUE(WaitUntilHolding());
  // Lets the pile come to rest, so that the saved places still hold when the animals are put back.
  Advance(4.f);
  gc->SaveGameField(true);
  auto saved = GameFieldStorage::ParseJsonList(*StoredJson(GameFieldStorage::FILE_NAME), false);
  // Copied before the restart, which replaces the controller; gc must not be used after it.
  int heldId = gc->lastAnimal->animalID;
  int score = manager()->playerStats->data.score;
  ASSERT_FALSE(saved.empty());
  StartApp();  // the window was closed; the game starts again
  ASSERT_TRUE(AdvanceUntil([&] { return bool(controller()->lastAnimal); }, 20));
  EXPECT_EQ(controller()->lastAnimal->animalID, heldId);
  EXPECT_EQ(manager()->playerStats->data.score, score);
  auto placed = Placed();
  ASSERT_EQ(placed.size(), saved.size());
  for (const GameFieldData& d : saved) {
    bool found = false;
    for (Jelly* j : placed) {
      // Only the kind and the horizontal place are matched, so a little settling after the release
      // does not matter.
      if (j->animalID != d.animalID || std::abs(j->GetCenterPos().x - d.x) > 0.3f) continue;
      found = true;
      // Placed as it lay: the root takes the saved rotation.
      float turn = std::fmod(std::abs(j->transform().localRotation - d.rotation), 360.f);
      // Takes the shorter way round the circle: 0.5 against 359.8 degrees gives 359.3, which is
      // really a turn of 0.7.
      EXPECT_LT(std::min(turn, 360.f - turn), 1.f) << d.animalID;
    }
    EXPECT_TRUE(found) << d.animalID << " at " << d.x;
  }
}

TEST_F(RestoreTest, AForcedSaveDuringTheRestoreKeepsTheRecordsNotYetPlaced) {
  SaveField({{1, -1.f, -7.f, 0}, {2, 1.f, -7.f, 0}, {3, 0.f, -5.f, 0}}, 3, 0);
  StartApp();
  // The first animal is placed at 0.2 s and the second is due at 0.4 s, so two records are still
  // waiting.
  Advance(0.25f);  // one animal placed so far
  controller()->SaveGameField(true);  // as a merge would
  auto field = GameFieldStorage::ParseJsonList(*StoredJson(GameFieldStorage::FILE_NAME), false);
  // A multiset ignores the order but keeps duplicates, so a record written both as placed and as
  // waiting would fail the comparison.
  std::multiset<int> ids;
  for (const auto& d : field) ids.insert(d.animalID);
  EXPECT_EQ(ids, (std::multiset<int>{1, 2, 3}));  // the placed one as it lies, the others as saved
  ASSERT_TRUE(AdvanceUntil([&] { return controller()->canSaveGameField; }, 5));
  controller()->SaveGameField(true);
  // Once the restore is over, the waiting records must not be added to the placed animals again.
  EXPECT_EQ(GameFieldStorage::ParseJsonList(*StoredJson(GameFieldStorage::FILE_NAME), false).size(), 3u);
}

// The three stored records a long bot game left (bench/data/make-saved-game).
std::map<std::string, std::string> CrowdedSavedGame() {
  std::ifstream in(std::string(WOBBLE_BENCH_DATA) + "/saved_game_57_animals.json");
  const wz::json::Json stored = wz::json::Json::parse(in);
  std::map<std::string, std::string> files;
  for (auto& [name, text] : stored.items()) files[name] = text.get<std::string>();
  return files;
}

TEST_F(RestoreTest, ACrowdedFieldTheGameSavedComesBackWholeWhereItLayAndMergesNothingWithoutInput) {
  auto files = CrowdedSavedGame();
  for (auto& [name, text] : files) WriteStored(name, text);
  auto saved = GameFieldStorage::ParseJsonList(files[GameFieldStorage::FILE_NAME], false);
  int score = wz::json::Read<PlayerStatsData>(files[PlayerStatsStorage::FILE_NAME])->score;
  ASSERT_EQ(saved.size(), 57u);
  StartApp();
  ASSERT_TRUE(AdvanceUntil([&] { return controller()->canSaveGameField; }, 20));
  Advance(15.f);  // the player looks at the field and does nothing
  EXPECT_FALSE(log_->Contains(log::Level::Warning, "LoadGame.")) << "nothing is left out";
  EXPECT_FALSE(log_->Contains(log::Level::Warning, "left the box"));
  EXPECT_EQ(manager()->playerStats->data.score, score);
  std::vector<Jelly*> field;
  for (Jelly* j : Placed())
    if (!j->collided) field.push_back(j);
  std::multiset<int> savedIds, ids;
  for (const auto& d : saved) savedIds.insert(d.animalID);
  for (Jelly* j : field) ids.insert(j->animalID);
  EXPECT_EQ(ids, savedIds);
  // Where it lay: each saved animal against the nearest free restored one of
  // its kind. Restored round where they lay squashed, the pile shifts a
  // little; the big ones held weightless and light floated it a metre.
  std::vector<float> moved;
  std::set<Jelly*> taken;
  for (const auto& d : saved) {
    Jelly* best = nullptr;
    float bestDistance = 1e9f;
    for (Jelly* j : field) {
      if (j->animalID != d.animalID || taken.count(j)) continue;
      Vec3 c = j->GetCenterPos();
      float distance = std::hypot(c.x - d.x, c.y - d.y);
      if (distance < bestDistance) bestDistance = distance, best = j;
    }
    if (!best) continue;
    taken.insert(best);
    moved.push_back(bestDistance);
  }
  ASSERT_FALSE(moved.empty());
  std::sort(moved.begin(), moved.end());
  EXPECT_LT(moved[moved.size() / 2], 0.6f);
}

TEST_F(RestoreTest, PairsTheRestorePutInTouchWaitForPlayWhileADroppedAnimalMergesAtOnce) {
  // Two puppies saved a little apart, the left one against the wall; a
  // penguin lay squashed against the right one, and the restore, bringing it
  // back round, pushes the puppies together. A frog lies beyond the penguin,
  // and the kitten to drop falls on a restored kitten. The animals held after
  // it are never puppies.
  SaveField({{5, -3.85f, -7.3f, 0},
             {5, -1.8f, -7.3f, 0},
             {7, -0.3f, -7.05f, 0},
             {2, 1.6f, -7.6f, 0},
             {4, 3.5f, -7.5f, 0}},
            30, 4);
  StartApp();
  auto count = [&](int id) {
    int n = 0;
    for (Jelly* j : Placed())
      if (j->animalID == id && !j->collided) ++n;
    return n;
  };
  ASSERT_TRUE(WaitUntilHolding(5));
  Advance(12.f);  // no input: the restore merges nothing
  EXPECT_EQ(count(5), 2);
  int score = manager()->playerStats->data.score;
  DropAt(3.5f);
  ASSERT_TRUE(AdvanceUntil([&] { return count(4) == 0; }, 3))
      << "the dropped kitten merges with the restored one";
  EXPECT_EQ(manager()->playerStats->data.score, score + manager()->GetAnimalByID(4)->points);
  EXPECT_EQ(count(5), 2);
  // Once play has gone on and the pile has come to rest, the next jolt lets
  // the pair merge.
  Advance(Field::kLongestSettle);
  ASSERT_TRUE(WaitUntilHolding(5));
  DropAt(-0.3f);  // onto the penguin beside them
  EXPECT_TRUE(AdvanceUntil([&] { return count(5) < 2; }, 5));
}

TEST_F(RestoreTest, WhatPlayWouldHaveMergedStillMergesWithoutInput) {
  struct Case {
    const char* what;
    std::vector<GameFieldData> field;
  } cases[] = {
      {"a pair saved touching (a merge under way)",
       {{3, -1.f, -7.5f, 0}, {3, 0.45f, -7.5f, 0}, {1, 3.f, -7.7f, 0}}},
      {"one saved falling onto its kind", {{3, 0.f, -7.5f, 0}, {3, 0.3f, -3.f, 0}, {1, 3.f, -7.7f, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StopApp();
    data_ = std::make_unique<test::TempDir>();
    SaveField(c.field, 30, 1);
    StartApp();
    int bunnies = 2;
    EXPECT_TRUE(AdvanceUntil(
        [&] {
          bunnies = 0;
          for (Jelly* j : Placed()) bunnies += j->animalID == 3 && !j->collided;
          return controller()->lastAnimal && bunnies == 0;  // all placed, and the pair merged
        },
        5))
        << bunnies << " bunnies left";
  }
}

}  // namespace

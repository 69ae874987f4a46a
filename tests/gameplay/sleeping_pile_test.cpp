// A pile that has come to rest falls asleep (nothing in it is simulated any
// more), holds still while it sleeps, and wakes for a merge and a nudge.
#include <gtest/gtest.h>

#include <vector>

#include "catalogue/animal_so.h"
#include "gameplay/game_controller.h"
#include "gameplay/jelly.h"
#include "persistence/game_field_data.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "support/game_fixture.h"

using namespace wz;

namespace {

class SleepingPileTest : public test::GameFixture {
 protected:
  // Twenty small and middling animals in rows at the bottom of the box, as a
  // saved game to continue.
  void StartWithAPile() {
    std::vector<GameFieldData> field;
    for (int i = 0; i < 20; ++i)
      field.push_back({(i + i / 5 * 2) % 6, -3.9f + float(i % 5) * 1.9f, -7.2f + float(i / 5) * 1.6f, float(i * 37 % 360)});
    WriteSavedGame(field, 40, 1);
    StartApp();
    ASSERT_TRUE(AdvanceUntil([&] { return controller()->canSaveGameField; }, 30));
  }
  std::vector<Jelly*> Pile() const {
    std::vector<Jelly*> out;
    for (Jelly* j : controller()->animalStartPos->GetComponentsInChildren<Jelly>(false))
      if (j->canCollided && !j->collided) out.push_back(j);
    return out;
  }
  int AwakeBones() const {
    int n = 0;
    for (Jelly* j : Pile())
      for (auto& b : j->bones9)
        if (b->GetComponent<Body>()->awake()) ++n;
    return n;
  }
  bool Asleep() const { return !Pile().empty() && AwakeBones() == 0; }
  std::vector<Vec2> Poses() const {
    std::vector<Vec2> out;
    for (Jelly* j : Pile())
      for (auto& b : j->bones9) out.push_back(b->transform.position().xy());
    return out;
  }
  Jelly* Topmost() const {
    Jelly* top = nullptr;
    for (Jelly* j : Pile())
      if (!top || j->GetCenterPos().y > top->GetCenterPos().y) top = j;
    return top;
  }
};

TEST_F(SleepingPileTest, ARestoredPileFallsAsleepWithinSecondsAndHoldsStillWhileItSleeps) {
  StartWithAPile();
  ASSERT_GE(Pile().size(), 8u);  // some merge while they settle
  EXPECT_TRUE(AdvanceUntil([&] { return Asleep(); }, 15)) << AwakeBones() << " bones still awake";
  std::vector<Vec2> rest = Poses();
  Advance(3);
  EXPECT_TRUE(Asleep());
  EXPECT_EQ(Poses(), rest);  // not a hair of creep
}

TEST_F(SleepingPileTest, ASleepingPileWakesForAMergeOnItsTopAndSleepsAgainAfterIt) {
  StartWithAPile();
  ASSERT_TRUE(AdvanceUntil([&] { return Asleep(); }, 15));
  // An animal like the topmost one falls on it: they merge, the result grows
  // in its place and the pile makes room for it.
  Jelly* top = Topmost();
  Handle<Jelly> a(top);
  float outer = 2.2f * manager()->GetAnimalByID(top->animalID)->ringRadius + 0.6f;
  Vec3 c = top->GetCenterPos();
  Handle<Jelly> b(PlaceFree(top->animalID, {c.x, c.y + outer}));
  ASSERT_TRUE(AdvanceUntil([&] { return a && a->collided && b && b->collided; }, 3));
  EXPECT_GT(AwakeBones(), 9) << "the pile slept through the merge";
  const int resultId = manager()->GetAnimalByID(top->animalID)->mergedAnimals[0]->id;
  Handle<Jelly> result;
  ASSERT_TRUE(AdvanceUntil([&] {
    for (Jelly* j : Pile())
      if (j->animalID == resultId) result = j;
    return bool(result);
  }, 2)) << "the merge result did not go free";
  EXPECT_TRUE(AdvanceUntil([&] { return Asleep(); }, 20)) << AwakeBones() << " bones still awake";
}

TEST_F(SleepingPileTest, ASleepingPileWakesForANudgeAndSleepsAgain) {
  StartWithAPile();
  ASSERT_TRUE(AdvanceUntil([&] { return Asleep(); }, 15));
  std::vector<Vec2> rest = Poses();
  Jelly* low = Pile().front();
  for (Jelly* j : Pile())
    if (j->GetCenterPos().y < low->GetCenterPos().y) low = j;
  // A nudge as game code gives one: a small push on one bone at the bottom.
  low->bones9[0]->GetComponent<Body>()->AddImpulse({0.02f, 0.01f});
  Advance(1.f / 30);
  EXPECT_GT(AwakeBones(), 9 * 4) << "the nudge did not reach the animals around it";
  EXPECT_NE(Poses(), rest);
  EXPECT_TRUE(AdvanceUntil([&] { return Asleep(); }, 20));
}

}  // namespace

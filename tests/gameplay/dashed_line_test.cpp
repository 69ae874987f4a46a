// The start line's sensor: it counts animal colliders inside it and
// remembers the animal that entered last.
#include <gtest/gtest.h>

#include "gameplay/animal_so.h"
#include "gameplay/dashed_line.h"
#include "gameplay/game_controller.h"
#include "gameplay/jelly.h"
#include "platform/app.h"
#include "support/game_fixture.h"

using namespace wz;

namespace {

class DashedLineTest : public test::GameFixture {
 protected:
  // A free animal whose centre sits at a height, resting on a temporary ledge.
  Jelly* FreeAt(int id, Vec2 at) {
    Jelly* j = Clone(*manager()->GetAnimalByID(id)->prefabGame, controller()->animalStartPos);
    j->transform().SetPosition({at.x, at.y, 0});
    j->SetSimulated(true);
    j->SetSpawning(false);
    return j;
  }
  int CollidersInside(Jelly* j, DashedLine* line) {
    float y = line->transform().position().y;
    int n = 0;
    for (auto& b : j->bones9) {
      float by = b->transform.position().y, r = j->colliderRadius;
      if (by - r < y + 0.15f && by + r > y - 0.15f) ++n;
    }
    return n;
  }
};

TEST_F(DashedLineTest, ColliderCountFollowsAnAnimalFallingThroughTheLine) {
  StartApp();
  GameController* gc = controller();
  DashedLine* line = gc->dashedLine;
  gc->OnPressUp();  // the held animal falls through the line
  Jelly* falling = nullptr;
  for (Jelly* j : gc->animalStartPos->GetComponentsInChildren<Jelly>(false)) falling = j;
  int most = 0;
  for (int i = 0; i < 90; ++i) {
    Advance(1.f / 60);
    EXPECT_GE(line->triggerStayCount, 0) << "frame " << i;
    EXPECT_LE(line->triggerStayCount, 9) << "frame " << i;  // at most its nine bones
    if (CollidersInside(falling, line) == 0 && falling->GetCenterPos().y < line->transform().position().y - 2) {
      EXPECT_EQ(line->triggerStayCount, 0) << "frame " << i;
    }
    most = std::max(most, line->triggerStayCount);
  }
  EXPECT_GE(most, 3);  // several bones at once while it crosses
  EXPECT_EQ(line->triggerStayCount, 0);
  EXPECT_EQ(line->GetTriggeredJelly(), falling);  // leaving does not forget it
  EXPECT_FALSE(line->IsAnimalStay());
}

TEST_F(DashedLineTest, AResetWhileCollidersAreInsideGoesBelowZeroAndReadsClear) {
  StartApp();
  DashedLine* line = controller()->dashedLine;
  Jelly* j = FreeAt(2, {-2, line->transform().position().y + 0.3f});
  ASSERT_TRUE(AdvanceUntil([&] { return line->triggerStayCount > 0; }, 1));
  line->ResetTriggerStayCount();
  Advance(1.5f);
  EXPECT_LT(line->triggerStayCount, 0);
  EXPECT_FALSE(line->IsAnimalStay());
  EXPECT_FALSE(controller()->IsAnimalStayOnStartLine());
  EXPECT_EQ(line->GetTriggeredJelly(), j);
}

TEST_F(DashedLineTest, TheLastAnimalToEnterIsRemembered) {
  StartApp();
  DashedLine* line = controller()->dashedLine;
  float y = line->transform().position().y;
  Jelly* first = FreeAt(1, {-3, y + 0.6f});
  ASSERT_TRUE(AdvanceUntil([&] { return line->GetTriggeredJelly() == first; }, 1));
  Jelly* second = FreeAt(3, {3, y + 0.8f});
  ASSERT_TRUE(AdvanceUntil([&] { return line->GetTriggeredJelly() == second; }, 1));
  Advance(2.f);  // both fall out of the area again
  EXPECT_EQ(line->GetTriggeredJelly(), second);
  DestroyNow(second->object());
  EXPECT_EQ(line->GetTriggeredJelly(), nullptr);  // a destroyed animal reads as empty
}

}  // namespace

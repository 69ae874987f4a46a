// The start line's sensor: it counts animal colliders inside it and
// remembers the animal that entered last.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "catalogue/animal_so.h"
#include "gameplay/dashed_line.h"
#include "gameplay/field.h"
#include "gameplay/game_controller.h"
#include "gameplay/jelly.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "support/game_fixture.h"

using namespace wz;

namespace {

class DashedLineTest : public test::GameFixture {
 protected:
  // A static shelf whose top is just under the line, from the left wall to x.
  SceneObject* Ledge(float toX) {
    DashedLine* line = controller()->dashedLine;
    float top = line->transform().position().y - 0.3f;
    SceneObject* ledge = SceneObject::Create("Ledge");
    float left = controller()->field->left;
    ledge->transform.localPosition = {(left + toX) / 2, top - 0.25f, 0};
    ledge->AddComponent<Body>()->SetType(BodyType::Static);
    auto* shelf = ledge->AddComponent<BoxShape>();
    shelf->SetSize({toX - left, 0.5f});
    shelf->SetFriction(0);  // a nudged animal glides along without rolling
    return ledge;
  }
  // A bunny dropped through the right half of the line: it enters after
  // everything on the ledge, so it is the line's last animal, and falls on.
  Jelly* PassThrough() {
    DashedLine* line = controller()->dashedLine;
    Jelly* y = PlaceFree(3, {3, line->transform().position().y + 1.2f});
    EXPECT_TRUE(AdvanceUntil([&] { return line->GetTriggeredJelly() == y; }, 2));
    return y;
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
  PressDropKey();  // the held animal falls through the line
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
  Jelly* j = PlaceFree(2, {-2, line->transform().position().y + 0.3f});
  ASSERT_TRUE(AdvanceUntil([&] { return line->triggerStayCount > 0; }, 1));
  line->ResetTriggerStayCount();
  Advance(1.5f);
  EXPECT_LT(line->triggerStayCount, 0);
  EXPECT_FALSE(line->IsAnimalStay());
  EXPECT_FALSE(controller()->IsAnimalStayOnStartLine());
  EXPECT_EQ(line->GetTriggeredJelly(), j);
}

// Animals that leave play while they lie on the line (merged, hidden,
// destroyed) send no leave events; the line still counts only what is on it,
// whichever animal entered last, and the next look finds it clear.
TEST_F(DashedLineTest, AnimalsThatLeavePlayOnTheLineStopCounting) {
  const struct {
    const char* what;
    std::function<void(Jelly* resting, Jelly* partner)> remove;
  } cases[] = {
      {"merged",
       [](Jelly*, Jelly* partner) {
         // The partner is nudged into the resting animal of its kind.
         for (auto& bone : partner->bones9) bone->GetComponent<Body>()->AddImpulse({-0.01f, 0});
       }},
      {"hidden", [](Jelly* resting, Jelly*) { resting->object()->SetActive(false); }},
      {"destroyed", [](Jelly* resting, Jelly*) { DestroyNow(resting->object()); }},
  };
  for (const auto& c : cases) {
    StartFreshApp();
    DashedLine* line = controller()->dashedLine;
    float y = line->transform().position().y;
    SceneObject* ledge = Ledge(0.5f);
    Handle<Jelly> resting(PlaceFree(0, {-3.8f, y + 0.4f}));
    Handle<Jelly> partner(PlaceFree(0, {-1.f, y + 0.4f}));
    Advance(1.5f);  // both settle on the ledge, apart, inside the line
    ASSERT_GT(line->triggerStayCount, 0) << c.what;
    ASSERT_FALSE(resting->collided) << c.what;
    PassThrough();
    c.remove(resting.get(), partner.get());
    if (std::string(c.what) == "merged") {
      ASSERT_TRUE(AdvanceUntil([&] { return resting->collided; }, 2)) << c.what;
      Advance(1.f / 60);
      EXPECT_EQ(line->triggerStayCount, 0) << "the pair stops counting at the contact";
      Advance(0.4f);  // the pair is hidden and the result born on the ledge
    } else {
      DestroyNow(partner->object());
    }
    DestroyNow(ledge);  // whatever is left falls away
    Advance(3.f);
    EXPECT_EQ(line->triggerStayCount, 0) << c.what;
    EXPECT_FALSE(controller()->IsAnimalStayOnStartLine()) << c.what;
    // The next look after a drop finds the line clear.
    ASSERT_TRUE(WaitUntilHolding()) << c.what;
    DropAt(0);
    EXPECT_TRUE(AdvanceUntil([&] { return bool(controller()->lastAnimal); }, 1.2f)) << c.what;
    EXPECT_EQ(controller()->animalStayOnStartLine, 0) << c.what;
  }
}

TEST_F(DashedLineTest, TheLastAnimalToEnterIsRemembered) {
  StartApp();
  DashedLine* line = controller()->dashedLine;
  float y = line->transform().position().y;
  Jelly* first = PlaceFree(1, {-3, y + 0.6f});
  ASSERT_TRUE(AdvanceUntil([&] { return line->GetTriggeredJelly() == first; }, 1));
  Jelly* second = PlaceFree(3, {3, y + 0.8f});
  ASSERT_TRUE(AdvanceUntil([&] { return line->GetTriggeredJelly() == second; }, 1));
  Advance(2.f);  // both fall out of the area again
  EXPECT_EQ(line->GetTriggeredJelly(), second);
  DestroyNow(second->object());
  EXPECT_EQ(line->GetTriggeredJelly(), nullptr);  // a destroyed animal reads as empty
}

}  // namespace

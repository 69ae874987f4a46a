// The play area keeps the pointer it was pressed with, wherever the finger goes.
#include <gtest/gtest.h>

#include <algorithm>

#include "gameplay/game_controller.h"
#include "gameplay/jelly.h"
#include "platform/input.h"
#include "platform/physics.h"
#include "platform/sprites.h"
#include "platform/ui.h"
#include "support/game_fixture.h"

using namespace wz;

namespace {

class PlayAreaPointerTest : public test::GameFixture {
 protected:
  // A point over the left half of the HUD panel, at a world x (the canvas
  // and the world share their centre, 100 canvas units to a world unit).
  static Vec2 OverHud(float worldX) {
    Canvas canvasSpace;
    return canvasSpace.CanvasToScreen({worldX * 100, 790});
  }
};

TEST_F(PlayAreaPointerTest, ADragAcrossTheHudKeepsSteeringAndItsReleaseDrops) {
  StartApp();
  ASSERT_TRUE(WaitUntilHolding());
  GameController* gc = controller();
  Jelly* held = gc->lastAnimal.get();
  Graphic* hud = RaycastUI(OverHud(-2.f));
  ASSERT_NE(hud, nullptr);
  ASSERT_EQ(hud->object()->name, "HudPanel");

  PointerDownAt(-1.f);
  Advance(1.f / 60);
  PointerMoveTo(-1.f);
  Advance(1.f / 60);
  // Along the panel to x = -3.5, then held there: each move is one smoothing step.
  for (int i = 0; i <= 15; ++i) {
    engine().input().PointerMove(OverHud(-1.f - 0.25f * float(std::min(i, 10))));
    Advance(1.f / 60);
  }
  EXPECT_NEAR(held->transform().position().x, -3.5f, 0.02f);
  engine().input().PointerUp(OverHud(-3.5f));
  Advance(1.f / 60);
  EXPECT_FALSE(gc->lastAnimal);
  EXPECT_TRUE(held->bones9[8]->GetComponent<Body>()->simulated());
  EXPECT_NEAR(held->transform().position().x, -3.5f, 0.05f);
}

}  // namespace

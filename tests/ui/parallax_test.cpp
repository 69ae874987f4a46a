// Layers that follow a fraction of the camera's movement, after every update
// of the frame, and the game's backdrop built on them.
#include "ui/parallax.h"

#include <gtest/gtest.h>

#include "platform/sprites.h"
#include "support/expect_near.h"
#include "support/game_fixture.h"
#include "support/headless_engine.h"

using namespace wz;

namespace {

// Moves its object once, in its update, by `step`.
class MoveOnce : public ComponentBase<MoveOnce> {
 public:
  Vec3 step;
  void OnUpdate() override {
    transform().localPosition = transform().localPosition + step;
    step = {};
  }
};

TEST(Parallax, FollowsATenthOfTheCameraWithVerticalMovementSwitchable) {
  struct Case {
    const char* name;
    bool disableVertical;
    Vec3 want;
  } cases[] = {{"both axes", false, {1, 0.4f, 0}}, {"vertical off", true, {1, 0, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::HeadlessEngine host;
    // The layer comes first, so its update would run before the camera's move.
    SceneObject* layer = SceneObject::Create("Layer");
    layer->transform.localPosition = {2, -3, 0};
    auto* parallax = layer->AddComponent<Parallax>();
    parallax->disableVerticalParallax = c.disableVertical;
    SceneObject* camera = SceneObject::Create("Main Camera");
    camera->AddComponent<Camera>();
    auto* mover = camera->AddComponent<MoveOnce>();
    host.engine->Frame(1.f / 60);
    EXPECT_FLOAT_EQ(parallax->parallaxStrength, 0.1f);
    EXPECT_EQ(parallax->followingTarget.get(), camera);

    mover->step = {10, 4, 0};
    host.engine->Frame(1.f / 60);
    // In the very frame the camera moved.
    Vec3 moved = layer->transform.position() - Vec3{2, -3, 0};
    EXPECT_NEAR(moved.x, c.want.x, 1e-5f);
    EXPECT_NEAR(moved.y, c.want.y, 1e-5f);
    // Standing still, it stays.
    host.engine->Advance(0.5f);
    EXPECT_NEAR(layer->transform.position().x - 2, c.want.x, 1e-5f);
  }
}

TEST(Parallax, FollowsAChosenTargetInWorldSpace) {
  test::HeadlessEngine host;
  SceneObject* target = SceneObject::Create("Target");
  target->transform.localPosition = {5, 5, 0};
  SceneObject* parent = SceneObject::Create("Backdrop");
  parent->transform.localScale = {2, 2, 1};
  SceneObject* layer = parent->CreateChild("Layer");
  auto* parallax = layer->AddComponent<Parallax>();
  parallax->followingTarget = target;
  parallax->parallaxStrength = 0.5f;
  host.engine->Frame(1.f / 60);
  EXPECT_EQ(parallax->targetPrevPos, Vec3(5, 5, 0));
  target->transform.localPosition = {1, 9, 0};
  host.engine->Frame(1.f / 60);
  // Half of (-4, 4) in the world, under a parent that doubles everything.
  EXPECT_NEAR(layer->transform.position().x, -2, 1e-5f);
  EXPECT_NEAR(layer->transform.position().y, 2, 1e-5f);
}

class BackdropTest : public test::GameFixture {};

TEST_F(BackdropTest, TheHillsBehindTheFieldMoveALittleWithTheCamera) {
  StartApp({.render = true});
  Camera* cam = Camera::main();
  ASSERT_NE(cam, nullptr);
  wz::Scene* scene = SceneManager::ActiveScene();
  SceneObject* far = scene->Find("FarHills");
  SceneObject* near = scene->Find("NearHills");
  ASSERT_NE(far, nullptr);
  ASSERT_NE(near, nullptr);
  const Vec3 farAt = far->transform.position(), nearAt = near->transform.position();
  cam->transform().localPosition = cam->transform().localPosition + Vec3{10, 0, 0};
  Advance(1.f / 60);
  EXPECT_NEAR(far->transform.position().x - farAt.x, 3, 1e-4f);
  EXPECT_NEAR(near->transform.position().x - nearAt.x, 1, 1e-4f);
}

}  // namespace

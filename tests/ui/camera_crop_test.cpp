// Fitting the camera to a fixed aspect ratio: the crop itself, the component
// on a camera, the game's own portrait picture in a landscape window, and a
// window resized while the game runs.
#include "ui/camera_crop.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "gameplay/jelly.h"
#include "platform/desktop/desktop_host.h"
#include "platform/host.h"
#include "platform/input.h"
#include "platform/physics.h"
#include "platform/sdl/sdl_window.h"
#include "platform/ui.h"
#include "support/game_fixture.h"
#include "support/headless_engine.h"

using namespace wz;

namespace {

// The whole screen is exact: a window of the right shape gets no sliver of a bar.
void ExpectViewport(RectF got, RectF want, float tol = 1e-6f) {
  if (want.x == 0 && want.y == 0 && want.w == 1 && want.h == 1) tol = 0;
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
  EXPECT_NEAR(got.w, want.w, tol);
  EXPECT_NEAR(got.h, want.h, tol);
}

TEST(CameraCropMaths, PillarboxLetterboxOrTheWholeScreen) {
  struct Case {
    const char* name;
    Vec2 screen, target;
    RectF viewport;
  } cases[] = {
      {"16:9 on 1920 x 1080", {1920, 1080}, {16, 9}, {0, 0, 1, 1}},
      {"16:9 on 1080 x 1920",
       {1080, 1920},
       {16, 9},
       {0, (1 - 0.31640625f) / 2, 1, (1080.f / 1920) / (16.f / 9)}},
      {"within a millionth counts as equal", {16000001, 9000000}, {16, 9}, {0, 0, 1, 1}},
      {"a hundred thousandth off is cropped",
       {16000160, 9000000},
       {16, 9},
       {(1 - 16000000.f / 16000160) / 2, 0, 16000000.f / 16000160, 1}},
      {"a wider screen", {2560, 1080}, {16, 9}, {0.125f, 0, 0.75f, 1}},
      {"the game's portrait picture on 1280 x 720",
       {1280, 720},
       {1080, 1920},
       {(1 - 0.31640625f) / 2, 0, 0.31640625f, 1}},
      {"the game's picture on a phone of its own shape", {1080, 1920}, {1080, 1920}, {0, 0, 1, 1}},
      {"no screen yet", {0, 0}, {16, 9}, {0, 0, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectViewport(CameraCrop::CropFor(c.screen, c.target), c.viewport);
  }
  // The letterbox of the 1080 x 1920 case, as plain numbers.
  RectF tall = CameraCrop::CropFor({1080, 1920}, {16, 9});
  EXPECT_NEAR(tall.h, 0.316f, 5e-4f);
  EXPECT_NEAR(tall.y, 0.342f, 5e-4f);
}

TEST(CameraCrop, FitsTheCameraOnItsObjectWhenItStarts) {
  struct Case {
    int w, h;
    RectF viewport;
  } cases[] = {{1920, 1080, {0, 0, 1, 1}}, {1080, 1920, {0, 0.341796875f, 1, 0.31640625f}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.w);
    test::HeadlessEngine host(/*render=*/true, c.w, c.h);
    SceneObject* o = SceneObject::Create("Main Camera");
    Camera* cam = o->AddComponent<Camera>();
    CameraCrop* crop = o->AddComponent<CameraCrop>();
    EXPECT_EQ(crop->targetAspect, Vec2(16, 9));
    host.engine->Frame(1.f / 60);
    EXPECT_EQ(crop->_camera.get(), cam);
    ExpectViewport(cam->viewport, c.viewport);
  }
}

// The game's camera keeps the portrait picture whole in a landscape window.
class CroppedGameTest : public test::GameFixture {};

TEST_F(CroppedGameTest, TheFieldSitsInThePictureAndTapsInTheBarsDoNothing) {
  StartApp({.render = true, .width = 1280, .height = 720});
  ASSERT_TRUE(WaitUntilHolding());
  Camera* cam = Camera::main();
  ASSERT_NE(cam, nullptr);
  ExpectViewport(cam->viewport, {(1 - 405.f / 1280) / 2, 0, 405.f / 1280, 1});
  // The whole 10.8 x 19.2 world picture fills the viewport's height.
  EXPECT_NEAR(cam->PixelsPerUnit(), 720 / 19.2f, 1e-3f);
  EXPECT_NEAR(cam->WorldToScreen({0, 0, 0}).x, 640.5f, 1e-3f);

  GameController* gc = controller();
  Jelly* held = gc->lastAnimal.get();
  const float y = cam->WorldToScreen({0, 0, 0}).y;
  Input& input = engine().input();
  // Left and right bars: the held animal neither moves nor drops.
  for (float x : {60.f, 437.f, 843.f, 1220.f}) {
    SCOPED_TRACE(x);
    input.PointerDown({x, y});
    input.PointerMove({x, y});
    Advance(0.1f);
    input.PointerUp({x, y});
    Advance(0.1f);
    EXPECT_EQ(gc->lastAnimal.get(), held);
    EXPECT_TRUE(gc->canDropAnimal);
  }
  // In the picture the same gesture moves the animal and lets it go.
  const float x = cam->WorldToScreen({2, 0, 0}).x;
  input.PointerDown({x, y});
  for (int i = 0; i < 10; ++i) {
    input.PointerMove({x, y});
    Advance(1.f / 60);
  }
  EXPECT_NEAR(held->transform().position().x, 2, 0.05f);
  input.PointerUp({x, y});
  Advance(1.f / 60);
  EXPECT_FALSE(gc->lastAnimal);
}

TEST_F(CroppedGameTest, APortraitScreenOfTheGamesShapeHasNoBars) {
  StartApp({.render = true});
  ASSERT_NE(Camera::main(), nullptr);
  ExpectViewport(Camera::main()->viewport, {0, 0, 1, 1});
}

// A real window (SDL's offscreen "dummy" display) resized while the game
// runs: the crop follows before the next frame is drawn.
TEST(CameraCropWindow, FollowsTheWindowWhenItIsResized) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  test::TempDir dir;
  EngineConfig config;
  config.audio = false;
  config.dataDir = dir.path();
  config.restoreWindow = false;
  Engine engine(config, MakeHost(config));
  ASSERT_NE(engine.renderer(), nullptr);
  SceneManager::Register("Test", 0, [](Scene&) {});
  engine.StartScene("Test");
  SceneObject* o = SceneObject::Create("Main Camera");
  Camera* cam = o->AddComponent<Camera>();
  o->AddComponent<CameraCrop>()->targetAspect = {kReferenceWidth, kReferenceHeight};
  engine.Frame(1.f / 60);
  ExpectViewport(cam->viewport, {0, 0, 1, 1});

  SDL_Window* window = static_cast<desktop::DesktopHost&>(engine.host()).sdlWindow()->sdl();
  ASSERT_NE(window, nullptr);
  SDL_SetWindowSize(window, 1280, 720);
  engine.Frame(1.f / 60);
  EXPECT_EQ(engine.renderer()->width(), 1280);
  ExpectViewport(cam->viewport, {(1 - 0.31640625f) / 2, 0, 0.31640625f, 1});
  SDL_SetWindowSize(window, 600, 1400);
  engine.Frame(1.f / 60);
  const float h = (600.f / 1400) / (1080.f / 1920);
  ExpectViewport(cam->viewport, {0, (1 - h) / 2, 1, h});
}

}  // namespace

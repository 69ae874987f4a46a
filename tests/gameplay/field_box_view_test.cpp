// The backdrop and the box: painted once, and painted again whenever what it
// shows would come out different.
#include "gameplay/field_box_view.h"

#include "gameplay/background_layer.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/engine.h"
#include "support/headless_engine.h"
#include "ui/palette.h"

using namespace wz;

namespace {

bool Near(Color a, Color b) {
  return std::abs(a.r - b.r) < 0.02f && std::abs(a.g - b.g) < 0.02f && std::abs(a.b - b.b) < 0.02f;
}

class FieldBoxViewTest : public ::testing::Test {
 protected:
  test::HeadlessEngine host{/*render=*/true};
  Renderer& r = *host.engine->renderer();
  Camera* cam = SceneObject::Create("Camera")->AddComponent<Camera>();
  FieldBoxView* view = SceneObject::Create("Field")->AddComponent<FieldBoxView>();

  Color At(Vec3 world) {
    r.Clear(Color::Hex(0x000000));
    view->Draw(r, *cam);
    Vec2 p = cam->WorldToScreen(world);
    return r.ReadPixel(int(std::lround(p.x)), int(std::lround(p.y)));
  }
  // The middle of the left wall of the frame.
  Vec3 LeftWall() const { return {view->left - view->frame / 2, 0, 0}; }
};

TEST_F(FieldBoxViewTest, ShowsTheFrameAndTheInside) {
  EXPECT_TRUE(Near(At(LeftWall()), palette::Frame));
  EXPECT_TRUE(Near(At({0, 0, 0}), palette::FieldInside));
}

TEST_F(FieldBoxViewTest, IsPaintedAgainWhenTheCameraTheOutputOrTheBoxChange) {
  ASSERT_TRUE(Near(At(LeftWall()), palette::Frame));
  // Zoomed out: the wall is nearer the middle of the picture.
  cam->orthographicSize = 14;
  EXPECT_TRUE(Near(At(LeftWall()), palette::Frame));
  // Moved sideways, then down: the same world point is elsewhere on screen.
  cam->transform().localPosition = {0.3f, 0, -10};
  EXPECT_TRUE(Near(At(LeftWall()), palette::Frame));
  cam->transform().localPosition = {0.3f, -2, -10};
  EXPECT_TRUE(Near(At({0, -8.16f, 0}), palette::Frame));  // the bottom of the frame
  // A narrower picture (pillarboxed).
  cam->viewport = {0.1f, 0, 0.8f, 1};
  EXPECT_TRUE(Near(At(LeftWall()), palette::Frame));
  // A narrower box: its wall moves in, and where it stood is backdrop.
  const Vec3 wasWall = LeftWall();
  view->left = -3.5f;
  EXPECT_TRUE(Near(At(LeftWall()), palette::Frame));
  EXPECT_FALSE(Near(At(wasWall), palette::Frame));
}

// Layers behind the box are part of its picture, over the camera's
// background colour: they show where the box does not, follow their object,
// and draw nothing themselves.
TEST_F(FieldBoxViewTest, LayersBehindArePaintedIntoThePictureAndFollowTheirObject) {
  auto* hills = SceneObject::Create("Hills")->AddComponent<BackgroundLayer>();
  hills->hills = {{{-3.f, 8.5f}, 0.8f, palette::BackgroundHill}};
  view->PaintBehind(hills);
  const Vec3 hill{-3.f, 8.5f, 0}, beside{3.f, 8.5f, 0};  // above the box
  EXPECT_TRUE(Near(At(hill), palette::BackgroundHill));
  EXPECT_TRUE(Near(At(beside), cam->background));
  EXPECT_TRUE(Near(At(LeftWall()), palette::Frame));
  // Moved six units right (a parallax): painted again where it is now.
  hills->transform().localPosition = {6.f, 0, 0};
  EXPECT_TRUE(Near(At(beside), palette::BackgroundHill));
  EXPECT_TRUE(Near(At(hill), cam->background));
  // Switched off: only the sky.
  hills->object()->SetActive(false);
  EXPECT_TRUE(Near(At(beside), cam->background));
  // The layer itself draws nothing: the box's picture has it.
  hills->object()->SetActive(true);
  r.Clear(Color::Hex(0x000000));
  hills->Draw(r, *cam);
  Vec2 p = cam->WorldToScreen(beside);
  EXPECT_TRUE(Near(r.ReadPixel(int(p.x), int(p.y)), Color::Hex(0x000000)));
}

// A copy of a box with its hills inside paints its own copies of them.
TEST_F(FieldBoxViewTest, ACopiedBoxPaintsTheCopiesOfItsLayers) {
  auto* hills = view->object()->CreateChild("Hills")->AddComponent<BackgroundLayer>();
  hills->hills = {{{-3.f, 8.5f}, 0.8f, palette::BackgroundHill}};
  view->PaintBehind(hills);
  FieldBoxView* copy = Clone(*view, nullptr);
  view->object()->SetActive(false);
  const Vec3 hill{-3.f, 8.5f, 0}, beside{3.f, 8.5f, 0};
  auto at = [&](Vec3 world) {
    r.Clear(Color::Hex(0x000000));
    copy->Draw(r, *cam);
    Vec2 p = cam->WorldToScreen(world);
    return r.ReadPixel(int(std::lround(p.x)), int(std::lround(p.y)));
  };
  EXPECT_TRUE(Near(at(hill), palette::BackgroundHill));
  copy->object()->FindChild("Hills")->transform.localPosition = {6.f, 0, 0};
  EXPECT_TRUE(Near(at(beside), palette::BackgroundHill));
}

}  // namespace

// A camera drawing into part of the output: the world and the interface are
// laid out in the viewport, the rest is covered by bars, and pointers in the
// bars reach nothing.
#include <gtest/gtest.h>

#include "platform/fake_renderer.h"
#include "support/expect_near.h"
#include "platform/input.h"
#include "platform/sprites.h"
#include "platform/ui.h"

namespace wz {
namespace {

using testing_support::FakeRenderer;
using testing_support::HeadlessEngine;

using test::ExpectNear;
using test::ExpectRect;

TEST(CameraViewport, FractionsBecomeWholePixelsMeasuredFromTheBottom) {
  HeadlessEngine host;
  Camera* cam = SceneObject::Create("Camera")->AddComponent<Camera>();
  ExpectRect(cam->ViewportPixels({1280, 720}), {0, 0, 1280, 720});
  // Upper part of the output: y counts from the bottom, pixels from the top.
  cam->viewport = {0.25f, 0.5f, 0.5f, 0.5f};
  ExpectRect(cam->ViewportPixels({1000, 600}), {250, 0, 500, 300});
  // Edges that fall between pixels are rounded, so the sizes stay whole.
  cam->viewport = {0.341796875f, 0, 0.31640625f, 1};
  RectF r = cam->ViewportPixels({1281, 721});
  EXPECT_EQ(r.x, 438);
  EXPECT_EQ(r.x + r.w, 843);
  EXPECT_EQ(r.h, 721);
}

// A 1280 x 720 output showing the portrait picture in the middle: the
// viewport is x 437.5 .. 842.5 before rounding, 438 .. 843 after.
class PillarboxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cam = SceneObject::Create("Camera")->AddComponent<Camera>();
    cam->viewport = {(1 - 405.f / 1280) / 2, 0, 405.f / 1280, 1};
    cam->background = Color::Hex(0x00FF00);
    cam->bars = Color::Hex(0x0000FF);
    host.engine->Frame(1.f / 60);
  }
  HeadlessEngine host{/*render=*/true, 1280, 720};
  Camera* cam = nullptr;
  static constexpr RectF kArea{438, 0, 405, 720};
};

TEST_F(PillarboxTest, WorldAndCanvasFitTheViewport) {
  ExpectRect(DrawArea(), kArea);
  // 10.8 x 19.2 world units fill the 405 x 720 picture.
  EXPECT_NEAR(cam->PixelsPerUnit(), 720 / 19.2f, 1e-4f);
  ExpectNear(cam->WorldToScreen({0, 0, 0}), kArea.Center());
  ExpectNear(cam->WorldToScreen({-5.4f, 9.6f, 0}), {kArea.x, 0}, 0.3f);
  Vec3 back = cam->ScreenToWorld({kArea.x + kArea.w, kArea.h});
  EXPECT_NEAR(back.x, 5.4f, 0.01f);
  EXPECT_NEAR(back.y, -9.6f, 0.01f);

  SceneObject* canvasObj = SceneObject::Create("Canvas");
  Canvas* canvas = canvasObj->AddComponent<Canvas>();
  EXPECT_NEAR(CanvasScale(*host.engine->renderer()), 720 / 1920.f, 1e-5f);
  Vec2 size = Canvas::CanvasSize(*host.engine->renderer());
  EXPECT_NEAR(size.x, 1080, 0.1f);
  EXPECT_NEAR(size.y, 1920, 0.1f);
  ExpectNear(canvas->CanvasToScreen({0, 0}), kArea.Center());
  ExpectNear(canvas->ScreenToCanvas({kArea.x, 0}), {-540, 960}, 0.2f);
  // A stretched rectangle covers the viewport, not the window.
  SceneObject* full = canvasObj->CreateChild("Full");
  full->AddComponent<Rect>()->Stretch();
  ExpectRect(full->GetComponent<Rect>()->ScreenRect(), kArea, 0.01f);
  Rect* corner = canvasObj->CreateChild("Corner")->AddComponent<Rect>();
  corner->Anchor({0, 1}).Pivot({0, 1}).Size({200, 100});
  ExpectRect(corner->ScreenRect(), {kArea.x, 0, 200 * 720 / 1920.f, 100 * 720 / 1920.f}, 0.01f);
  Vec2 local = corner->ScreenToLocal({kArea.x + 75, 37.5f});
  ExpectNear(local, {200, -100}, 0.01f);
}

TEST_F(PillarboxTest, BarsCoverEverythingOutsideThePicture) {
  // A picture wider than the viewport strays into the bars and is covered there.
  SceneObject* canvasObj = SceneObject::Create("Canvas");
  canvasObj->AddComponent<Canvas>();
  SceneObject* wide = canvasObj->CreateChild("Wide");
  wide->AddComponent<Rect>()->Size({4000, 400});
  auto* img = wide->AddComponent<ImageView>();
  img->shape = ImageShape::Rect;
  img->color = Color::Hex(0xFF0000);
  ASSERT_TRUE(host.engine->SaveScreenshot(host.dir.path() + "/shot.png"));
  Renderer& r = *host.engine->renderer();
  auto rgb = [&](int x, int y) {
    Color c = r.ReadPixel(x, y);
    return (int(c.r * 255 + 0.5f) << 16) | (int(c.g * 255 + 0.5f) << 8) | int(c.b * 255 + 0.5f);
  };
  EXPECT_EQ(rgb(0, 100), 0x0000FF);
  EXPECT_EQ(rgb(437, 100), 0x0000FF);  // the last bar pixel on the left
  EXPECT_EQ(rgb(438, 100), 0x00FF00);  // the first picture pixel
  EXPECT_EQ(rgb(842, 100), 0x00FF00);
  EXPECT_EQ(rgb(843, 100), 0x0000FF);
  EXPECT_EQ(rgb(1279, 719), 0x0000FF);
  EXPECT_EQ(rgb(640, 360), 0xFF0000);  // the wide picture inside the viewport
  EXPECT_EQ(rgb(300, 360), 0x0000FF);  // and covered in the bar
  EXPECT_EQ(rgb(1000, 360), 0x0000FF);
}

TEST_F(PillarboxTest, TapsInTheBarsReachNothing) {
  SceneObject* canvasObj = SceneObject::Create("Canvas");
  canvasObj->AddComponent<Canvas>();
  // A button far wider than the picture: only its part in the picture takes taps.
  SceneObject* o = canvasObj->CreateChild("Wide button");
  o->AddComponent<Rect>()->Size({4000, 400});
  o->AddComponent<ImageView>();
  int clicks = 0;
  o->AddComponent<Button>()->AddListener([&] { ++clicks; });
  auto tap = [&](Vec2 at) {
    host.engine->input().PointerDown(at);
    host.engine->Frame(1.f / 60);
    host.engine->input().PointerUp(at);
    host.engine->Frame(1.f / 60);
  };
  for (Vec2 inBar : {Vec2{100, 360}, Vec2{437, 360}, Vec2{843, 360}, Vec2{1200, 360}}) {
    SCOPED_TRACE(inBar.x);
    EXPECT_EQ(RaycastUI(inBar), nullptr);
    tap(inBar);
    EXPECT_EQ(clicks, 0);
  }
  tap({438, 360});
  EXPECT_EQ(clicks, 1);
  tap({842, 360});
  EXPECT_EQ(clicks, 2);
  // A press in the picture released in a bar is no click either.
  host.engine->input().PointerDown({640, 360});
  host.engine->Frame(1.f / 60);
  host.engine->input().PointerUp({1000, 360});
  host.engine->Frame(1.f / 60);
  EXPECT_EQ(clicks, 2);
}

TEST(CameraViewport, AnOffCentreViewportMovesWorldAndCanvasWithIt) {
  HeadlessEngine host(/*render=*/true, 1200, 800);
  Camera* cam = SceneObject::Create("Camera")->AddComponent<Camera>();
  cam->viewport = {0, 0.5f, 0.5f, 0.5f};  // the upper-left quarter: 600 x 400 pixels
  ExpectRect(DrawArea(), {0, 0, 600, 400});
  ExpectNear(cam->WorldToScreen({0, 0, 0}), {300, 200});
  EXPECT_NEAR(cam->PixelsPerUnit(), 400 / 19.2f, 1e-4f);
  SceneObject* canvasObj = SceneObject::Create("Canvas");
  Canvas* canvas = canvasObj->AddComponent<Canvas>();
  ExpectNear(canvas->CanvasToScreen({0, 0}), {300, 200});
  ExpectNear(canvas->ScreenToCanvas({300 + 40, 200 - 20}), {40 / (400 / 1920.f), 20 / (400 / 1920.f)}, 0.01f);
  SceneObject* full = canvasObj->CreateChild("Full");
  full->AddComponent<Rect>()->Stretch();
  full->AddComponent<ImageView>();
  ExpectRect(full->GetComponent<Rect>()->ScreenRect(), {0, 0, 600, 400}, 0.01f);
  EXPECT_NE(RaycastUI({300, 200}), nullptr);
  EXPECT_EQ(RaycastUI({300, 600}), nullptr);
  EXPECT_EQ(RaycastUI({900, 200}), nullptr);
}

TEST(CameraViewport, WithoutACameraTheInterfaceFillsTheOutput) {
  HeadlessEngine host(/*render=*/true, 1200, 800);
  ExpectRect(DrawArea(), {0, 0, 1200, 800});
  FakeRenderer wide(1200, 800);
  EXPECT_NEAR(Canvas::CanvasSize(wide).x, 2880, 0.01f);
}

}  // namespace
}  // namespace wz

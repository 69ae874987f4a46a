// Clipping masks: what they clip when drawing and when hitting, nested
// masks, switching one off, and the real renderer's clip.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/fake_renderer.h"
#include "platform/ui.h"
#include "support/expect_near.h"
#include "platform/ui_scene.h"

namespace wz {
namespace {

using namespace testing_support;
using test::ExpectRect;

ImageView* Box(SceneObject* parent, Vec2 pos, Vec2 size, unsigned rgb) {
  SceneObject* o = MakeRect(parent, [&](Rect& r) { r.Pos(pos).Size(size); });
  auto* img = o->AddComponent<ImageView>();
  img->shape = ImageShape::Rect;
  img->color = Color::Hex(rgb);
  return img;
}

// The colour's blue byte tells the boxes apart.
int Id(const FakeRenderer::Call& c) { return int(std::lround(c.color.b * 255)); }

TEST(ClipMaskTest, ClipsWhatIsUnderItNestedMasksIntersectAndOutsideIsNotDrawn) {
  HeadlessEngine host;
  FakeRenderer r;  // 540 x 960: half size on screen
  SceneObject* canvas = MakeCanvas();
  ImageView* view = Box(canvas, {0, 0}, {400, 400}, 0x000001);  // screen 170..370 x 380..580
  view->object()->AddComponent<ClipMask>();
  Box(view->object(), {0, 150}, {300, 300}, 0x000002);  // partly out at the top
  ImageView* inner = Box(view->object(), {100, -100}, {200, 500}, 0x000003);  // longer than the outer
  inner->object()->AddComponent<ClipMask>();
  Box(inner->object(), {0, 0}, {300, 100}, 0x000004);   // out of the inner mask at the sides
  Box(view->object(), {0, 900}, {100, 100}, 0x000005);  // wholly outside: not drawn
  Box(canvas, {0, 0}, {900, 100}, 0x000006);            // beside the mask: whole
  DrawInterface(r);

  std::vector<int> drawn;
  for (auto& c : r.Only("rect")) drawn.push_back(Id(c));
  EXPECT_EQ(drawn, (std::vector<int>{1, 2, 3, 4, 6}));
  auto rects = r.Only("rect");
  EXPECT_FALSE(rects[0].clip);  // the mask's own graphic is not clipped
  ASSERT_TRUE(rects[1].clip);
  ExpectRect(*rects[1].clip, {170, 380, 200, 200});
  ASSERT_TRUE(rects[2].clip);
  ExpectRect(*rects[2].clip, {170, 380, 200, 200});
  // The inner mask spans 270..370 x 405..655 on screen; the outer one cuts it at 580.
  ASSERT_TRUE(rects[3].clip);
  ExpectRect(*rects[3].clip, {270, 405, 100, 175});
  EXPECT_FALSE(rects[4].clip);
  EXPECT_FALSE(r.clip);  // the clip is lifted after the interface

  // Switched off, the nearest mask above the inner box clips nothing; the outer one still does.
  ClipMask* above = ClipMask::Above(*inner->object()->child(0));
  ASSERT_EQ(above, inner->object()->GetComponent<ClipMask>());
  EXPECT_EQ(ClipMask::Above(*inner->object()), view->object()->GetComponent<ClipMask>());
  EXPECT_EQ(ClipMask::Above(*view->object()), nullptr);
  above->SetEnabled(false);
  r.calls.clear();
  DrawInterface(r);
  rects = r.Only("rect");
  ASSERT_EQ(rects.size(), 5u);
  ExpectRect(*rects[3].clip, {170, 380, 200, 200});
}

TEST(ClipMaskTest, WhatAMaskHidesCannotBeTapped) {
  HeadlessEngine host;
  SceneObject* canvas = MakeCanvas();
  ImageView* view = Box(canvas, {0, 0}, {400, 400}, 0x000001);
  view->object()->AddComponent<ClipMask>();
  ImageView* row = Box(view->object(), {0, 200}, {400, 200}, 0x000002);  // top half sticks out
  int clicks = 0;
  row->object()->AddComponent<Button>()->AddListener([&] { ++clicks; });
  Finger f(*host.engine);
  f.Down({0, 250});  // outside the mask: the list's graphic is not there either
  f.Up({0, 250});
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(RaycastUI(testing_support::ScreenOf({0, 250})), nullptr);
  f.Down({0, 150});
  f.Up({0, 150});
  EXPECT_EQ(clicks, 1);
  view->object()->GetComponent<ClipMask>()->SetEnabled(false);
  f.Down({0, 250});
  f.Up({0, 250});
  EXPECT_EQ(clicks, 2);
}

bool Near(Color a, Color b, float tol = 6.f / 255) {
  return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}

TEST(ClipMaskTest, TheRealRendererClipsToTheMask) {
  HeadlessEngine host(true, 540, 960, WOBBLE_ASSETS_DIR);
  Renderer* r = host.engine->renderer();
  ASSERT_NE(r, nullptr);
  Camera* cam = SceneObject::Create("Camera")->AddComponent<Camera>();
  const Color background = Color::Hex(0xFFF3E0), red = Color::Hex(0xE53935), blue = Color::Hex(0x1E88E5);
  cam->background = background;
  SceneObject* canvas = MakeCanvas();
  // A clear mask over screen 170..370 x 380..580, an inner one at its right half.
  SceneObject* view = MakeRect(canvas, [](Rect& x) { x.Size({400, 400}); });
  view->AddComponent<ClipMask>();
  Box(view, {0, 0}, {1000, 120}, 0xE53935);  // a red bar much wider than the mask
  SceneObject* inner = MakeRect(view, [](Rect& x) { x.Pos({100, 0}).Size({200, 800}); });
  inner->AddComponent<ClipMask>();
  Box(inner, {0, -120}, {1000, 120}, 0x1E88E5);  // a blue bar, clipped by both
  Box(inner, {0, -300}, {1000, 120}, 0x1E88E5);  // inside the inner mask, below the outer one
  ASSERT_TRUE(host.engine->SaveScreenshot(host.dir.path() + "/clip.png"));
  EXPECT_TRUE(Near(r->ReadPixel(200, 480), red));
  EXPECT_TRUE(Near(r->ReadPixel(360, 480), red));
  EXPECT_TRUE(Near(r->ReadPixel(150, 480), background));
  EXPECT_TRUE(Near(r->ReadPixel(400, 480), background));
  EXPECT_TRUE(Near(r->ReadPixel(300, 540), blue));
  EXPECT_TRUE(Near(r->ReadPixel(240, 540), background));  // left of the inner mask
  EXPECT_TRUE(Near(r->ReadPixel(400, 540), background));
  EXPECT_TRUE(Near(r->ReadPixel(300, 630), background));  // canvas y -300: the outer mask ends at -200
}

}  // namespace
}  // namespace wz

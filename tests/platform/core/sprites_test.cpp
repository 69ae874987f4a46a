// World drawing: the camera's mapping, sprite textures and views, the
// skinned animal mesh and particle emitters.
#include "platform/sprites.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include "platform/fake_renderer.h"
#include "support/expect_near.h"
#include "platform/engine.h"

namespace wz {
namespace {

using testing_support::FakeRenderer;
using testing_support::HeadlessEngine;

using test::ExpectNear;

// ------------------------------------------------------------------ Camera

struct CameraCase {
  int w, h;
  float ppu;  // fit of 10.8 x 19.2 world units
};

void PrintTo(const CameraCase& c, std::ostream* os) { *os << c.w << " by " << c.h << " pixels"; }

class CameraMapping : public ::testing::TestWithParam<CameraCase> {};

TEST_P(CameraMapping, RoundTripsAndKeepsTheReferenceAreaVisible) {
  const CameraCase c = GetParam();
  HeadlessEngine host(/*render=*/true, c.w, c.h);
  ASSERT_NE(host.engine->renderer(), nullptr);
  SceneObject* o = SceneObject::Create("Camera");
  o->transform.localPosition = {1, 2, -10};
  Camera* cam = o->AddComponent<Camera>();
  EXPECT_NEAR(cam->PixelsPerUnit(), c.ppu, 1e-3f);
  // The camera's position is the screen centre, world y goes up the screen.
  ExpectNear(cam->WorldToScreen({1, 2, 0}), {c.w / 2.f, c.h / 2.f});
  ExpectNear(cam->WorldToScreen({2, 3, 0}), {c.w / 2.f + c.ppu, c.h / 2.f - c.ppu});
  for (Vec2 p : {Vec2{0, 0}, Vec2{-5.4f, 9.6f}, Vec2{6.4f, -7.6f}, Vec2{0.25f, 11.5f}}) {
    Vec3 back = cam->ScreenToWorld(cam->WorldToScreen(p));
    ExpectNear(back.xy(), p);
    EXPECT_EQ(back.z, 0);
  }
  // The corners of the reference area are on screen.
  Vec2 tl = cam->WorldToScreen({1 - 5.4f, 2 + 9.6f, 0});
  Vec2 br = cam->WorldToScreen({1 + 5.4f, 2 - 9.6f, 0});
  EXPECT_GE(tl.x, -1e-3f);
  EXPECT_GE(tl.y, -1e-3f);
  EXPECT_LE(br.x, c.w + 1e-3f);
  EXPECT_LE(br.y, c.h + 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Outputs, CameraMapping,
                         ::testing::Values(CameraCase{540, 960, 50.f},
                                           CameraCase{1200, 800, 800.f / 19.2f}),
                         [](const auto& info) {
                           return std::to_string(info.param.w) + "_by_" + std::to_string(info.param.h);
                         });

TEST(CameraMain, IsTheLastEnabledActiveCamera) {
  HeadlessEngine host;
  EXPECT_EQ(Camera::main(), nullptr);
  Camera* a = SceneObject::Create("A")->AddComponent<Camera>();
  Camera* b = SceneObject::Create("B")->AddComponent<Camera>();
  EXPECT_EQ(Camera::main(), b);
  b->object()->SetActive(false);
  EXPECT_EQ(Camera::main(), a);
  b->object()->SetActive(true);
  EXPECT_EQ(Camera::main(), b);
  DestroyNow(b->object());
  EXPECT_EQ(Camera::main(), a);
  a->SetEnabled(false);
  EXPECT_EQ(Camera::main(), nullptr);
}

// ------------------------------------------------------------------ Sprite

TEST(SpriteTexture, SizesAreBucketedAndPathsComeFromTheAssetsFolder) {
  HeadlessEngine host(false, 540, 960, "/game/assets");
  FakeRenderer r;
  SpritePtr s = LoadSprite("animals/frog.svg", 256, 256, 128);
  EXPECT_EQ(s->worldSize(), Vec2(2, 2));
  struct Case {
    int w, h, bw, bh;
  };
  for (Case c : {Case{1, 1, 32, 32}, Case{32, 33, 32, 64}, Case{100, 64, 128, 64},
                 Case{1000, 1025, 1024, 1024}, Case{5000, 0, 1024, 32}}) {
    r.calls.clear();
    TexturePtr t = s->TextureFor(r, c.w, c.h);
    ASSERT_EQ(r.calls.size(), 1u);
    EXPECT_EQ(r.calls[0].what, "/game/assets/animals/frog.svg");
    EXPECT_EQ(t->width(), c.bw) << c.w;
    EXPECT_EQ(t->height(), c.bh) << c.h;
  }
}

TEST(SpriteViewDraw, CentredScaledTurnedAndTinted) {
  HeadlessEngine host;
  FakeRenderer r;
  Camera* cam = SceneObject::Create("Camera")->AddComponent<Camera>();
  SceneObject* parent = SceneObject::Create("Parent");
  parent->transform.localScale = {2, 2, 1};
  parent->transform.localRotation = 30;
  SceneObject* o = parent->CreateChild("Animal");
  o->transform.localRotation = 15;
  SpriteView* v = o->AddComponent<SpriteView>();
  v->sprite = LoadSprite("a.svg", 200, 100);  // 2 x 1 world units
  v->color = Color::Hex(0x336699, 0.5f);
  parent->transform.localPosition = {1, -2, 0};

  v->Draw(r, *cam);
  auto tex = r.Only("texture");
  ASSERT_EQ(tex.size(), 1u);
  // 2 x 1 units, scale 2, 50 px per unit: 200 x 100 px around (320, 580).
  EXPECT_NEAR(tex[0].rect.w, 200, 1e-3f);
  EXPECT_NEAR(tex[0].rect.h, 100, 1e-3f);
  ExpectNear(tex[0].rect.Center(), {270 + 50, 480 + 100});
  EXPECT_NEAR(tex[0].angle, 45, 1e-4f);
  EXPECT_EQ(tex[0].color, v->color);
  EXPECT_EQ(r.Only("image")[0].rect.w, 224);  // rasterised in a 32 px step

  // An explicit size wins over the sprite's own.
  r.calls.clear();
  v->size = {0.5f, 0.5f};
  v->Draw(r, *cam);
  EXPECT_NEAR(r.Only("texture")[0].rect.w, 50, 1e-3f);
}

// ---------------------------------------------------------- SkinnedSprite

constexpr float kRing = 1.5f;
constexpr float kSide = 4;  // the 9 x 9 grid then has a vertex on every axis bone

// An animal: a root, eight ring bones counter-clockwise from the top, a centre.
SceneObject* BuildAnimal(SceneObject* root) {
  auto* skin = root->AddComponent<SkinnedSprite>();
  for (int k = 0; k < 8; ++k) {
    SceneObject* b = root->CreateChild("Bone" + std::to_string(k));
    Vec2 p = Rotate({0, kRing}, 45.f * k);
    b->transform.localPosition = {p.x, p.y, 0};
    skin->bones.emplace_back(b);
  }
  skin->bones.emplace_back(root->CreateChild("Centre"));
  skin->Bind({kSide, kSide});
  return root;
}

struct Mesh {
  std::vector<Vec2> pos, uv;
  std::vector<int> idx;
};

Mesh MeshOf(const SkinnedSprite& s) {
  Mesh m;
  s.BuildWorldMesh(m.pos, m.uv, m.idx);
  return m;
}

class SkinnedSpriteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = SceneObject::Create("Animal");
    root->transform.localPosition = {2, 3, 0};
    BuildAnimal(root);
    skin = root->GetComponent<SkinnedSprite>();
    bind = MeshOf(*skin);
  }
  SceneObject* bone(int i) const { return skin->bones[size_t(i)].get(); }
  // Nearest bind vertex to a root-local point.
  size_t VertexAt(Vec2 local) const {
    size_t best = 0;
    for (size_t i = 0; i < bind.pos.size(); ++i)
      if ((bind.pos[i] - Vec2{2, 3} - local).Length() < (bind.pos[best] - Vec2{2, 3} - local).Length())
        best = i;
    return best;
  }
  HeadlessEngine host;
  SceneObject* root = nullptr;
  SkinnedSprite* skin = nullptr;
  Mesh bind;
};

TEST_F(SkinnedSpriteTest, BindMeshIsAGridOverThePicture) {
  ASSERT_TRUE(skin->bound());
  ASSERT_EQ(bind.pos.size(), 81u);
  EXPECT_EQ(bind.idx.size(), 8u * 8u * 6u);
  // Top-left of the picture is uv 0,0; the bottom-right corner is 1,1.
  ExpectNear(bind.pos[0], {2 - kSide / 2, 3 + kSide / 2});
  ExpectNear(bind.uv[0], {0, 0});
  ExpectNear(bind.pos[80], {2 + kSide / 2, 3 - kSide / 2});
  ExpectNear(bind.uv[80], {1, 1});
  ExpectNear(bind.pos[40], {2, 3}, 0.01f * kSide);  // inner vertices sit a hair off the grid
  // Wherever a vertex sits, its uv is the same point of the picture.
  for (size_t i = 0; i < bind.pos.size(); ++i)
    ExpectNear(bind.pos[i], {2 + (bind.uv[i].x - 0.5f) * kSide, 3 + (0.5f - bind.uv[i].y) * kSide});
}

TEST_F(SkinnedSpriteTest, TurningTheBonesTurnsTheMesh) {
  Vec2 c = bone(8)->transform.position().xy();
  for (int i = 0; i < 9; ++i) {
    Vec2 p = bone(i)->transform.position().xy();
    bone(i)->transform.SetPosition(c + Rotate(p - c, 90));
  }
  Mesh m = MeshOf(*skin);
  ASSERT_EQ(m.pos.size(), bind.pos.size());
  for (size_t i = 0; i < m.pos.size(); ++i) ExpectNear(m.pos[i], c + Rotate(bind.pos[i] - c, 90));
  EXPECT_EQ(m.uv, bind.uv);
}

TEST_F(SkinnedSpriteTest, MovingTheBonesMovesTheMesh) {
  for (int i = 0; i < 9; ++i) {
    Vec3 p = bone(i)->transform.position();
    bone(i)->transform.SetPosition(p + Vec3{-3, 0.5f, 0});
  }
  Mesh m = MeshOf(*skin);
  for (size_t i = 0; i < m.pos.size(); ++i) ExpectNear(m.pos[i], bind.pos[i] + Vec2{-3, 0.5f});
}

TEST_F(SkinnedSpriteTest, SquashedRingCarriesTheNearbyPicture) {
  // Press the top bone down and pull the bottom one up: a landing squash.
  Vec3 top = bone(0)->transform.position(), bottom = bone(4)->transform.position();
  bone(0)->transform.SetPosition(top + Vec3{0, -0.6f, 0});
  bone(4)->transform.SetPosition(bottom + Vec3{0, 0.4f, 0});
  Mesh m = MeshOf(*skin);
  size_t atTop = VertexAt({0, kRing}), atBottom = VertexAt({0, -kRing});
  ExpectNear(m.pos[atTop], bind.pos[atTop] + Vec2{0, -0.6f}, 0.02f);
  ExpectNear(m.pos[atBottom], bind.pos[atBottom] + Vec2{0, 0.4f}, 0.02f);
  // Halfway to the top bone the picture moves about half as far.
  size_t half = VertexAt({0, kRing / 2});
  EXPECT_LT(m.pos[half].y, bind.pos[half].y - 0.1f);
  EXPECT_GT(m.pos[half].y, bind.pos[half].y - 0.5f);
  // The side bones did not move, nor does the picture there.
  size_t side = VertexAt({kRing, 0});
  ExpectNear(m.pos[side], bind.pos[side], 0.05f);
}

TEST_F(SkinnedSpriteTest, ScaledRootScalesThePicture) {
  // Held or growing: the bones are children of a scaled, turned root.
  root->transform.localScale = {0.5f, 0.5f, 1};
  root->transform.localRotation = 30;
  Mesh m = MeshOf(*skin);
  for (size_t i = 0; i < m.pos.size(); ++i)
    ExpectNear(m.pos[i], Vec2{2, 3} + Rotate((bind.pos[i] - Vec2{2, 3}) * 0.5f, 30));
}

TEST_F(SkinnedSpriteTest, MissingBoneDrawsNothing) {
  DestroyNow(bone(3));
  EXPECT_TRUE(MeshOf(*skin).pos.empty());
}

TEST(SkinnedSpriteClone, CopyFollowsItsOwnBones) {
  HeadlessEngine host;
  auto tmpl = SceneObject::CreateTemplate("Animal");
  BuildAnimal(tmpl.get());
  SceneObject* copy = Clone(*tmpl, nullptr);
  auto* skin = copy->GetComponent<SkinnedSprite>();
  ASSERT_EQ(skin->bones.size(), 9u);
  for (size_t i = 0; i < 9; ++i) EXPECT_EQ(skin->bones[i].get(), copy->child(i));
  EXPECT_TRUE(skin->bound());
  copy->transform.localPosition = {5, 0, 0};
  Mesh m = MeshOf(*skin);
  Mesh t = MeshOf(*tmpl->GetComponent<SkinnedSprite>());
  ASSERT_EQ(m.pos.size(), t.pos.size());
  for (size_t i = 0; i < m.pos.size(); ++i) ExpectNear(m.pos[i], t.pos[i] + Vec2{5, 0});
}

TEST_F(SkinnedSpriteTest, SpriteViewDrawsTheDeformedMesh) {
  FakeRenderer r;
  Camera* cam = SceneObject::Create("Camera")->AddComponent<Camera>();
  auto* view = root->AddComponent<SpriteView>();
  view->sprite = LoadSprite("frog.svg", 256, 256);
  view->color = Color::Hex(0xFF8040, 0.8f);
  bone(0)->transform.SetPosition(bone(0)->transform.position() + Vec3{0, 0.5f, 0});
  view->Draw(r, *cam);
  ASSERT_TRUE(r.Only("texture").empty());
  auto geo = r.Only("geometry");
  ASSERT_EQ(geo.size(), 1u);
  EXPECT_EQ(geo[0].what, "frog.svg");
  EXPECT_EQ(geo[0].size, 8 * 8 * 6);
  Mesh m = MeshOf(*skin);
  ASSERT_EQ(geo[0].vertices.size(), m.pos.size());
  for (size_t i = 0; i < m.pos.size(); ++i) {
    ExpectNear(geo[0].vertices[i].pos, cam->WorldToScreen(m.pos[i]));
    ExpectNear(geo[0].vertices[i].uv, m.uv[i]);
    EXPECT_EQ(geo[0].vertices[i].color, view->color);
  }
}

// A skinned animal drawn by the software renderer: once it holds still it is
// shown as a picture of its own, pixel for pixel what the mesh draws.
class KeptMeshTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cam = SceneObject::Create("Camera")->AddComponent<Camera>();
    root = SceneObject::Create("Animal");
    root->transform.localPosition = {0.37f, -1.21f, 0};
    BuildAnimal(root);
    view = root->AddComponent<SpriteView>();
    view->sprite = LoadSprite("animals/frog.svg", 256, 256, 256.f / kSide);
    view->color = Color::Hex(0xFFE0D0, 0.9f);
  }
  // One frame of the animal over a patterned background; the whole picture.
  std::vector<Color> Frame() {
    Renderer& r = *host.engine->renderer();
    r.Clear(Color::Hex(0x203040));
    r.FillCircle({270, 380}, 90, Color::Hex(0xC0FFC0, 0.7f));
    view->Draw(r, *cam);
    std::vector<Color> px;
    for (int y = 300; y < 660; y += 2)
      for (int x = 150; x < 400; x += 2) px.push_back(r.ReadPixel(x, y));
    return px;
  }
  static int Differ(const std::vector<Color>& a, const std::vector<Color>& b) {
    int n = 0;
    for (size_t i = 0; i < a.size(); ++i)
      if (std::abs(a[i].r - b[i].r) > 1.5f / 255 || std::abs(a[i].g - b[i].g) > 1.5f / 255 ||
          std::abs(a[i].b - b[i].b) > 1.5f / 255)
        ++n;
    return n;
  }
  HeadlessEngine host{/*render=*/true, 540, 960, WOBBLE_ASSETS_DIR};
  Camera* cam = nullptr;
  SceneObject* root = nullptr;
  SpriteView* view = nullptr;
};

TEST_F(KeptMeshTest, AStillMeshIsShownAsItsOwnPictureThatLooksTheSame) {
  ASSERT_TRUE(host.engine->renderer()->meshesAreCostly());
  std::vector<Color> direct = Frame();
  EXPECT_FALSE(view->drewKeptPicture());
  Frame();
  std::vector<Color> kept = Frame();
  ASSERT_TRUE(view->drewKeptPicture());
  // The same but for a rare pixel on a triangle's edge: the picture's
  // vertices are the mesh's moved by whole pixels, rounding and all.
  EXPECT_LE(Differ(direct, kept), 4);
  EXPECT_LE(Differ(direct, Frame()), 4);
  EXPECT_TRUE(view->drewKeptPicture());
}

TEST_F(KeptMeshTest, AMovedOrRetintedMeshIsDrawnAsAMeshAgain) {
  Frame();
  Frame();
  std::vector<Color> before = Frame();
  ASSERT_TRUE(view->drewKeptPicture());
  // A bone moved by two pixels: the picture would be out of place.
  SceneObject* bone = root->GetComponent<SkinnedSprite>()->bones[2].get();
  bone->transform.SetPosition(bone->transform.position() + Vec3{2.f / cam->PixelsPerUnit(), 0, 0});
  std::vector<Color> moved = Frame();
  EXPECT_FALSE(view->drewKeptPicture());
  EXPECT_GT(Differ(before, moved), 0);
  Frame();
  Frame();
  EXPECT_TRUE(view->drewKeptPicture());
  // A new tint shows at once (a still mesh is painted again straight away).
  view->color = Color::Hex(0xFF0000);
  std::vector<Color> red = Frame();
  EXPECT_GT(Differ(moved, red), 100);
}

// -------------------------------------------------------- ParticleEmitter

TEST(Particles, BurstThenRateForTheDurationThenAllDie) {
  HeadlessEngine host;
  auto* e = SceneObject::Create("Fx")->AddComponent<ParticleEmitter>();
  e->settings.burst = 10;
  e->settings.rate = 30;
  e->settings.duration = 0.5f;
  e->settings.lifetimeMin = e->settings.lifetimeMax = 2;
  host.engine->Advance(1.f / 60);  // OnStart plays
  EXPECT_TRUE(e->emitting());
  EXPECT_NEAR(double(e->aliveCount()), 10.0, 1.0);
  host.engine->Advance(1);
  EXPECT_FALSE(e->emitting());
  EXPECT_NEAR(double(e->aliveCount()), 10.0 + 30 * 0.5, 1.0);
  host.engine->Advance(2);
  EXPECT_EQ(e->aliveCount(), 0u);
}

TEST(Particles, StopEndsEmissionAndGameTimeDrivesThem) {
  HeadlessEngine host;
  auto* e = SceneObject::Create("Fx")->AddComponent<ParticleEmitter>();
  e->playOnStart = false;
  e->settings.burst = 0;
  e->settings.rate = 60;
  e->settings.duration = 10;
  host.engine->Advance(0.5f);
  EXPECT_EQ(e->aliveCount(), 0u);
  e->Play();
  host.engine->Advance(0.25f);
  size_t n = e->aliveCount();
  EXPECT_NEAR(double(n), 15.0, 1.0);
  Time::SetTimeScale(0);
  host.engine->Advance(0.5f);
  EXPECT_EQ(e->aliveCount(), n);
  Time::SetTimeScale(1);
  e->Stop();
  host.engine->Advance(0.1f);
  EXPECT_EQ(e->aliveCount(), n);  // none is old enough to die yet
  host.engine->Advance(1.5f);
  EXPECT_EQ(e->aliveCount(), 0u);
}

TEST(Particles, DotsFallShrinkAndFadeStarsAreMeshes) {
  HeadlessEngine host;
  FakeRenderer r;
  Camera* cam = SceneObject::Create("Camera")->AddComponent<Camera>();
  auto* e = SceneObject::Create("Fx")->AddComponent<ParticleEmitter>();
  e->settings.burst = 5;
  e->settings.speedMin = e->settings.speedMax = 0;
  e->settings.sizeMin = e->settings.sizeMax = 0.4f;
  e->settings.lifetimeMin = e->settings.lifetimeMax = 1;
  e->settings.colors = {Color::Hex(0xFFD54F)};
  host.engine->Advance(1.f / 60);
  e->Draw(r, *cam);
  auto first = r.Only("circle");
  ASSERT_FALSE(first.empty());
  host.engine->Advance(0.5f);
  r.calls.clear();
  e->Draw(r, *cam);
  auto later = r.Only("circle");
  ASSERT_EQ(later.size(), first.size());
  EXPECT_GT(later.back().rect.Center().y, first.back().rect.Center().y + 5);  // down the screen
  EXPECT_LT(later.back().radius, first.back().radius);
  EXPECT_LT(later.back().color.a, first.back().color.a);
  EXPECT_EQ(later.back().color.r, Color::Hex(0xFFD54F).r);

  e->settings.stars = true;
  r.calls.clear();
  e->Draw(r, *cam);
  EXPECT_TRUE(r.Only("circle").empty());
  auto geo = r.Only("geometry");
  ASSERT_EQ(geo.size(), 1u);
  EXPECT_EQ(geo[0].what, "");
  EXPECT_EQ(geo[0].vertices.size(), 5u * 11u);
}

}  // namespace
}  // namespace wz

// The software renderer's own triangle rasteriser: exact coverage along
// shared edges, textures mapped texel for texel, tints, clipping, replacing.
#include "platform/sdl/triangle_raster.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "support/case_name.h"

namespace wz {
namespace {

constexpr uint32_t kBackground = 0xFF000000;  // opaque black, ARGB8888

struct Picture {
  int w, h;
  std::vector<uint32_t> px;
  Picture(int width, int height, uint32_t fill = kBackground) : w(width), h(height), px(size_t(w * h), fill) {}
  RasterTarget Target(SDL_Rect clip) {
    RasterTarget t;
    t.pixels = px.data();
    t.pitch = w;
    t.width = w;
    t.height = h;
    t.clip = clip;
    return t;
  }
  RasterTarget Target() { return Target({0, 0, w, h}); }
  uint32_t At(int x, int y) const { return px[size_t(y * w + x)]; }
};

SDL_Vertex V(float x, float y, SDL_Color c = {255, 255, 255, 255}, float u = 0, float v = 0) {
  return {{x, y}, c, {u, v}};
}

struct Mesh {
  std::string name;
  std::vector<SDL_Vertex> vertices;
  std::vector<int> indices;
  std::vector<SDL_FPoint> outline;  // convex, the mesh's outer edge
};

// A disc as a fan about its centre: 24 triangles meeting in one point.
Mesh Fan() {
  Mesh m{"fan", {V(31.3f, 30.7f)}, {}, {}};
  for (int i = 0; i < 24; ++i) {
    float a = float(i) * 6.2831853f / 24;
    m.vertices.push_back(V(31.3f + 22.4f * std::cos(a), 30.7f + 21.9f * std::sin(a)));
    m.outline.push_back(m.vertices.back().position);
    m.indices.insert(m.indices.end(), {0, 1 + i, 1 + (i + 1) % 24});
  }
  return m;
}

// A grid of 6 x 6 slanted cells, some triangles wound the other way, as a
// skinned animal's mesh is. Its steps are whole sixteenths of a pixel, so its
// border stays straight on the rasteriser's grid.
Mesh SlantedGrid() {
  Mesh m{"slanted grid", {}, {}, {}};
  for (int gy = 0; gy <= 6; ++gy)
    for (int gx = 0; gx <= 6; ++gx)
      m.vertices.push_back(V(14.3125f + float(gx) * 6.125f - float(gy) * 2.25f,
                             7.5625f + float(gx) * 2.5f + float(gy) * 5.875f));
  for (int gy = 0; gy < 6; ++gy)
    for (int gx = 0; gx < 6; ++gx) {
      int a = gy * 7 + gx, b = a + 1, d = a + 8, e = a + 7;
      if ((gx + gy) % 2) m.indices.insert(m.indices.end(), {a, b, d, a, d, e});
      else m.indices.insert(m.indices.end(), {a, d, b, e, d, a});
    }
  for (int corner : {0, 6, 48, 42}) m.outline.push_back(m.vertices[size_t(corner)].position);
  return m;
}

// An axis-aligned square cut along both diagonals: horizontal and vertical
// shared edges and four triangles meeting in the middle.
Mesh SquareInFour() {
  Mesh m{"square in four", {V(10, 10), V(50, 10), V(50, 50), V(10, 50), V(30, 30)}, {}, {}};
  m.indices = {0, 1, 4, 1, 2, 4, 2, 3, 4, 3, 0, 4};
  for (int i = 0; i < 4; ++i) m.outline.push_back(m.vertices[size_t(i)].position);
  return m;
}

// The rasteriser places vertices on a grid of 1/16 pixel; on it the
// outline's edge test below is exact.
void Snap(Mesh& m) {
  auto snap = [](SDL_FPoint& p) {
    p.x = std::round(p.x * 16) / 16;
    p.y = std::round(p.y * 16) / 16;
  };
  for (SDL_Vertex& v : m.vertices) snap(v.position);
  for (SDL_FPoint& p : m.outline) snap(p);
}

// 1 strictly inside a convex outline (either winding), -1 outside, 0 on an
// edge's line.
int Side(const std::vector<SDL_FPoint>& outline, float x, float y) {
  int positive = 0, negative = 0;
  for (size_t i = 0; i < outline.size(); ++i) {
    SDL_FPoint a = outline[i], b = outline[(i + 1) % outline.size()];
    double cross = double(b.x - a.x) * (y - a.y) - double(b.y - a.y) * (x - a.x);
    if (cross > 0) ++positive;
    else if (cross < 0) ++negative;
    else return 0;
  }
  if (positive == int(outline.size()) || negative == int(outline.size())) return 1;
  return -1;
}

void PrintTo(Mesh (*make)(), std::ostream* os) { *os << make().name; }

class SharedEdges : public ::testing::TestWithParam<Mesh (*)()> {};

// Half-transparent white over black: a pixel blended once is grey 127, twice
// would be 191, a gap stays black.
TEST_P(SharedEdges, EveryPixelInsideIsBlendedOnceAndNoneOutside) {
  Mesh m = GetParam()();
  Snap(m);
  for (SDL_Vertex& v : m.vertices) v.color = {255, 255, 255, 128};
  Picture pic(64, 64);
  RasterTriangles(pic.Target(), nullptr, m.vertices.data(), m.indices.data(), int(m.indices.size()));
  int inside = 0;
  for (int y = 0; y < pic.h; ++y)
    for (int x = 0; x < pic.w; ++x) {
      const int side = Side(m.outline, float(x) + 0.5f, float(y) + 0.5f);
      const uint32_t got = pic.At(x, y) & 0xFF;
      if (side > 0) {
        ++inside;
        ASSERT_EQ(got, 127u) << m.name << " at " << x << ", " << y;
      } else if (side < 0) {
        ASSERT_EQ(got, 0u) << m.name << " outside at " << x << ", " << y;
      }
    }
  EXPECT_GT(inside, 1000) << m.name;
}

INSTANTIATE_TEST_SUITE_P(Meshes, SharedEdges, ::testing::Values(&Fan, &SlantedGrid, &SquareInFour),
                         [](const auto& info) { return test::CaseName(info.param().name); });

// A texture on a quad of its own size at whole pixels comes out texel for
// texel; a tint multiplies each channel; uv past the edge takes the edge.
TEST(TriangleRaster, TexturesMapTexelForTexelTintAndClampAtTheEdges) {
  std::vector<uint32_t> texels(8 * 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) texels[size_t(y * 8 + x)] = 0xFF000000u | uint32_t(x * 30) << 16 | uint32_t(y * 30) << 8 | 0x40;
  RasterTexture tex{texels.data(), 8, 8, 8};
  const int quad[] = {0, 1, 2, 0, 2, 3};

  Picture plain(16, 16);
  SDL_Vertex v[] = {V(4, 4, {255, 255, 255, 255}, 0, 0), V(12, 4, {255, 255, 255, 255}, 1, 0),
                    V(12, 12, {255, 255, 255, 255}, 1, 1), V(4, 12, {255, 255, 255, 255}, 0, 1)};
  RasterTriangles(plain.Target(), &tex, v, quad, 6);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) ASSERT_EQ(plain.At(4 + x, 4 + y), texels[size_t(y * 8 + x)]) << x << ", " << y;
  EXPECT_EQ(plain.At(3, 4), kBackground);
  EXPECT_EQ(plain.At(12, 11), kBackground);

  Picture tinted(16, 16);
  for (SDL_Vertex& k : v) k.color = {255, 0, 128, 255};
  RasterTriangles(tinted.Target(), &tex, v, quad, 6);
  const uint32_t t = tinted.At(4 + 5, 4 + 2);
  EXPECT_EQ((t >> 16) & 0xFF, 150u);
  EXPECT_EQ((t >> 8) & 0xFF, 0u);
  EXPECT_EQ(t & 0xFF, 0x20u);

  // At half size each pixel shows the texel under its centre.
  Picture half(8, 8);
  SDL_Vertex small[] = {V(2, 2, {255, 255, 255, 255}, 0, 0), V(6, 2, {255, 255, 255, 255}, 1, 0),
                        V(6, 6, {255, 255, 255, 255}, 1, 1), V(2, 6, {255, 255, 255, 255}, 0, 1)};
  RasterTriangles(half.Target(), &tex, small, quad, 6);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      ASSERT_EQ(half.At(2 + x, 2 + y), texels[size_t((2 * y + 1) * 8 + 2 * x + 1)]) << x << ", " << y;

  Picture past(16, 16);
  SDL_Vertex wide[] = {V(0, 0, {255, 255, 255, 255}, -1, 0), V(16, 0, {255, 255, 255, 255}, 2, 0),
                       V(16, 16, {255, 255, 255, 255}, 2, 1), V(0, 16, {255, 255, 255, 255}, -1, 1)};
  RasterTriangles(past.Target(), &tex, wide, quad, 6);
  EXPECT_EQ(past.At(0, 0), texels[0]);
  EXPECT_EQ(past.At(15, 15), texels[63]);
}

// A translucent colour over pixels of every value, four at a time or one by
// one, comes out channel for channel as SDL's own blending arithmetic says.
TEST(TriangleRaster, ATranslucentColourBlendsEachChannelAsSdlDoes) {
  Picture pic(64, 64);
  for (size_t i = 0; i < pic.px.size(); ++i) {
    const uint32_t v = uint32_t(i * 37);
    pic.px[i] = (v & 0xFF) << 24 | ((v * 3) & 0xFF) << 16 | ((v * 5) & 0xFF) << 8 | ((v * 7) & 0xFF);
  }
  const std::vector<uint32_t> before = pic.px;
  const SDL_Color c{200, 30, 117, 77};
  SDL_Vertex v[] = {V(0, 0, c), V(64, 0, c), V(64, 64, c), V(0, 64, c)};
  const int quad[] = {0, 1, 2, 0, 2, 3};
  RasterTriangles(pic.Target(), nullptr, v, quad, 6);
  auto mix = [](uint32_t s, uint32_t d, uint32_t a) { return ((s * a) >> 8) + ((d * (255 - a)) >> 8); };
  for (size_t i = 0; i < pic.px.size(); ++i) {
    const uint32_t d = before[i], got = pic.px[i];
    const uint32_t want = mix(255, d >> 24, c.a) << 24 | mix(c.r, (d >> 16) & 0xFF, c.a) << 16 |
                          mix(c.g, (d >> 8) & 0xFF, c.a) << 8 | mix(c.b, d & 0xFF, c.a);
    ASSERT_EQ(got, want) << "pixel " << i;
  }
}

TEST(TriangleRaster, OnlyPixelsInsideTheClipAreTouched) {
  Picture pic(40, 40);
  SDL_Vertex v[] = {V(-10, -10, {255, 0, 0, 255}), V(60, -5, {255, 0, 0, 255}), V(5, 60, {255, 0, 0, 255})};
  const int tri[] = {0, 1, 2};
  RasterTriangles(pic.Target({8, 6, 10, 12}), nullptr, v, tri, 3);
  for (int y = 0; y < pic.h; ++y)
    for (int x = 0; x < pic.w; ++x) {
      const bool inClip = x >= 8 && x < 18 && y >= 6 && y < 18;
      ASSERT_EQ(pic.At(x, y), inClip ? 0xFFFF0000u : kBackground) << x << ", " << y;
    }
}

// Replacing keeps a picture's own translucent and empty texels exactly.
TEST(TriangleRaster, ReplacingWritesColourAndAlphaAsTheyAre) {
  const uint32_t texels[] = {0x80FF0000u, 0x00000000u, 0xFF00FF00u, 0x400000FFu};
  RasterTexture tex{texels, 2, 2, 2};
  Picture pic(2, 2, 0xFFFFFFFFu);
  SDL_Vertex v[] = {V(0, 0, {255, 255, 255, 255}, 0, 0), V(2, 0, {255, 255, 255, 255}, 1, 0),
                    V(2, 2, {255, 255, 255, 255}, 1, 1), V(0, 2, {255, 255, 255, 255}, 0, 1)};
  const int quad[] = {0, 1, 2, 0, 2, 3};
  RasterTriangles(pic.Target(), &tex, v, quad, 6, /*replace=*/true);
  EXPECT_EQ(pic.px, std::vector<uint32_t>(std::begin(texels), std::end(texels)));

  Picture wide(16, 2, 0xFFFFFFFFu);
  SDL_Vertex plain[] = {V(0, 0, {255, 0, 0, 64}), V(16, 0, {255, 0, 0, 64}), V(16, 2, {255, 0, 0, 64}),
                        V(0, 2, {255, 0, 0, 64})};
  RasterTriangles(wide.Target(), nullptr, plain, quad, 6, /*replace=*/true);
  EXPECT_EQ(wide.px, std::vector<uint32_t>(32, 0x40FF0000u));
}

// Colours differing per vertex are interpolated; the channels land where the
// picture's format keeps them.
TEST(TriangleRaster, VertexColoursBlendAcrossAndFollowThePictureFormat) {
  SDL_PixelFormat* rgba = SDL_AllocFormat(SDL_PIXELFORMAT_RGBA32);
  ASSERT_NE(rgba, nullptr);
  Picture pic(64, 64, 0);
  RasterTarget t = pic.Target();
  ASSERT_TRUE(RasterLayoutOf(*rgba, t));
  SDL_FreeFormat(rgba);
  SDL_Vertex v[] = {V(0, 0, {255, 0, 0, 255}), V(64, 0, {0, 0, 255, 255}), V(0, 64, {0, 0, 255, 255})};
  const int tri[] = {0, 1, 2};
  RasterTriangles(t, nullptr, v, tri, 3);
  const uint8_t* nearRed = reinterpret_cast<const uint8_t*>(&pic.px[size_t(1 * 64 + 1)]);
  EXPECT_GT(nearRed[0], 240);  // R first in memory
  EXPECT_LT(nearRed[2], 15);
  EXPECT_EQ(nearRed[3], 255);
  const uint8_t* middle = reinterpret_cast<const uint8_t*>(&pic.px[size_t(16 * 64 + 16)]);
  EXPECT_NEAR(middle[0], 128, 8);
  EXPECT_NEAR(middle[2], 128, 8);

  SDL_PixelFormat* packed = SDL_AllocFormat(SDL_PIXELFORMAT_RGB565);
  RasterTarget unused;
  EXPECT_FALSE(RasterLayoutOf(*packed, unused));
  SDL_FreeFormat(packed);
}

}  // namespace
}  // namespace wz

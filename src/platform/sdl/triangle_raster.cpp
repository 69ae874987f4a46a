#include "platform/sdl/triangle_raster.h"

#include <algorithm>
#include <cmath>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace wz {
namespace {

// Vertex positions are snapped to 1/16 of a pixel; the edge tests are exact
// integer sums on that grid.
constexpr int kSub = 16;
// Far outside any picture; keeps every product of the edge sums in 64 bits.
constexpr float kFarPixels = float(1 << 20);

int64_t FloorDiv(int64_t a, int64_t b) {  // b > 0
  return a >= 0 ? a / b : -((-a + b - 1) / b);
}
int64_t CeilDiv(int64_t a, int64_t b) { return -FloorDiv(-a, b); }

uint32_t Div255(uint32_t v) { return (v + 127) / 255; }

struct Layout {
  int r, g, b, a;  // a < 0: no alpha
  bool replace;
};

void Blend(uint32_t& dst, uint32_t r, uint32_t g, uint32_t b, uint32_t a, const Layout& l) {
  if (l.replace) {
    dst = (r << l.r) | (g << l.g) | (b << l.b) | (l.a >= 0 ? a << l.a : 0u);
    return;
  }
  if (a == 0) return;
  if (a == 255) {
    dst = (r << l.r) | (g << l.g) | (b << l.b) | (l.a >= 0 ? 255u << l.a : 0u);
    return;
  }
  // The arithmetic of SDL's own picture copies (each product shifted down
  // by 8, the alpha blended as if the source's were full), so a mesh drawn
  // here and its kept picture copied by SDL come out the same.
  const uint32_t d = dst, keep = 255 - a;
  uint32_t out = (((r * a) >> 8) + ((((d >> l.r) & 255) * keep) >> 8)) << l.r |
                 (((g * a) >> 8) + ((((d >> l.g) & 255) * keep) >> 8)) << l.g |
                 (((b * a) >> 8) + ((((d >> l.b) & 255) * keep) >> 8)) << l.b;
  if (l.a >= 0) out |= (((255 * a) >> 8) + ((((d >> l.a) & 255) * keep) >> 8)) << l.a;
  dst = out;
}

// One colour over a run of pixels, as Blend does pixel by pixel: shadows and
// panels are wide translucent runs, so four pixels go at a time where the
// processor has SSE2 (every x86-64 does).
void BlendRun(uint32_t* px, int n, uint32_t r, uint32_t g, uint32_t b, uint32_t a, const Layout& l) {
  if (n <= 0 || (a == 0 && !l.replace)) return;
  if (a == 255 || l.replace) {
    uint32_t packed = 0;
    Blend(packed, r, g, b, a, l);
    std::fill_n(px, n, packed);
    return;
  }
  int i = 0;
#ifdef __SSE2__
  // Each channel is (source * a >> 8) + (destination * (255 - a) >> 8); the
  // alpha channel blends as if the source's were full.
  const uint32_t keep = 255 - a;
  uint32_t src = (((r * a) >> 8) << l.r) | (((g * a) >> 8) << l.g) | (((b * a) >> 8) << l.b);
  uint32_t mask = (255u << l.r) | (255u << l.g) | (255u << l.b);
  if (l.a >= 0) {
    src |= ((255 * a) >> 8) << l.a;
    mask |= 255u << l.a;
  }
  const __m128i zero = _mm_setzero_si128();
  const __m128i keep16 = _mm_set1_epi16(short(keep));
  const __m128i source = _mm_set1_epi32(int(src));
  const __m128i channels = _mm_set1_epi32(int(mask));
  for (; i + 4 <= n; i += 4) {
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(px + i));
    const __m128i lo = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), keep16), 8);
    const __m128i hi = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), keep16), 8);
    const __m128i out = _mm_add_epi8(_mm_packus_epi16(lo, hi), source);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(px + i), _mm_and_si128(out, channels));
  }
#endif
  for (; i < n; ++i) Blend(px[i], r, g, b, a, l);
}

// A value that varies linearly over the triangle: at pixel centre (x, y) it
// is at + dx * x + dy * y.
struct Plane {
  double at = 0, dx = 0, dy = 0;
  double At(double x, double y) const { return at + dx * x + dy * y; }
};

struct Setup {
  double x[3], y[3];
  double det;
  // The plane through the three vertices' values.
  Plane Through(double v0, double v1, double v2) const {
    Plane p;
    p.dx = ((v1 - v0) * (y[2] - y[0]) - (v2 - v0) * (y[1] - y[0])) / det;
    p.dy = ((v2 - v0) * (x[1] - x[0]) - (v1 - v0) * (x[2] - x[0])) / det;
    // Pixel (x, y) has its centre at x + 0.5, y + 0.5.
    p.at = v0 - p.dx * (x[0] - 0.5) - p.dy * (y[0] - 0.5);
    return p;
  }
};

// Where an edge lets a pixel in: a * x + b + step * y + bias >= 0.
struct Edge {
  int64_t a, b, step;
};

void RasterTriangle(const RasterTarget& t, const Layout& layout, const RasterTexture* tex,
                    const SDL_Vertex* v0, const SDL_Vertex* v1, const SDL_Vertex* v2) {
  auto snap = [](float p) {
    return int64_t(std::lround(std::clamp(p, -kFarPixels, kFarPixels) * float(kSub)));
  };
  const SDL_Vertex* v[3] = {v0, v1, v2};
  int64_t X[3], Y[3];
  for (int i = 0; i < 3; ++i) {
    if (!std::isfinite(v[i]->position.x) || !std::isfinite(v[i]->position.y)) return;
    X[i] = snap(v[i]->position.x);
    Y[i] = snap(v[i]->position.y);
  }
  int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (Y[1] - Y[0]) * (X[2] - X[0]);
  if (area == 0) return;
  if (area < 0) {  // one winding for the edge tests
    std::swap(v[1], v[2]);
    std::swap(X[1], X[2]);
    std::swap(Y[1], Y[2]);
  }

  // Clip to the picture and the clip rectangle, then to the triangle's rows.
  const int cx0 = std::max(0, t.clip.x), cy0 = std::max(0, t.clip.y);
  const int cx1 = std::min(t.width, t.clip.x + t.clip.w), cy1 = std::min(t.height, t.clip.y + t.clip.h);
  if (cx0 >= cx1 || cy0 >= cy1) return;
  const int64_t minY = std::min({Y[0], Y[1], Y[2]}), maxY = std::max({Y[0], Y[1], Y[2]});
  const int64_t minX = std::min({X[0], X[1], X[2]}), maxX = std::max({X[0], X[1], X[2]});
  const int rowFirst = int(std::max<int64_t>(cy0, FloorDiv(minY, kSub)));
  const int rowLast = int(std::min<int64_t>(cy1 - 1, FloorDiv(maxY, kSub)));
  const int colFirst = int(std::max<int64_t>(cx0, FloorDiv(minX, kSub)));
  const int colLast = int(std::min<int64_t>(cx1 - 1, FloorDiv(maxX, kSub)));
  if (rowFirst > rowLast || colFirst > colLast) return;

  // Edge i runs from vertex i to the next; inside is where every edge sum is
  // positive. A pixel centre exactly on an edge belongs to the triangle only
  // for a top or left edge, so neighbours never both take it.
  Edge edges[3];
  for (int i = 0; i < 3; ++i) {
    const int j = (i + 1) % 3;
    const int64_t dx = X[j] - X[i], dy = Y[j] - Y[i];
    const bool topLeft = dy < 0 || (dy == 0 && dx > 0);
    // E(px, py) = dx (py - Yi) - dy (px - Xi) at px = 16x + 8, py = 16y + 8.
    edges[i] = {-kSub * dy, dx * (kSub / 2 - Y[i]) - dy * (kSub / 2 - X[i]) + (topLeft ? 0 : -1), kSub * dx};
  }

  Setup s;
  for (int i = 0; i < 3; ++i) {
    s.x[i] = double(X[i]) / kSub;
    s.y[i] = double(Y[i]) / kSub;
  }
  s.det = (s.x[1] - s.x[0]) * (s.y[2] - s.y[0]) - (s.x[2] - s.x[0]) * (s.y[1] - s.y[0]);

  const SDL_Color c0 = v[0]->color, c1 = v[1]->color, c2 = v[2]->color;
  const bool flat = c0.r == c1.r && c0.r == c2.r && c0.g == c1.g && c0.g == c2.g && c0.b == c1.b &&
                    c0.b == c2.b && c0.a == c1.a && c0.a == c2.a;
  const bool white = flat && c0.r == 255 && c0.g == 255 && c0.b == 255 && c0.a == 255;
  Plane pr, pg, pb, pa;
  if (!flat) {
    pr = s.Through(c0.r, c1.r, c2.r);
    pg = s.Through(c0.g, c1.g, c2.g);
    pb = s.Through(c0.b, c1.b, c2.b);
    pa = s.Through(c0.a, c1.a, c2.a);
  }
  Plane pu, pv;
  if (tex) {
    pu = s.Through(double(v[0]->tex_coord.x) * tex->width, double(v[1]->tex_coord.x) * tex->width,
                   double(v[2]->tex_coord.x) * tex->width);
    pv = s.Through(double(v[0]->tex_coord.y) * tex->height, double(v[1]->tex_coord.y) * tex->height,
                   double(v[2]->tex_coord.y) * tex->height);
  }
  const int texMaxX = tex ? tex->width - 1 : 0, texMaxY = tex ? tex->height - 1 : 0;

  for (int y = rowFirst; y <= rowLast; ++y) {
    int64_t lo = colFirst, hi = colLast;
    for (const Edge& e : edges) {
      const int64_t k = e.b + e.step * y;
      if (e.a > 0) lo = std::max(lo, CeilDiv(-k, e.a));
      else if (e.a < 0) hi = std::min(hi, FloorDiv(k, -e.a));
      else if (k < 0) hi = lo - 1;
    }
    if (lo > hi) continue;
    uint32_t* row = t.pixels + size_t(y) * size_t(t.pitch);
    const int x0 = int(lo), x1 = int(hi);
    if (!tex && flat) {
      BlendRun(row + x0, x1 - x0 + 1, c0.r, c0.g, c0.b, c0.a, layout);
      continue;
    }
    float r = 0, g = 0, b = 0, a = 0;
    if (!flat) {
      r = float(pr.At(x0, y));
      g = float(pg.At(x0, y));
      b = float(pb.At(x0, y));
      a = float(pa.At(x0, y));
    }
    if (!tex) {
      for (int x = x0; x <= x1; ++x) {
        auto channel = [](float f) { return uint32_t(std::clamp(f, 0.f, 255.f) + 0.5f); };
        Blend(row[x], channel(r), channel(g), channel(b), channel(a), layout);
        r += float(pr.dx), g += float(pg.dx), b += float(pb.dx), a += float(pa.dx);
      }
      continue;
    }
    float u = float(pu.At(x0, y)), w = float(pv.At(x0, y));
    const float du = float(pu.dx), dw = float(pv.dx);
    for (int x = x0; x <= x1; ++x, u += du, w += dw) {
      const int tx = std::clamp(int(u), 0, texMaxX), ty = std::clamp(int(w), 0, texMaxY);
      const uint32_t texel = tex->pixels[size_t(ty) * size_t(tex->pitch) + size_t(tx)];
      uint32_t ta = texel >> 24;
      if (ta == 0 && !layout.replace) {
        if (!flat) r += float(pr.dx), g += float(pg.dx), b += float(pb.dx), a += float(pa.dx);
        continue;
      }
      uint32_t tr = (texel >> 16) & 255, tg = (texel >> 8) & 255, tb = texel & 255;
      if (flat) {
        if (!white) {
          tr = Div255(tr * c0.r), tg = Div255(tg * c0.g), tb = Div255(tb * c0.b), ta = Div255(ta * c0.a);
        }
      } else {
        auto channel = [](float f) { return uint32_t(std::clamp(f, 0.f, 255.f) + 0.5f); };
        tr = Div255(tr * channel(r)), tg = Div255(tg * channel(g)), tb = Div255(tb * channel(b));
        ta = Div255(ta * channel(a));
        r += float(pr.dx), g += float(pg.dx), b += float(pb.dx), a += float(pa.dx);
      }
      Blend(row[x], tr, tg, tb, ta, layout);
    }
  }
}

int ShiftOf(Uint32 mask) {
  int shift = 0;
  while (shift < 32 && !(mask & (1u << shift))) ++shift;
  return shift;
}

}  // namespace

bool RasterLayoutOf(const SDL_PixelFormat& format, RasterTarget& target) {
  if (format.BytesPerPixel != 4) return false;
  for (Uint32 mask : {format.Rmask, format.Gmask, format.Bmask})
    if (mask == 0 || (mask >> ShiftOf(mask)) != 0xFF) return false;
  if (format.Amask != 0 && (format.Amask >> ShiftOf(format.Amask)) != 0xFF) return false;
  target.redShift = ShiftOf(format.Rmask);
  target.greenShift = ShiftOf(format.Gmask);
  target.blueShift = ShiftOf(format.Bmask);
  target.alphaShift = format.Amask ? ShiftOf(format.Amask) : -1;
  return true;
}

void RasterTriangles(const RasterTarget& target, const RasterTexture* texture, const SDL_Vertex* vertices,
                     const int* indices, int indexCount, bool replace) {
  if (!target.pixels || target.width <= 0 || target.height <= 0) return;
  if (texture && (!texture->pixels || texture->width <= 0 || texture->height <= 0)) return;
  const Layout layout{target.redShift, target.greenShift, target.blueShift, target.alphaShift, replace};
  for (int i = 0; i + 2 < indexCount; i += 3)
    RasterTriangle(target, layout, texture, &vertices[indices[i]], &vertices[indices[i + 1]],
                   &vertices[indices[i + 2]]);
}

}  // namespace wz

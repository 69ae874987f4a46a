#include <algorithm>
#include <cmath>

#include "platform/sprites.h"

namespace wz {

namespace {
constexpr int kGrid = 9;  // vertices per side of the mesh

float Cross(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }
float Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }

// Absolute difference of two angles in radians, in [0, pi].
float AngleGap(float a, float b) {
  float d = std::fmod(std::abs(a - b), 2 * 3.14159265f);
  return d > 3.14159265f ? 2 * 3.14159265f - d : d;
}
}  // namespace

void SkinnedSprite::Bind(Vec2 spriteWorldSize) {
  bindPoses_.clear();
  vertices_.clear();
  indices_.clear();
  // Eight ring bones and a centre make an animal; fewer than two ring bones
  // cannot carry a picture.
  if (bones.size() < 3) return;
  Transform& root = transform();
  for (auto& h : bones) {
    SceneObject* b = h.get();
    if (!b) {
      bindPoses_.clear();
      return;
    }
    bindPoses_.push_back({root.InverseTransformPoint(b->transform.position().xy()),
                          b->transform.rotation() - root.rotation()});
  }
  const int ringCount = int(bones.size()) - 1;
  const int centre = ringCount;
  const Vec2 c = bindPoses_[centre].pos;
  std::vector<float> angles(ringCount);
  float ringRadius = 0;
  for (int i = 0; i < ringCount; ++i) {
    Vec2 b = bindPoses_[i].pos - c;
    angles[i] = std::atan2(b.y, b.x);
    ringRadius += b.Length();
  }
  ringRadius = std::max(ringRadius / float(ringCount), 1e-4f);

  for (int gy = 0; gy < kGrid; ++gy) {
    for (int gx = 0; gx < kGrid; ++gx) {
      float u = float(gx) / (kGrid - 1), v = float(gy) / (kGrid - 1);
      // Inner vertices sit a hair off the regular grid (picture and mesh
      // alike), so no triangle edge is exactly horizontal or vertical: the
      // software rasteriser leaves one-pixel seams along such shared edges.
      if (gx > 0 && gx < kGrid - 1 && gy > 0 && gy < kGrid - 1) {
        u += 0.0015f * float((gx * 7 + gy * 3) % 5 - 2);
        v += 0.0015f * float((gx * 3 + gy * 7) % 5 - 2);
      }
      VertexBind vb;
      vb.local = {(u - 0.5f) * spriteWorldSize.x, (0.5f - v) * spriteWorldSize.y};
      vb.uv = {u, v};
      Vec2 d = vb.local - c;
      float phi = std::atan2(d.y, d.x);
      // The two ring bones nearest in angle share the rim weight.
      int first = 0, second = 1;
      std::vector<float> gaps(ringCount);
      for (int i = 0; i < ringCount; ++i) gaps[i] = AngleGap(phi, angles[i]);
      if (gaps[second] < gaps[first]) std::swap(first, second);
      for (int i = 2; i < ringCount; ++i) {
        if (gaps[i] < gaps[first]) {
          second = first;
          first = i;
        } else if (gaps[i] < gaps[second]) {
          second = i;
        }
      }
      float sum = gaps[first] + gaps[second];
      float wFirst = sum > 1e-6f ? gaps[second] / sum : 1.f;
      float ring = std::clamp(d.Length() / ringRadius, 0.f, 1.f);
      vb.bone[0] = first;
      vb.bone[1] = second;
      vb.bone[2] = centre;
      vb.weight[0] = ring * wFirst;
      vb.weight[1] = ring * (1 - wFirst);
      vb.weight[2] = 1 - ring;
      vertices_.push_back(vb);
    }
  }
  for (int gy = 0; gy + 1 < kGrid; ++gy) {
    for (int gx = 0; gx + 1 < kGrid; ++gx) {
      int a = gy * kGrid + gx, b = a + 1, cIdx = a + kGrid, dIdx = cIdx + 1;
      indices_.insert(indices_.end(), {a, b, dIdx, a, dIdx, cIdx});
    }
  }
}

void SkinnedSprite::BuildWorldMesh(std::vector<Vec2>& positions, std::vector<Vec2>& uvs,
                                   std::vector<int>& indices) const {
  positions.clear();
  uvs.clear();
  indices.clear();
  if (!bound() || bones.size() != bindPoses_.size()) return;
  const int centre = int(bones.size()) - 1;
  std::vector<Vec2> world(bones.size());
  for (size_t i = 0; i < bones.size(); ++i) {
    SceneObject* b = bones[i].get();
    if (!b) return;
    world[i] = b->transform.position().xy();
  }
  const Vec2 c = world[centre];
  const Vec2 bindC = bindPoses_[centre].pos;
  // Best rotation and scale of the ring as a whole (shape matching): what is
  // left over per bone is the squash, added on top of the turned picture.
  float sc = 0, sd = 0, bb = 0;
  for (int i = 0; i < centre; ++i) {
    Vec2 b = bindPoses_[i].pos - bindC, p = world[i] - c;
    sc += Cross(b, p);
    sd += Dot(b, p);
    bb += Dot(b, b);
  }
  float theta = std::atan2(sc, sd) * kRadToDeg;
  // The scale carries a held or growing animal, whose bones sit under a
  // scaled root; a free ring keeps its bind size, so this stays near 1.
  float scale = bb > 1e-8f ? std::sqrt(sc * sc + sd * sd) / bb : 1.f;
  if (scale < 1e-4f) scale = 1;
  std::vector<Vec2> residual(bones.size());
  for (int i = 0; i < centre; ++i)
    residual[i] = Rotate(world[i] - c, -theta) / scale - (bindPoses_[i].pos - bindC);

  positions.reserve(vertices_.size());
  uvs.reserve(vertices_.size());
  for (const VertexBind& vb : vertices_) {
    Vec2 v = vb.local - bindC;
    for (int k = 0; k < 3; ++k) v += residual[vb.bone[k]] * vb.weight[k];
    positions.push_back(c + Rotate(v * scale, theta));
    uvs.push_back(vb.uv);
  }
  indices = indices_;
}

}  // namespace wz

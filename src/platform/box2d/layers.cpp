// Which layers collide, kept as Box2D filter bits.
#include <array>

#include "platform/box2d/physics_impl.h"

namespace wz::layers {
namespace {
// Holds one row of bits per layer, where bit b of row a says whether a and b meet; at first all
// do. Changes are written to both rows, and raise a version that the world compares before
// stepping to refilter live fixtures.
struct Table {
  std::array<uint16_t, kMaxLayers> rows;
  uint32_t version = 0;
  Table() { rows.fill(0xFFFF); }
};

Table& table() {
  static Table t;
  return t;
}

bool Valid(int i) { return i >= 0 && i < kMaxLayers; }
}  // namespace

void SetCollision(int a, int b, bool collide) {
  if (!Valid(a) || !Valid(b)) return;
  Table& t = table();
  auto set = [&](int row, int col) {
    if (collide)
      t.rows[size_t(row)] = uint16_t(t.rows[size_t(row)] | (1u << col));
    else
      t.rows[size_t(row)] = uint16_t(t.rows[size_t(row)] & ~(1u << col));
  };
  set(a, b);
  set(b, a);
  ++t.version;
}

bool Collide(int a, int b) {
  if (!Valid(a) || !Valid(b)) return false;
  return (table().rows[size_t(a)] >> b) & 1u;
}

void ResetMatrix() {
  Table& t = table();
  t.rows.fill(0xFFFF);
  ++t.version;
}

// Layer 3 gives 8. A layer out of range is treated as layer 0 here, but with a full mask.
uint16_t Category(int layer) { return Valid(layer) ? uint16_t(1u << layer) : uint16_t(1); }
uint16_t Mask(int layer) { return Valid(layer) ? table().rows[size_t(layer)] : uint16_t(0xFFFF); }
uint32_t MatrixVersion() { return table().version; }

}  // namespace wz::layers

#include "platform/random.h"

#include <random>

namespace wz::random {
namespace {
std::mt19937_64& Gen() {
  static std::mt19937_64 gen{std::random_device{}()};
  return gen;
}
}  // namespace

void Seed(uint64_t seed) { Gen().seed(seed); }

void SeedFromOS() {
  std::random_device rd;
  Gen().seed((uint64_t(rd()) << 32) ^ rd());
}

int Range(int minInclusive, int maxExclusive) {
  if (maxExclusive <= minInclusive) return minInclusive;
  std::uniform_int_distribution<int> d(minInclusive, maxExclusive - 1);
  return d(Gen());
}

float RangeF(float min, float max) {
  if (max <= min) return min;
  std::uniform_real_distribution<float> d(min, max);
  return d(Gen());
}

}  // namespace wz::random

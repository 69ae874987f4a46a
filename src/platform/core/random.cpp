/*
 * Draws numbers from one shared generator and folds every result into a running fingerprint, so
 * runs from the same seed can be compared. Generator uses its own state and touches neither.
 */
#include "platform/random.h"

namespace wz::random {
namespace {
std::mt19937_64& Gen() {
  static std::mt19937_64 gen{std::random_device{}()};
  return gen;
}
constexpr uint64_t kFnvStart = 1469598103934665603ull;
uint64_t gFingerprint = kFnvStart;

template <class T>
T Noted(T v) {
  const auto* p = reinterpret_cast<const unsigned char*>(&v);
  // Each step depends on the one before, so the order of draws matters as well as their values.
  for (size_t i = 0; i < sizeof v; ++i) gFingerprint = (gFingerprint ^ p[i]) * 1099511628211ull;
  return v;
}

int RangeOf(std::mt19937_64& g, int minInclusive, int maxExclusive) {
  // An empty range draws nothing and does not advance the generator.
  if (maxExclusive <= minInclusive) return minInclusive;
  // The distribution includes its upper end, hence the minus one: 0 and 3 give 0, 1 or 2.
  std::uniform_int_distribution<int> d(minInclusive, maxExclusive - 1);
  return d(g);
}

float RangeFOf(std::mt19937_64& g, float min, float max) {
  if (max <= min) return min;
  std::uniform_real_distribution<float> d(min, max);
  return d(g);
}
}  // namespace

void Seed(uint64_t seed) {
  Gen().seed(seed);
  gFingerprint = kFnvStart;
}

void SeedFromOS() {
  std::random_device rd;
  Seed((uint64_t(rd()) << 32) ^ rd());
}

int Range(int minInclusive, int maxExclusive) { return Noted(RangeOf(Gen(), minInclusive, maxExclusive)); }

float RangeF(float min, float max) { return Noted(RangeFOf(Gen(), min, max)); }

uint64_t Fingerprint() { return gFingerprint; }

int Generator::Range(int minInclusive, int maxExclusive) { return RangeOf(gen_, minInclusive, maxExclusive); }
float Generator::RangeF(float min, float max) { return RangeFOf(gen_, min, max); }

}  // namespace wz::random

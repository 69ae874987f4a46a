#pragma once
// One shared generator for the whole game, seeded from the OS or --seed.
#include <cstdint>

namespace wz::random {

void Seed(uint64_t seed);
void SeedFromOS();
// Uniform integer in [minInclusive, maxExclusive); returns min when the range is empty.
int Range(int minInclusive, int maxExclusive);
// Uniform float in [min, max].
float RangeF(float min, float max);

}  // namespace wz::random

#pragma once
// One shared generator for the whole game, seeded from the OS or --seed, and
// generators of their own for players that must not change the game's draws
// (the bot: a recorded bot game replays without it).
#include <cstdint>
#include <random>

namespace wz::random {

void Seed(uint64_t seed);
void SeedFromOS();
// Uniform integer in [minInclusive, maxExclusive); returns min when the range is empty.
int Range(int minInclusive, int maxExclusive);
// Uniform float in [min, max].
float RangeF(float min, float max);
// A digest of every number the shared generator has given since it was
// seeded: a replay that draws differently, or from another seed, shows here.
uint64_t Fingerprint();

class Generator {
 public:
  explicit Generator(uint64_t seed) : gen_(seed) {}
  int Range(int minInclusive, int maxExclusive);
  float RangeF(float min, float max);

 private:
  std::mt19937_64 gen_;
};

}  // namespace wz::random

// The game's one seeded random source: integer draws in [min, max), real draws in [min, max].
#pragma once

#include <cstdint>

namespace bm {

class Random {
 public:
  static void Seed(uint64_t seed);
  // Uniform integer in [min, max); returns min when max <= min.
  static int Range(int min, int max);
  // Uniform real in [min, max], both ends included; returns min when max <= min.
  static float Range(float min, float max);
  // Uniform real in [0, 1].
  static float Value();

  // A second stream, seeded with the same seed, for choices that must never change a battle
  // (which music track plays next): drawing from it leaves the game's stream untouched.
  static int CosmeticRange(int min, int max);
  // A real in [min, max] from the second stream (road decorations' delays).
  static float CosmeticRange(float min, float max);

 private:
  static uint64_t Next();
  static uint64_t NextCosmetic();
};

}  // namespace bm

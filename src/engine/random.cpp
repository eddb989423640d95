// Seeded generator (splitmix64 seeding a xoshiro256**) with exact range rules.
#include "engine/random.h"

namespace bm {
namespace {
// Both streams start from fixed non-zero words, so they can be drawn from before Seed is called. A
// xoshiro state of four zero words would yield only zeros.
uint64_t g_state[4] = {0x9E3779B97F4A7C15ull, 0xBF58476D1CE4E5B9ull, 0x94D049BB133111EBull, 0x2545F4914F6CDD1Dull};
uint64_t g_cosmetic[4] = {0x2545F4914F6CDD1Dull, 0x94D049BB133111EBull, 0xBF58476D1CE4E5B9ull, 0x9E3779B97F4A7C15ull};
constexpr uint64_t kCosmeticSalt = 0xC05E71C5A17ull;  // keeps the second stream apart from the first

uint64_t SplitMix(uint64_t& x) {
  uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}
uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
}  // namespace

void Random::Seed(uint64_t seed) {
  // Copied before the first loop, because SplitMix takes seed by reference and advances it on each
  // call.
  uint64_t cosmetic = seed ^ kCosmeticSalt;
  for (uint64_t& s : g_state) s = SplitMix(seed);
  for (uint64_t& s : g_cosmetic) s = SplitMix(cosmetic);
}

namespace {
uint64_t Xoshiro(uint64_t* s) {
  uint64_t result = Rotl(s[1] * 5, 7) * 9;
  uint64_t t = s[1] << 17;
  s[2] ^= s[0];
  s[3] ^= s[1];
  s[1] ^= s[2];
  s[0] ^= s[3];
  s[2] ^= t;
  s[3] = Rotl(s[3], 45);
  return result;
}

// Rejection sampling keeps the draw exactly uniform.
template <class Next>
int UniformInt(int min, int max, Next next) {
  // Returns without drawing, so an empty range leaves the stream where it was; a range of one
  // value, such as 3 to 4, still uses up a draw.
  if (max <= min) return min;
  // Subtracting in 64 bits keeps the widest int range, 4294967295, from overflowing.
  uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(max) - min);
  // The largest multiple of span that fits. For span 10 the remainder is 5, so the top six values
  // are redrawn and each digit keeps an equal share.
  uint64_t limit = UINT64_MAX - UINT64_MAX % span;
  uint64_t r;
  do r = next(); while (r >= limit);
  return static_cast<int>(min + static_cast<int64_t>(r % span));
}
}  // namespace

uint64_t Random::Next() { return Xoshiro(g_state); }
uint64_t Random::NextCosmetic() { return Xoshiro(g_cosmetic); }

int Random::Range(int min, int max) { return UniformInt(min, max, Next); }
int Random::CosmeticRange(int min, int max) { return UniformInt(min, max, NextCosmetic); }

float Random::CosmeticRange(float min, float max) {
  if (max <= min) return min;
  // The top 24 bits fit a float exactly.
  const uint32_t bits = static_cast<uint32_t>(NextCosmetic() >> 40);
  float v = min + (max - min) * (static_cast<float>(bits) / static_cast<float>((1u << 24) - 1));
  return v > max ? max : v;
}

float Random::Value() {
  // 24 random bits over 2^24 - 1 steps: both 0 and 1 can be drawn.
  uint32_t bits = static_cast<uint32_t>(Next() >> 40);
  return static_cast<float>(bits) / static_cast<float>((1u << 24) - 1);
}

float Random::Range(float min, float max) {
  if (max <= min) return min;
  float v = min + (max - min) * Value();
  // Rounding in the sum above can land just past max.
  return v > max ? max : v;
}

}  // namespace bm

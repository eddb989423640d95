// The seeded random source: integer draws in [min, max), real draws in [min, max], reproducible.
#include <gtest/gtest.h>

#include <algorithm>

#include <set>

#include "engine/random.h"

namespace bm {
namespace {

TEST(RandomTest, IntegerDrawsExcludeMaxAndCoverTheRange) {
  Random::Seed(7);
  std::set<int> seen;
  for (int i = 0; i < 2000; ++i) {
    int v = Random::Range(-2, 3);
    ASSERT_GE(v, -2);
    ASSERT_LT(v, 3);
    seen.insert(v);
  }
  EXPECT_EQ(seen.size(), 5u);
  EXPECT_EQ(Random::Range(4, 4), 4);
  EXPECT_EQ(Random::Range(5, 1), 5);
}

TEST(RandomTest, RealDrawsStayWithinBothEnds) {
  Random::Seed(11);
  float lo = 1, hi = 0;
  for (int i = 0; i < 20000; ++i) {
    float v = Random::Range(-0.6f, 0.8f);
    ASSERT_GE(v, -0.6f);
    ASSERT_LE(v, 0.8f);
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  EXPECT_LT(lo, -0.59f);
  EXPECT_GT(hi, 0.79f);
  EXPECT_EQ(Random::Range(2.5f, 2.5f), 2.5f);
}

TEST(RandomTest, SameSeedSameSequence) {
  Random::Seed(42);
  std::vector<int> a;
  for (int i = 0; i < 10; ++i) a.push_back(Random::Range(0, 1000));
  Random::Seed(42);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(Random::Range(0, 1000), a[static_cast<size_t>(i)]);
}

// The music's draws come from their own stream: the battle's sequence is the same with or without them.
TEST(RandomTest, CosmeticDrawsLeaveTheGameStreamAlone) {
  Random::Seed(7);
  std::vector<int> plain;
  for (int i = 0; i < 10; ++i) plain.push_back(Random::Range(0, 1000));
  Random::Seed(7);
  std::vector<int> cosmetic;
  for (int i = 0; i < 10; ++i) {
    cosmetic.push_back(Random::CosmeticRange(0, 3));
    EXPECT_EQ(Random::Range(0, 1000), plain[static_cast<size_t>(i)]) << i;
  }
  EXPECT_TRUE(std::all_of(cosmetic.begin(), cosmetic.end(), [](int v) { return v >= 0 && v < 3; }));
  Random::Seed(7);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(Random::CosmeticRange(0, 3), cosmetic[static_cast<size_t>(i)]);  // seeded too
}

}  // namespace
}  // namespace bm

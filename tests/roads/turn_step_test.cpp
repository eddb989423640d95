// TurnStep against LerpAngleShortest, bit for bit, on the differences that reach or skip the remainder.
#include "roads/turn_step.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace bm {
namespace {

TEST(TurnStep, GivesLerpAngleShortestsBitsForEveryKindOfDifference) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float justUnder = std::nextafter(360.0f, 0.0f);
  // Starts and goals: zeros of both signs, the half and whole turns and the floats beside them,
  // several turns away, tiny and huge values, infinities and NaN.
  const std::vector<float> angles = {0.0f, -0.0f, 1e-30f, -1e-30f, 0.12f, -90, 179.99f, 180, -180, 180.01f,
                                     justUnder, -justUnder, 360, -360, 360.0001f, 719.5f, -1000.25f, 1e7f, -3e9f,
                                     inf, -inf, nan};
  const std::vector<float> fractions = {0.0f, 0.12f, 0.5f, 1.0f};
  int compared = 0;
  for (float from : angles)
    for (float to : angles)
      for (float t : fractions) {
        const float expected = LerpAngleShortest(from, to, t);
        const float got = TurnStep(from, to, t);
        if (std::isnan(expected)) {
          EXPECT_TRUE(std::isnan(got)) << from << " -> " << to << " by " << t;
        } else {
          EXPECT_EQ(std::bit_cast<uint32_t>(got), std::bit_cast<uint32_t>(expected))
              << from << " -> " << to << " by " << t << ": " << got << " vs " << expected;
        }
        ++compared;
      }
  EXPECT_EQ(compared, 22 * 22 * 4);
}

}  // namespace
}  // namespace bm

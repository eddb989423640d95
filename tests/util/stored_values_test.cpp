// Tests for reading stored values back: wild numbers in the store are clamped or count as unknown.
#include "util/stored_values.h"

#include <gtest/gtest.h>

#include <climits>

#include "engine/prefs.h"

namespace bm {
namespace {

TEST(StoredValues, WildNumbersAreClampedOrCountAsUnknown) {
  struct Case {
    int stored;
    int map, mapMax;
    bool switchOn;
  };
  const Case cases[] = {
      {INT_MIN + 1, 1, 1, true}, {-3, 1, 1, true},        {0, 1, 1, false},       {1, 1, 1, true},
      {4, 4, 4, true},           {9999, 999, 1000, true}, {INT_MAX, 999, 1000, true},
  };
  for (const Case& c : cases) {
    Prefs p;
    p.SetInt("Map", c.stored);
    p.SetInt("MapMax", c.stored);
    p.SetInt("SoundNormal", c.stored);
    EXPECT_EQ(StoredMap(p), c.map) << c.stored;
    EXPECT_EQ(StoredMapMax(p, 2), c.mapMax) << c.stored;
    EXPECT_EQ(StoredSwitchOn(p, "SoundNormal"), c.switchOn) << c.stored;
  }
  Prefs empty;
  EXPECT_EQ(StoredMap(empty), 1);
  EXPECT_EQ(StoredMapMax(empty, 2), 2);
  EXPECT_TRUE(StoredSwitchOn(empty, "SoundTrack"));
}

}  // namespace
}  // namespace bm

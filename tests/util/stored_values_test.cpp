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

// A win records the unlock and the stars together; a replayed earlier map neither locks later maps
// again nor loses the unlock; the menu's unlock rule and stars read the same record.
TEST(Progress, AWinUnlocksTheNextMapOnceAndKeepsItsStars) {
  Prefs p;
  EXPECT_EQ(UnlockedMap(p, 5), 1);
  EXPECT_FALSE(MapWon(p, kTutorialMap));
  EXPECT_TRUE(StoreWin(p, kTutorialMap, 2));
  EXPECT_EQ(p.GetInt("MapMax"), 2);
  EXPECT_EQ(StoredStars(p, 1, 0), 2);
  EXPECT_TRUE(MapWon(p, 1));
  EXPECT_FALSE(MapWon(p, 2));
  EXPECT_TRUE(StoreWin(p, 2, 3));
  EXPECT_FALSE(StoreWin(p, 1, 1)) << "an earlier map won again unlocks nothing";
  EXPECT_EQ(UnlockedMap(p, 5), 3);
  EXPECT_EQ(StoredStars(p, 1, 0), 1) << "the latest stars are kept";
  EXPECT_EQ(UnlockedMap(p, 2), 2) << "clamped to the maps there are";
  p.SetInt("NumberStar2", 77);
  EXPECT_EQ(StarsToShow(StoredStars(p, 2, 1)), 3);
  EXPECT_EQ(StarsToShow(StoredStars(p, 4, 1)), 1);
  EXPECT_TRUE(IsTutorialMap(1));
  EXPECT_FALSE(IsTutorialMap(2));
}

}  // namespace
}  // namespace bm

// The wave generator: reproducible draws, its purchase and upgrade rules, the enemy draws per
// wave, the text it writes and the refusals of lists the battle could not play.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "battle/creat_map.h"
#include "battle/enemy_move_controller.h"
#include "engine/log.h"
#include "engine/random.h"

namespace bm {
namespace {

// Exercises the wave generator whole, through Start, and in pieces, through its buying, upgrading,
// drawing and writing calls. A full run sets the four inputs, seeds Random and calls Start, after
// which the tests read textWaves, playing and dataMap. Random is shared state, so tests that
// depend on draws seed it just before drawing. Those that call WriteFileText or LiRandomEnemy
// directly load the enemy table first.
CreatMap Generator(int moneyStart, int waveMax, int difficleIndex = 1, int numberSortEnemy = 17) {
  CreatMap g;
  g.moneyStart = moneyStart;
  g.waveMax = waveMax;
  g.difficleIndex = difficleIndex;
  g.numberSortEnemy = numberSortEnemy;
  return g;
}

// A refusal is recorded by EXPECT_TRUE without stopping the test, so the caller still receives
// whatever textWaves holds.
std::string Generate(CreatMap& g, uint64_t seed) {
  Random::Seed(seed);
  std::string error;
  EXPECT_TRUE(g.Start(error)) << error;
  return g.textWaves;
}

TEST(CreatMapTest, TablesAsTheDesignersFilledThem) {
  auto towers = CreatMap::TowerTable();
  ASSERT_EQ(towers.size(), 25u);
  EXPECT_EQ(towers[2].name, "FireNormal");
  EXPECT_EQ(towers[2].fireHearted, 860);
  EXPECT_EQ(towers[24].name, "FireLight");
  EXPECT_EQ(towers[24].moneyBuy, 1600);
  auto enemies = CreatMap::EnemyTable();
  ASSERT_EQ(enemies.size(), 17u);
  EXPECT_EQ(enemies[16].heart, 1000000);
  EXPECT_FLOAT_EQ(enemies[6].timeAppear, 3.7f);
}

TEST(CreatMapTest, ASeedGivesTheSameListAndAnotherSeedAnother) {
  CreatMap a = Generator(300, 15, 2), b = Generator(300, 15, 2), c = Generator(300, 15, 2);
  const std::string ta = Generate(a, 7);
  EXPECT_EQ(ta, Generate(b, 7));
  EXPECT_NE(ta, Generate(c, 8));
  EXPECT_EQ(a.dataMap.parameterMap.size(), b.dataMap.parameterMap.size());
  // rfind limited to position 0 can match only at the start, which makes this a prefix check.
  EXPECT_EQ(ta.rfind("Wave1\n", 0), 0u);
  // Runs a and b produced the same text, so the capture is emptied to make sure the match below
  // comes from d.
  Log::ClearCapture();
  CreatMap d = Generator(300, 15, 2);
  Generate(d, 7);
  EXPECT_TRUE(Log::Contains("Text: " + ta));
}

TEST(CreatMapTest, MoneyBelowTwentyBuysNothingAndEveryWaveIsEmpty) {
  CreatMap g = Generator(19, 20, 3);
  const std::string text = Generate(g, 1);
  EXPECT_TRUE(g.playing.empty());
  EXPECT_TRUE(g.dataMap.parameterMap.empty());
  // Twenty waves give twenty heading lines; one enemy line more would make the count 21.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 20) << "only the Wave lines: " << text;
}

TEST(CreatMapTest, AListOfOnlyKindOneWritesOneLine) {
  CreatMap g;
  g.enemy = CreatMap::EnemyTable();
  const Enemy1 one = g.enemy[0];
  // Four separate enemies of kind 1 are merged into a single line with the count 4.
  g.WriteFileText(3, {one, one, one, one});
  EXPECT_EQ(g.textWaves, "Wave3\n1:4:1\n");
}

TEST(CreatMapTest, WaveOneUnderSoftFireUsesKindsOneAndTwoOnly) {
  CreatMap g = Generator(120, 1, 20);
  g.enemy = CreatMap::EnemyTable();
  std::set<int> kinds;
  // One seed might miss a kind, so thirty draws are pooled; the set must then hold both kinds and
  // no third.
  for (uint64_t seed = 1; seed <= 30; ++seed) {
    Random::Seed(seed);
    for (const Enemy1& e : g.LiRandomEnemy(860, g.enemy, 1)) kinds.insert(e.index);
  }
  EXPECT_EQ(kinds, (std::set<int>{1, 2}));
  // Above 860 heavier kinds come in.
  Random::Seed(1);
  auto strong = g.LiRandomEnemy(5000, g.enemy, 1);
  EXPECT_TRUE(std::any_of(strong.begin(), strong.end(), [](const Enemy1& e) { return e.index > 2; }));
}

TEST(CreatMapTest, WaveOneWithOneKindKeepsItsEnemies) {
  // Bound to kind 1, wave 1 under 860 must not draw kind 2: its enemies would be left out of the text.
  CreatMap g = Generator(60, 1, 1, 1);
  Generate(g, 4);
  ASSERT_EQ(g.dataMap.parameterMap.size(), 1u);
  const auto& wave = g.dataMap.parameterMap[0].lisEnemySortInWave;
  ASSERT_EQ(wave.size(), 1u);
  EXPECT_EQ(wave[0].enemySort, 1);
  // Every draw is in the text: the scouts' health fills the fire power to within one scout.
  const int fire = CreatMap::HeartFire(g.playing), health = wave[0].numberEnemy * 50;
  EXPECT_GT(fire, 50);
  // Together with the next check this leaves a window one scout wide: a fire power of 200 allows a
  // health of 150 to 200, so 3 or 4 scouts of 50.
  EXPECT_LE(health, fire);
  EXPECT_LE(fire - health, 50);
}

TEST(CreatMapTest, AfterTwelveRowsOnlyUpgradesAreChosen) {
  std::set<std::string> small, big;
  // The two counts bracket the limit: with 11 rows both choices turn up over the forty seeds, with
  // 12 only the upgrade does.
  for (uint64_t seed = 1; seed <= 40; ++seed) {
    Random::Seed(seed);
    small.insert(CreatMap::ChoseType(11));
    big.insert(CreatMap::ChoseType(12));
  }
  EXPECT_EQ(small, (std::set<std::string>{"New", "FireCrackerUp"}));
  EXPECT_EQ(big, (std::set<std::string>{"FireCrackerUp"}));
}

TEST(CreatMapTest, AnUpgradedRowIsUsedUpAndAddsNoPhantomTower) {
  CreatMap g;
  const auto table = CreatMap::TowerTable();
  std::vector<FireCreackerParameter> playing{table[0]};  // one minigun at level 1
  Random::Seed(1);
  // 60 pays levels 2 (20) and 3 (40) of the one tower, never a second level 2 from the same row.
  playing = g.LiChoseFires("FireCrackerUp", 60, playing, table);
  // The upgrades use up all of the 60, 20 + 40, whereas buying new towers has to stay strictly
  // below the money given.
  ASSERT_EQ(playing.size(), 3u);
  EXPECT_EQ(playing[1].level, 2);
  EXPECT_EQ(playing[2].level, 3);
  // isUpgraded marks a row whose next level is already bought. Only the level 3 row stays open, so
  // a later pass cannot buy level 2 from the first row again.
  EXPECT_TRUE(playing[0].isUpgraded && playing[1].isUpgraded && !playing[2].isUpgraded);
  EXPECT_EQ(CreatMap::HeartFire(playing), 200 + 477 + 860) << "one tower at level 3 counts every row it went through";
  // The sum includes the purchase: 20 for level 1, then 20 and 40 for the upgrades.
  EXPECT_EQ(CreatMap::MoneyTotalFireCracker(playing), 80) << "every level paid";
  // A top-level tower has nothing left to upgrade.
  std::vector<FireCreackerParameter> top{table[4]};
  EXPECT_EQ(g.LiChoseFires("FireCrackerUp", 5000, top, table).size(), 1u);
}

TEST(CreatMapTest, BuyingPaysStrictlyBelowTheMoneyLeft) {
  CreatMap g;
  const auto level1 = CreatMap::LiFireCrackerLevel(1, CreatMap::TowerTable());
  ASSERT_EQ(level1.size(), 5u);
  Random::Seed(2);
  auto bought = g.LiRandomFireCreacker(100, level1);
  int spent = CreatMap::MoneyTotalFireCracker(bought);
  // Five towers at 20 would cost exactly 100 and fail here; the lower bound shows that at least
  // one was bought.
  EXPECT_LT(spent, 100);
  EXPECT_GE(spent, 20);
  // checkMoney accepts equality: 20 is enough for the cheapest row, 19 is not.
  EXPECT_FALSE(CreatMap::checkMoney(19, level1));
  EXPECT_TRUE(CreatMap::checkMoney(20, level1));
  EXPECT_FALSE(CreatMap::checkMoney(500, {})) << "an empty list costs 1,000,000";
}

TEST(CreatMapTest, InputsOutOfBoundsAreRefused) {
  // These are the nearest values on either side of the accepted range.
  for (int kinds : {0, 18}) {
    CreatMap g = Generator(120, 5, 1, kinds);
    std::string error;
    EXPECT_FALSE(g.Start(error));
    EXPECT_NE(error.find("numberSortEnemy must be from 1 to 17"), std::string::npos) << error;
    EXPECT_TRUE(g.textWaves.empty());
  }
}

TEST(CreatMapTest, AListBeyondTheEnemyPoolIsRefused) {
  CreatMap g = Generator(100000, 40, 100);
  Random::Seed(1);
  std::string error;
  EXPECT_FALSE(g.Start(error));
  EXPECT_NE(error.find("the pool holds at most 500"), std::string::npos) << error;
  EXPECT_TRUE(g.dataMap.parameterMap.empty()) << "nothing is appended from a refused list";

  // The limit counts a kind over the whole map, not per wave: 500 in one wave pass, and a single
  // enemy more in a second wave makes 501.
  CrateDataMap full{{LisParaInWave{{{3, 500, 1}}}}};
  EXPECT_EQ(CreatMap::PoolError(full), "");
  full.parameterMap.push_back(LisParaInWave{{{3, 1, 1}}});
  EXPECT_EQ(CreatMap::PoolError(full),
            "kind 3: 501 enemies over the map, the pool holds at most 500 (fewer waves or a lower difficleIndex)");
}

TEST(CreatMapTest, WavesAreAppendedAfterThoseAlreadyThere) {
  CreatMap g = Generator(300, 6, 2);
  g.dataMap.parameterMap.push_back(LisParaInWave{{{1, 3, 1}}});
  Generate(g, 5);
  // Element 0 is the wave put in by hand, so a second element is needed to show that Start added
  // anything.
  ASSERT_GE(g.dataMap.parameterMap.size(), 2u);
  EXPECT_EQ(g.dataMap.parameterMap[0].lisEnemySortInWave[0].numberEnemy, 3);
}

}  // namespace
}  // namespace bm

// Boats on rivers, ground units on land: in the assembled battle of every shipped map with both kinds of road.
#include <gtest/gtest.h>

#include "battle/battle_fixture.h"

#include <memory>
#include <set>
#include <string>

#include "battle/enemy_move_controller.h"
#include "enemies/enemy.h"
#include "engine/engine.h"
#include "engine/headless_driver.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/random.h"
#include "roads/round_controller.h"
#include "scenes/battle_scene.h"
#include "scenes/game_data.h"

namespace bm {
namespace {

// The road index an enemy walks: its point list is the registry's own list of that road.
int RoadOf(const Enemy& e, const RoundController& roads) {
  for (int r = 0; r < roads.RoadCount(); ++r)
    if (roads.GetPointOnRoad(r).data() == e.pos_Lis.data()) return r;
  return -1;
}

// Each map's waves are replaced by waves of every enemy kind, so each kind meets every road group the
// wave picks (early waves one group for all, late waves a group per enemy). Once a boat sailed a dirt road.
TEST(BoatRoads, BoatsTakeOnlyWaterAndGroundUnitsOnlyLandWhereAMapHasBoth) {
  Log::SetEchoToStderr(false);
  const GameData shipped = LoadGameData(DefaultDataDir());
  int mixedMaps = 0;
  for (size_t i = 0; i < shipped.maps.size(); ++i) {
    ASSERT_TRUE(shipped.maps[i]) << shipped.mapErrors[i];
    bool water = false, land = false;
    for (const RoadData& r : shipped.maps[i]->roads) (r.water ? water : land) = true;
    if (!water || !land) continue;
    ++mixedMaps;
    auto data = std::make_shared<GameData>(shipped);
    CrateDataMap waves;
    for (int w = 0; w < 4; ++w) {
      LisParaInWave wave;
      for (const EnemyKindData& k : data->enemies) wave.lisEnemySortInWave.push_back({k.kind, 3, 0.3f});
      waves.parameterMap.push_back(wave);
    }
    data->maps[i]->waves = waves;
    data->maps[i]->helth = 1000000;  // every enemy gets through: the battle must not end under the test

    test::Battle battle(test::BattleSetup{.map = static_cast<int>(i) + 1, .seed = 7, .data = data, .steps = 2});
    HeadlessDriver& driver = battle.driver;
    EnemyMoveController* emc = EnemyMoveController::instan;
    RoundController* roads = RoundController::instan;
    ASSERT_TRUE(emc && roads && emc->enemyObjects);
    const int variants = roads->numberRoadRandom + 1;
    int boats = 0, walkers = 0;
    const int released = 4 * 3 * static_cast<int>(data->enemies.size());
    std::set<std::string> checked;  // enemies leave at their road's end: each is looked at while it walks
    for (int tick = 0; tick < 200 && (emc->enemyTotal < released || tick % 4 != 0); ++tick) {
      emc->CallWave();  // the next wave as soon as the last one's rest allows
      driver.Steps(25);
      for (size_t c = 0; c < emc->enemyObjects->ChildCount(); ++c) {
        const Enemy* e = emc->enemyObjects->GetChild(c)->GetComponent<Enemy>();
        ASSERT_TRUE(e);
        if (e->pos_Lis.empty() || !checked.insert(e->object().name).second) continue;
        const int road = RoadOf(*e, *roads);
        ASSERT_GE(road, 0) << "map " << i + 1;
        const bool onWater = shipped.maps[i]->roads[static_cast<size_t>(road / variants)].water;
        EXPECT_EQ(onWater, e->isBoat) << "map " << i + 1 << ": " << e->object().name << " on road " << road;
        (e->isBoat ? boats : walkers) += 1;
      }
    }
    EXPECT_EQ(emc->enemyTotal, released) << "map " << i + 1;
    EXPECT_EQ(boats + walkers, released) << "map " << i + 1;
    EXPECT_GT(boats, 10) << "map " << i + 1;
  }
  EXPECT_GE(mixedMaps, 3);
  Log::SetEchoToStderr(true);
}

}  // namespace
}  // namespace bm

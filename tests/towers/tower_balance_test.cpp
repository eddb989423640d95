// Balance check of the shipped tower data: five miniguns beside map 2's roads, upgraded to level 3 as money
// allows, win the whole battle.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "battle/battle_fixture.h"
#include "battle/game_controller.h"
#include "engine/engine.h"
#include "engine/headless_driver.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/random.h"
#include "scenes/battle_scene.h"
#include "scenes/game_data.h"
#include "scenes/tower_data.h"
#include "scenes/tower_templates.h"
#include "towers/tower_kinds.h"

namespace bm {
namespace {

TEST(TowerBalance, FiveMinigunsAtLevelThreeWinMapTwo) {
  Log::SetEchoToStderr(false);
  auto data = std::make_shared<GameData>(LoadGameData(DefaultDataDir()));
  std::string error;
  auto towers = LoadTowerData(DefaultDataDir(), error);
  ASSERT_TRUE(towers) << error;
  // Beside the two roads, where a player would put them.
  const std::vector<Vec2> spots = {{-0.6f, 2.1f}, {-0.4f, -2.4f}, {1.8f, 2.3f}, {2.4f, -1.0f}, {-3.4f, -2.0f}};

  for (uint64_t seed : {1u, 5u}) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    test::Battle battle({.map = 2, .seed = seed, .data = data, .steps = 1,
                         .beforeLoad = [&](Engine& e) { RegisterTowerTemplates(e, *towers); }});
    Engine& engine = battle.engine;
    HeadlessDriver& driver = battle.driver;
    GameController* gc = GameController::instan;
    ASSERT_TRUE(gc);
    std::vector<ParentFireCreacker*> guns;
    for (Vec2 p : spots) {
      guns.push_back(engine.Instantiate("FireCrackerNormal", {p.x, p.y, 0})->GetComponent<ParentFireCreacker>());
      driver.Step();
    }
    const int kMaxFrames = 50 * 60 * 15;
    int frame = 0;
    for (; frame < kMaxFrames && !gc->isWinDone && !gc->isLoseDone; ++frame) {
      driver.Step();
      if (frame % 25 != 0) continue;
      ParentFireCreacker* lowest = nullptr;
      for (ParentFireCreacker* g : guns)
        if (!g->isUpleveling && g->levelIndex < 3 && (!lowest || g->levelIndex < lowest->levelIndex)) lowest = g;
      if (lowest) lowest->UpLevel();  // refused without the money
    }
    EXPECT_TRUE(gc->isWinDone) << "health " << gc->helth << " at wave " << gc->wave;
    EXPECT_GE(gc->helth, 10);
  }
  GameController::isEndGame = false;  // battle-wide flag: later tests start from a running battle
  Log::SetEchoToStderr(true);
}

}  // namespace
}  // namespace bm

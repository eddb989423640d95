// One battle as the game starts it, for the tests: the shipped data, a map and a seed, the battle scene loaded.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "engine/engine.h"
#include "engine/headless_driver.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/random.h"
#include "scenes/battle_scene.h"
#include "scenes/game_data.h"

namespace bm::test {

// The shipped designer data, read once for the whole test program (nothing changes it).
inline std::shared_ptr<const GameData> ShippedData() {
  static const std::shared_ptr<const GameData> data = std::make_shared<const GameData>(LoadGameData(DefaultDataDir()));
  return data;
}

struct BattleSetup {
  std::optional<int> map;                 // the profile's "Map"; unset: the game's own choice
  std::optional<uint64_t> seed;           // seeds the random numbers before anything is built
  std::optional<Vec2> screen;             // the window's pixels before the scene loads
  std::shared_ptr<const GameData> data;   // nullptr: the shipped data
  int steps = 3;                          // frames run once the scene has loaded
  std::function<void(Engine&)> beforeScenes;  // before the scenes are registered (a renderer to attach)
  std::function<void(Engine&)> beforeLoad;    // after they are, before the battle loads (more templates)
};

// The battle scene loaded and run a few frames with a fixed frame time; the log is quiet meanwhile.
struct Battle {
  explicit Battle(BattleSetup setup = {}) : seeded_(Seed(setup)) {
    Log::SetEchoToStderr(false);
    if (setup.screen) engine.screenSize = *setup.screen;
    if (setup.map) engine.prefs().SetInt("Map", *setup.map);
    if (setup.beforeScenes) setup.beforeScenes(engine);
    RegisterBattleScenes(engine, setup.data ? setup.data : ShippedData());
    if (setup.beforeLoad) setup.beforeLoad(engine);
    engine.LoadSceneNow("GamePlay");
    driver.Steps(setup.steps);
  }
  ~Battle() { Log::SetEchoToStderr(true); }
  Battle(const Battle&) = delete;
  Battle& operator=(const Battle&) = delete;

 private:
  static bool Seed(const BattleSetup& setup) {
    if (setup.seed) Random::Seed(*setup.seed);
    return true;
  }
  bool seeded_;  // first: the seed comes before the engine is built

 public:
  Engine engine;
  HeadlessDriver driver{engine, 0.02f};
};

}  // namespace bm::test

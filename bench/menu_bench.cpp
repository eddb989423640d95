// Scene flow: the change from the menu to a running battle, and memory over 200 menu-battle round trips.
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <string>

#include "battle_ui/button_game.h"
#include "engine/engine.h"
#include "engine/headless_driver.h"
#include "engine/prefs.h"
#include "engine/log.h"
#include "menu/button_scene_begin.h"
#include "menu/set_animation_next_scene.h"
#include "scenes/battle_scene.h"
#include "scenes/game_data.h"
#include "scenes/menu_scene.h"

namespace bm {
namespace {

// Resident memory of this process now, in megabytes (Linux).
double ResidentMegabytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return 0;
}

struct Game {
  Engine engine;
  HeadlessDriver driver{engine, 0.02f};
  Game() {
    Log::SetEchoToStderr(false);
    auto data = std::make_shared<GameData>(LoadGameData(DefaultDataDir()));
    RegisterBattleScenes(engine, data);
    RegisterMenuScenes(engine, data);
    engine.LoadSceneNow(menu_names::kFirstScene);
    driver.Steps(3);
    ButtonSceneBegin::isBackFromGamePlay = true;  // the list opens at once, as after a battle
  }
  // Menu (list open) -> tap map 1 -> loading -> battle -> Back Map -> menu again.
  void RoundTrip() {
    driver.RunUntil([] { return SetAnimationNextScene::instan && SetAnimationNextScene::instan->isSelectMap; }, 200);
    if (SceneObject* icon = engine.Find("1")) driver.Tap(engine.mainCamera()->WorldToScreenPoint(icon->position()).xy());
    driver.RunUntil([&] { return engine.sceneName() == "GamePlay"; }, 200);
    driver.Steps(10);
    if (ButtonGame::instan) ButtonGame::instan->ButtonBack();
    driver.RunUntil([&] { return engine.sceneName() == "Menu"; }, 200);
  }
};

// From the menu's request to a battle whose objects have started and run one frame: the scene build
// of "GamePlay" and its first two frames (starts, then the first ordinary frame).
void BM_MenuToRunningBattle(benchmark::State& state) {
  Game g;
  g.engine.prefs().SetInt("Map", 2);
  for (auto _ : state) {
    state.PauseTiming();
    g.engine.LoadSceneNow("Menu");
    g.driver.Steps(2);
    state.ResumeTiming();
    g.engine.LoadSceneNow("GamePlay");
    g.driver.Steps(2);
    benchmark::DoNotOptimize(ButtonGame::instan);
  }
  state.counters["objects"] = static_cast<double>(g.engine.ObjectCount());
}
BENCHMARK(BM_MenuToRunningBattle)->Unit(benchmark::kMillisecond);

// 200 round trips through the real taps and the Back Map operation; resident memory after the 10th and the 200th.
void BM_RoundTripMemory(benchmark::State& state) {
  for (auto _ : state) {
    Game g;
    for (int i = 0; i < 10; ++i) g.RoundTrip();
    const double after10 = ResidentMegabytes();
    const size_t objects10 = g.engine.ObjectCount();
    for (int i = 10; i < 200; ++i) g.RoundTrip();
    state.counters["rss_MB_after_10"] = after10;
    state.counters["rss_MB_after_200"] = ResidentMegabytes();
    state.counters["objects_after_10"] = static_cast<double>(objects10);
    state.counters["objects_after_200"] = static_cast<double>(g.engine.ObjectCount());
  }
}
BENCHMARK(BM_RoundTripMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bm

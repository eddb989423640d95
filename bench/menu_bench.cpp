// Scene flow: the change from the menu to a running battle, and memory over 200 menu-battle round trips.
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <string>

#include "battle/game_controller.h"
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
  size_t battleObjects = 0;  // objects of the last battle reached
  HeadlessDriver driver{engine, 0.02f};
  Game() {
    Log::SetEchoToStderr(false);
    auto data = std::make_shared<GameData>(LoadGameData(DefaultDataDir()));
    RegisterBattleScenes(engine, data);
    RegisterMenuScenes(engine, data);
    ButtonSceneBegin::isBackFromGamePlay = false;
    engine.LoadSceneNow(menu_names::kFirstScene);
    driver.RunUntil([&] { return engine.sceneName() == "Menu"; }, 5);
    driver.Steps(2);
    // The first trip opens the list with the play button; after a battle it opens by itself.
    if (SceneObject* play = engine.Find("ButtonPlay")) driver.Tap(engine.mainCamera()->WorldToScreenPoint(play->position()).xy());
  }
  // Menu (list open) -> tap map 1 -> loading -> battle -> Back Map -> menu again. The step that
  // failed, or "" when the trip reached a running battle and came back.
  std::string RoundTrip() {
    if (!driver.RunUntil([] { return SetAnimationNextScene::instan && SetAnimationNextScene::instan->isSelectMap; }, 200))
      return "the map list never opened";
    SceneObject* icon = engine.Find("1");
    if (!icon) return "no icon of map 1";
    driver.Tap(engine.mainCamera()->WorldToScreenPoint(icon->position()).xy());
    if (!driver.RunUntil([&] { return engine.sceneName() == "GamePlay"; }, 200)) return "the tap on map 1 led to no battle";
    driver.Steps(10);
    battleObjects = engine.ObjectCount();
    if (!GameController::instan || !ButtonGame::instan || engine.time.timeScale <= 0 || engine.ObjectCount() < 1000)
      return "the battle is not running";
    ButtonGame::instan->ButtonBack();
    if (!driver.RunUntil([&] { return engine.sceneName() == "Menu"; }, 200)) return "Back Map led to no menu";
    driver.Steps(5);
    return "";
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

// 200 round trips through the real taps and the Back Map operation, each checked to reach a running
// battle (a trip that does not stops the benchmark with its reason); resident memory after the 10th and the 200th.
void BM_RoundTripMemory(benchmark::State& state) {
  for (auto _ : state) {
    Game g;
    std::string failed;
    for (int i = 0; i < 200 && failed.empty(); ++i) {
      if (i == 10) {
        state.counters["rss_MB_after_10"] = ResidentMegabytes();
        state.counters["objects_after_10"] = static_cast<double>(g.engine.ObjectCount());
      }
      if (std::string why = g.RoundTrip(); !why.empty()) failed = "round trip " + std::to_string(i + 1) + ": " + why;
    }
    if (!failed.empty()) {
      state.SkipWithError(failed.c_str());
      break;
    }
    state.counters["rss_MB_after_200"] = ResidentMegabytes();
    state.counters["battle_objects"] = static_cast<double>(g.battleObjects);
    state.counters["frames"] = static_cast<double>(g.engine.time.frameCount);
    state.counters["objects_after_200"] = static_cast<double>(g.engine.ObjectCount());
  }
}
BENCHMARK(BM_RoundTripMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bm

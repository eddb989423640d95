// Battle stress: 10,000 enemies walking at once (alone and with 200 towers), and setting up a battle
// whose pool holds 10,000 (the first set-up in the process, and again).
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <string>

#include "battle/enemy_move_controller.h"
#include "battle/game_controller.h"
#include "enemies/enemy.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/random.h"
#include "roads/round_controller.h"
#include "scenes/battle_scene.h"
#include "scenes/game_data.h"

namespace bm {
namespace {

constexpr int kKinds = 20;
constexpr int kPerKind = 500;

// Peak resident memory of this process so far, in megabytes (Linux).
double PeakMegabytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return 0;
}

// Twenty kinds, one long zigzag road (long enough that no walker reaches its end while timed), and
// waves that fill the pool to 500 of every kind; with decorations, the road's arrows and four movers,
// else none.
std::shared_ptr<GameData> StressData(int perKind, bool decorations = false) {
  auto data = std::make_shared<GameData>();
  for (int k = 1; k <= kKinds; ++k) {
    EnemyKindData e;
    e.kind = k;
    e.name = "Stress" + std::to_string(k);
    e.heart = 1e9f;
    e.speedMove = 4 + static_cast<float>(k % 5);
    data->enemies.push_back(e);
  }
  MapData m;
  m.index = 1;
  m.numberRoadRandom = 2;
  m.widthRoad = 0.1f;
  RoadData road;
  for (int i = 0; i < 60; ++i) road.points.push_back({-6.0f + static_cast<float>(i) * 0.2f, (i % 2 == 0) ? -4.0f : 4.0f});
  m.roads.push_back(road);
  m.spots = {{0, 0}};
  for (int w = 0; w < 10; ++w) {
    LisParaInWave wave;
    for (int k = 1; k <= kKinds; ++k) wave.lisEnemySortInWave.push_back({k, perKind / 10, 1.0f});
    m.waves.parameterMap.push_back(wave);
  }
  if (decorations) {
    m.decorations.movers.push_back(RoadMoverData{.sprite = "deco_haycart", .count = 2, .speedMove = 1});
    m.decorations.movers.push_back(RoadMoverData{.sprite = "deco_haycart", .count = 2, .speedMove = 0.5f});
  } else {
    m.decorations.arrows.numberRowInOneRoad = 0;
  }
  data->maps.emplace_back(m);
  data->mapErrors.emplace_back();
  return data;
}

struct Battle {
  Engine engine;
  explicit Battle(int perKind, bool decorations = false) {
    Log::SetEchoToStderr(false);
    Random::Seed(3);
    RegisterBattleScenes(engine, StressData(perKind, decorations));
    engine.LoadSceneNow("GamePlay");
    // The stress map is map 1, whose tutorial would pause the battle when an enemy nears it.
    if (SceneObject* tutorial = engine.Find("Tutorial")) engine.Destroy(tutorial);
    engine.Frame(0.02f);  // starts: the pool is made, the roads are built
  }
  // Releases `count` pooled enemies straight onto the roads, all walking at once.
  void ReleaseAll(int count) {
    EnemyMoveController& emc = *EnemyMoveController::instan;
    RoundController& roads = *RoundController::instan;
    int released = 0;
    for (auto& row : emc.objEnemy)
      for (SceneObject* o : row) {
        if (released == count) return;
        int r = released % roads.RoadCount();
        o->SetActive(true);
        o->SetParent(emc.enemyObjects, true);
        auto* enemy = o->GetComponent<Enemy>();
        enemy->pos_Lis = roads.GetPointOnRoad(r);
        enemy->rotateZ_lis = roads.GetRotateZ(r);
        enemy->alarmIndex = roads.GetAlarmIndex(r);
        enemy->Move(0, 1.36f);
        ++released;
      }
  }
};

constexpr int kTimedFrames = 600;  // fixed, so every run times the same walk

// 200 towers of every kind on a grid above the map, out of the walkers' reach: the frame pays what
// towers waiting for a target cost, as most towers of a long battle do most of the time.
void PlaceTowers(Battle& b, int count) {
  const char* kinds[] = {"FireCrackerNormal", "FireCrackerSlow", "FireCrackerLaze", "FireCrackerRocket", "FireCrackerBurnFire",
                         "FireCrackerLightning"};
  for (int i = 0; i < count; ++i) {
    const Vec3 at{-6.0f + 0.6f * static_cast<float>(i % 20), 7.5f + 0.6f * static_cast<float>(i / 20), 0};
    b.engine.Instantiate(kinds[i % 6], at);
  }
  b.engine.Frame(0.02f);
}

void TimeFrames(benchmark::State& state, Battle& b, int walkers) {
  for (int i = 0; i < 10; ++i) b.engine.Frame(0.02f);
  const double before = static_cast<double>(EnemyMoveController::instan->enemyObjects->ChildCount());
  for (auto _ : state) b.engine.Frame(0.02f);
  state.counters["ns_per_walking_enemy"] = benchmark::Counter(static_cast<double>(state.iterations()) * walkers,
                                                              benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["on_map_first"] = before;
  state.counters["on_map_last"] = static_cast<double>(EnemyMoveController::instan->enemyObjects->ChildCount());
  state.counters["peak_MB"] = PeakMegabytes();
}

void BM_WalkingEnemies(benchmark::State& state) {
  const int walkers = static_cast<int>(state.range(0));
  Battle b(kPerKind, state.range(1) != 0);
  // With decorations, first past the arrows' start (2.1 s) and the movers' longest wait (10 s).
  if (state.range(1) != 0)
    for (int i = 0; i < 520; ++i) b.engine.Frame(0.02f);
  b.ReleaseAll(walkers);
  TimeFrames(state, b, walkers);
}
BENCHMARK(BM_WalkingEnemies)
    ->ArgNames({"walkers", "decorations"})
    ->Args({10000, 0})
    ->Args({10000, 1})
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(kTimedFrames);

void BM_WalkingEnemiesAnd200Towers(benchmark::State& state) {
  const int walkers = static_cast<int>(state.range(0));
  Battle b(kPerKind);
  PlaceTowers(b, 200);
  b.ReleaseAll(walkers);
  TimeFrames(state, b, walkers);
}
BENCHMARK(BM_WalkingEnemiesAnd200Towers)->Arg(10000)->Unit(benchmark::kMicrosecond)->Iterations(kTimedFrames);

// The battle's own frame with no enemy walking: with and without the road decorations running.
void BM_BattleFrameNoWalkers(benchmark::State& state) {
  Battle b(kPerKind, state.range(0) != 0);
  for (int i = 0; i < 520; ++i) b.engine.Frame(0.02f);  // arrows and movers all under way
  for (auto _ : state) b.engine.Frame(0.02f);
}
BENCHMARK(BM_BattleFrameNoWalkers)->ArgName("decorations")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

// The first set-up in this process (run it alone for a cold figure: --benchmark_filter=FirstInProcess).
void BM_SetUpBattleWithPoolOf10000FirstInProcess(benchmark::State& state) {
  for (auto _ : state) {
    auto b = std::make_unique<Battle>(kPerKind);
    benchmark::DoNotOptimize(EnemyMoveController::instan);
    state.PauseTiming();
    state.counters["objects"] = static_cast<double>(b->engine.ObjectCount());
    b.reset();
    state.ResumeTiming();
  }
  state.counters["peak_MB"] = PeakMegabytes();
}
BENCHMARK(BM_SetUpBattleWithPoolOf10000FirstInProcess)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SetUpBattleWithPoolOf10000(benchmark::State& state) {
  for (auto _ : state) {
    auto b = std::make_unique<Battle>(kPerKind);
    benchmark::DoNotOptimize(EnemyMoveController::instan);
    state.PauseTiming();  // the teardown is not part of the set-up
    state.counters["objects"] = static_cast<double>(b->engine.ObjectCount());
    b.reset();
    state.ResumeTiming();
  }
  state.counters["peak_MB"] = PeakMegabytes();
}
BENCHMARK(BM_SetUpBattleWithPoolOf10000)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace bm

// EnemyMoveController: the enemy pool, the first-wave and between-wave countdowns, the release of
// each wave onto the roads with staggered start delays, and the win detection.
#include "battle/enemy_move_controller.h"

#include <algorithm>
#include <climits>

#include "battle/game_controller.h"
#include "battle/wave_ports.h"
#include "battle_ui/button_game.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/random.h"
#include "engine/scene_object.h"
#include "sound/sound_manager.h"
#include "util/test_time_deltatime.h"

namespace bm {
namespace {

// Runs a battle's waves from a pool of hidden enemies built at the start. A countdown or a direct
// call leads to CallNewTurnEnemy, which queues the wave's entries and starts the routine that
// activates the copies, gives each a road and a start delay, then rests. isCheck is the lock
// between these steps: it is set while a countdown, release or rest is under way and cleared by
// CanNewTurn. Update then waits for an empty map and starts the next countdown, or reports the win
// when no wave is left. turnIndex names the next wave to release, counted from 1.
constexpr int kCountdownNotStarted = 11;
constexpr float kDefaultSpeedTestMobie = 1.268f;
constexpr float kDelayTrim = 0.248f;  // taken off each enemy's spacing when the start delays add up
constexpr float kReleaseWait = 0.001f;
constexpr Vec3 kPoolPosition{100, 100, 0};

// Turns a frame time into the factor handed to Move: 0.02 gives 1.36. A result of 0 would leave no
// speed at all, so the default replaces it.
float SpeedFactor(float sTest) {
  float f = sTest * 68;
  return f == 0 ? kDefaultSpeedTestMobie : f;
}

}  // namespace

EnemyMoveController::~EnemyMoveController() {
  // Cleared only when it still points here, so a sink registered by another controller stays in
  // place.
  if (EnemySpeedSink::instance == this) EnemySpeedSink::instance = nullptr;
}

// ---------------------------------------------------------------- start

void EnemyMoveController::Awake() {
  // When the claim fails this object must not take over the speed sink either.
  if (!ClaimInstan()) return;
  EnemySpeedSink::instance = this;
}

void EnemyMoveController::Start() {
  if (GameController::instan) clipNewWave = GameController::instan->clipNewWave;
  // Read once here, so dataMap must be filled before Start; the pool below is sized from the same
  // data.
  numberTurnInMap = static_cast<int>(dataMap.parameterMap.size());
  if (!enemyObjects) enemyObjects = engine().CreateObject("EnemyObjects", &object());
  CreateEnemyPool();
  Invoke(&EnemyMoveController::DisTextWave, 0.01f);
  enemyTotal = 0;
  const float stable = engine().prefs().GetFloat(TestTimeDeltatime::kPrefKey, -1);
  // The -1 used for a missing setting goes through the same test as a stored value; if the test
  // fails, speedTestMobie keeps its present value.
  if (TestTimeDeltatime::IsKnownFrameTime(stable)) {
    isTestTimeScale = true;
    speedTestMobie = SpeedFactor(stable);
  }
}

// Adds up a kind over all waves instead of taking the largest wave, because TakeFromPool hands out
// each copy once. Waves with 5 and 8 of a kind need 13 copies. Negative counts add nothing, and
// each sum is capped at INT_MAX.
std::vector<int> EnemyMoveController::PoolCounts(const CrateDataMap& data, int kinds) {
  const size_t n = static_cast<size_t>(std::max(kinds, 0));
  std::vector<long long> sums(n, 0);
  std::vector<char> seen(n);
  for (const LisParaInWave& w : data.parameterMap) {
    std::fill(seen.begin(), seen.end(), 0);
    for (const ParameterSortEnemy& e : w.lisEnemySortInWave) {
      if (e.enemySort < 1 || static_cast<size_t>(e.enemySort) > n) continue;
      const size_t k = static_cast<size_t>(e.enemySort - 1);
      if (seen[k]) continue;  // only the first entry of a kind in each wave counts
      seen[k] = 1;
      sums[k] = std::min<long long>(sums[k] + std::max(e.numberEnemy, 0), INT_MAX);
    }
  }
  return std::vector<int>(sums.begin(), sums.end());
}

void EnemyMoveController::CreateEnemyPool() {
  int kinds = static_cast<int>(gameObjectMove.size());
  if (kinds > kMaxKinds) {
    Log::Warning("EnemyMoveController: " + std::to_string(kinds) + " enemy kinds, only the first " +
                 std::to_string(kMaxKinds) + " are used");
    kinds = kMaxKinds;
  }
  const std::vector<int> counts = PoolCounts(dataMap, kinds);
  // Every kind gets a row, even an empty one, so that a row's position is still the kind's number
  // less 1.
  objEnemy.assign(static_cast<size_t>(kinds), {});
  objEnemyAlive.assign(static_cast<size_t>(kinds), {});
  std::fill(countEnemy.begin(), countEnemy.end(), 0);
  for (int i = 0; i < kinds; ++i) {
    const std::string& name = gameObjectMove[static_cast<size_t>(i)];
    int count = counts[static_cast<size_t>(i)];
    // A kind the map does not use is skipped before the template test, so its template may be
    // absent.
    if (count == 0) continue;
    if (count > kMaxPerKind) {
      Log::Warning("EnemyMoveController: kind " + std::to_string(i + 1) + " needs " + std::to_string(count) +
                   " enemies, the pool holds " + std::to_string(kMaxPerKind));
      // The shortage shows at release: once the copies run out, the rest of that wave is dropped.
      count = kMaxPerKind;
    }
    if (!engine().HasTemplate(name)) {
      Log::Error("EnemyMoveController: kind " + std::to_string(i + 1) + " has no template '" + name + "'");
      continue;
    }
    auto& row = objEnemy[static_cast<size_t>(i)];
    auto& alive = objEnemyAlive[static_cast<size_t>(i)];
    row.reserve(static_cast<size_t>(count));
    alive.reserve(static_cast<size_t>(count));
    for (int c = 0; c < count; ++c) {
      SceneObject* copy = engine().Instantiate(name, kPoolPosition, 0, nullptr);
      if (!copy) break;
      copy->SetActive(false);  // templates are built active: hide the copy until its release
      // Health is scaled once per copy while it is still hidden, before it can take part in the
      // battle.
      if (enemyHealth != 1)
        if (WaveWalker* w = copy->GetComponent<WaveWalker>()) w->ScaleHealth(enemyHealth);
      row.push_back(copy);
      // This second list holds references that read as null once a copy is destroyed; TakeFromPool
      // relies on that, which raw pointers could not offer.
      alive.emplace_back(copy);
    }
  }
}

// countEnemy holds the next position for each kind and only moves forward here. Null means an
// unknown kind or a row that is used up.
SceneObject* EnemyMoveController::TakeFromPool(int kindIndex) {
  if (kindIndex < 0 || static_cast<size_t>(kindIndex) >= objEnemyAlive.size()) return nullptr;
  const auto& row = objEnemyAlive[static_cast<size_t>(kindIndex)];
  int& next = countEnemy[static_cast<size_t>(kindIndex)];
  while (next >= 0 && static_cast<size_t>(next) < row.size()) {
    SceneObject* copy = row[static_cast<size_t>(next)].get();
    ++next;
    if (copy) return copy;  // a copy destroyed while pooled is skipped
  }
  return nullptr;
}

void EnemyMoveController::DisTextWave() {
  if (GameController* gc = GameController::instan) {
    gc->SetNumberWaveMax(numberTurnInMap);
    gc->DisplayText();
  }
}

// ---------------------------------------------------------------- speed and counter

void EnemyMoveController::SetSpeedEnemy(float sTest) {
  isTestTimeScale = true;
  speedTestMobie = SpeedFactor(sTest);
}

// The amount is signed, so a negative one lowers the counter shown for the wave.
void EnemyMoveController::AddNumberAndDisplayEnemy(int a) {
  numberEnemyInWave += a;
  DisplayNumberEnemyInWave();
}

void EnemyMoveController::DisplayNumberEnemyInWave() {
  if (GameController::instan) GameController::instan->DisplayNumberEnemyInWave(numberEnemyInWave, false);
}

// Pooled copies are created without a parent and join enemyObjects at release, so hidden ones are
// not counted.
int EnemyMoveController::EnemiesOnMap() const {
  return enemyObjects ? static_cast<int>(enemyObjects->ChildCount()) : 0;
}

// ---------------------------------------------------------------- countdowns

void EnemyMoveController::CallWave(int /*t*/) {
  // Starts the opening countdown once; the second condition also requires the counter to be at its
  // not-started mark.
  if (isStartWaveCalled || countTimeStartWave != kCountdownNotStarted) return;
  isStartWaveCalled = true;
  countTimeStartWave = timeNextWave;
  // The first tick shows at once; the repeating call is made first so a tick that ends the
  // countdown straight away also cancels it.
  InvokeRepeating(&EnemyMoveController::CountTimeStartWave, 1, 1);
  CountTimeStartWave();
}

void EnemyMoveController::CountTimeStartWave() {
  GameController* gc = GameController::instan;
  // Each tick shows the number and then lowers it. With timeNextWave at 10, 10 appears at once, 1
  // after nine seconds, and the wave is called at the tenth.
  if (countTimeStartWave <= 0) {
    CancelInvoke(&EnemyMoveController::CountTimeStartWave);
    countTimeStartWave = timeNextWave;
    if (gc) gc->DisplayTimeNextWave("");
    CallWave();
    return;
  }
  isNewTurn = false;
  if (gc) gc->DisplayTimeNextWave("Next Wave " + std::to_string(countTimeStartWave));
  --countTimeStartWave;
}

Routine EnemyMoveController::CountTime() {
  // One more than the time because n is lowered before it is shown: with timeNextWave at 10 the
  // text runs from 10 to 0, eleven steps of about a second.
  int n = timeNextWave + 1;
  while (true) {
    GameController* gc = GameController::instan;
    if (n <= 0) {
      if (ButtonGame::instan) ButtonGame::instan->TextureButtonWaveOnOff("Off");
      if (gc) gc->OnOffAlarm("Off");
      // Called directly because CallWave would stop countTime, the routine running here.
      CallNewTurnEnemy();
      co_return;
    }
    --n;
    isNewTurn = false;
    if (gc) gc->DisplayTimeNextWave("Next Wave " + std::to_string(n));
    // The last four numbers, 3 to 0, blink: 0.7 s shown and 0.3 s blank keep the step at one
    // second.
    if (n < 4) {
      if (gc) gc->OnOffAlarm("On");
      co_await WaitForSeconds(0.7f);
      // instan is read again because the controller may have gone during the wait.
      if (GameController::instan) GameController::instan->DisplayTimeNextWave("");
      co_await WaitForSeconds(0.3f);
    } else {
      co_await WaitForSeconds(1);
    }
    co_await WaitForSeconds(kReleaseWait);
  }
}

// ---------------------------------------------------------------- waves

void EnemyMoveController::CallWave() {
  // An early call must end the running countdown, or that countdown would release a further wave
  // when it ran out.
  if (countTime) {
    StopRoutine(countTime);
    countTime = {};
  }
  // A wave may be called once the rest is over, even with enemies still on the map, or during the
  // rest if the map is empty.
  if ((!isCheck || EnemiesOnMap() == 0) && numberTurnInMap >= turnIndex) {
    if (GameController::instan) GameController::instan->OnOffAlarm("Off");
    CallNewTurnEnemy();
  }
  if (pointMoveTutorial) pointMoveTutorial->SetActive(false);
}

void EnemyMoveController::CallNewTurnEnemy() {
  if ((isCheck && EnemiesOnMap() > 0) || turnIndex > numberTurnInMap) return;
  isCheck = true;
  isNewTurn = true;
  if (GameController* gc = GameController::instan) {
    gc->DisplayTimeNextWave("");
    gc->SetWave(turnIndex);
  }
  // The queue must be filled before the routine that empties it is started.
  UpdateParameterNumberEnemyInTurn(turnIndex);
  // A wave called during the previous wave's rest takes over: two releases would share one queue.
  if (releaseRoutine) StopRoutine(releaseRoutine);
  releaseRoutine = StartRoutine(CallEnemyEachTurn());
  ++turnIndex;
}

void EnemyMoveController::UpdateParameterNumberEnemyInTurn(int tIndex) {
  queueCallEnemy.clear();
  long long total = 0;
  // A wave number outside the data leaves the queue empty and the counter at 0.
  if (tIndex >= 1 && tIndex <= static_cast<int>(dataMap.parameterMap.size())) {
    for (const ParameterSortEnemy& e : dataMap.parameterMap[static_cast<size_t>(tIndex - 1)].lisEnemySortInWave) {
      queueCallEnemy.push_back(CallEnemy{e.enemySort, e.numberEnemy, e.timeAppearEnemy});
      total += e.numberEnemy;
    }
  }
  numberEnemyInWave = static_cast<int>(std::clamp<long long>(total, INT_MIN, INT_MAX));
  DisplayNumberEnemyInWave();
}

Routine EnemyMoveController::CallEnemyEachTurn() {
  const int waveNumber = turnIndex;
  WaveRoads* roads = WaveRoads::instance;
  const int groups = roads ? roads->RoadGroups() : 0;
  int g = Random::Range(0, groups);
  if (ButtonGame::isClickWave) {
    // After a press of the wave button the wave comes from another group than the last one.
    if (groups >= 2 && g == roadLand) g = g > 0 ? Random::Range(0, g) : Random::Range(1, groups);
    // Used up here, so one press affects one wave.
    ButtonGame::isClickWave = false;
  }
  // Roads are numbered group by group, with at least one in each. With 3 to a group, group 2 owns
  // roads 6 to 8.
  const int variants = roads ? std::max(roads->RoadVariants(), 0) + 1 : 1;
  timeEnemyWave = 0;
  if (SoundManager::instan) SoundManager::instan->PlaySingle(clipNewWave);

  if (groups <= 0) {
    Log::Warning("EnemyMoveController: no roads, wave " + std::to_string(waveNumber) + " releases nothing");
    // Only the release is skipped; the rest and CanNewTurn below still run, so the battle can move
    // on.
    queueCallEnemy.clear();
  }
  const int templates = std::min(static_cast<int>(gameObjectMove.size()), kMaxKinds);
  while (!queueCallEnemy.empty()) {
    const CallEnemy order = queueCallEnemy.front();
    queueCallEnemy.pop_front();
    const int kindIndex = order.sortEnemy - 1;
    if (kindIndex < 0 || kindIndex >= templates) {
      Log::Warning("EnemyMoveController: enemy kind " + std::to_string(order.sortEnemy) +
                   " has no template, the rest of wave " + std::to_string(waveNumber) + " is dropped");
      queueCallEnemy.clear();
      break;
    }
    timeOneEnemyDelay = order.timeCallOneEnemy;
    for (int i = 0; i < order.numberEnemy; ++i) {
      // Late in the map the group is drawn for each enemy, which spreads a wave over several
      // groups. For 20 waves the limit is 15.
      if (turnIndex > (numberTurnInMap * 3) / 4) g = Random::Range(0, groups);
      const int group = GroupForKind(kindIndex, g);
      const int road = Random::Range(group * variants, (group + 1) * variants);
      SceneObject* copy = TakeFromPool(kindIndex);
      if (!copy) {
        Log::Warning("EnemyMoveController: no enemy of kind " + std::to_string(order.sortEnemy) +
                     " left in the pool, the rest of wave " + std::to_string(waveNumber) + " is dropped");
        // Emptying the queue also ends the outer loop; the break alone would go on to the next
        // kind.
        queueCallEnemy.clear();
        break;
      }
      // Delays add up across the kinds of a wave: a spacing of 1 gives 0.752, 1.504, 2.256. The
      // copies are activated almost together, and this delay is what sets them apart on the road.
      timeEnemyWave += timeOneEnemyDelay - kDelayTrim;
      // Keeps the group as drawn, before GroupForKind may change it; the next button press
      // compares against it.
      roadLand = g;
      copy->SetActive(true);
      if (enemyObjects) copy->SetParent(enemyObjects, true);
      copy->name = "enemy" + std::to_string(enemyTotal);
      ++enemyTotal;
      StartRoutine(MoveEnemy(copy, road, timeEnemyWave));
      co_await WaitForSeconds(kReleaseWait);
    }
  }
  // The rest counts from the last activation, not from the last enemy's start: 24 s when
  // timeNextWave is 10. A new release stops this routine, so the old wave cannot unlock the new
  // one.
  co_await WaitForSeconds(static_cast<float>(2 * timeNextWave + 4));
  CanNewTurn();
}

Routine EnemyMoveController::MoveEnemy(SceneObject* enemy, int road, float timeDelay) {
  Ref<SceneObject> target(enemy);
  if (WaveWalker* e = target ? target->GetComponent<WaveWalker>() : nullptr) {
    // The road is set before Move so that the walker has its points when it starts.
    if (WaveRoads* roads = WaveRoads::instance) e->SetRoad(roads->GetPointOnRoad(road), roads->GetRotateZ(road), roads->GetAlarmIndex(road));
    e->Move(timeDelay, speedTestMobie);
  }
  // This wait is also what makes the function a coroutine; without it there would be no Routine to
  // return.
  co_await WaitOneFrame{};
}

// Boats need a water group and other kinds a land group; entries missing from either list count as
// land. With water only in group 1 of three, a land kind drawn for group 1 moves to 0 or 2.
int EnemyMoveController::GroupForKind(int kindIndex, int g) const {
  const bool boat = kindIndex >= 0 && static_cast<size_t>(kindIndex) < boatKinds.size() && boatKinds[static_cast<size_t>(kindIndex)];
  auto water = [&](int group) { return group >= 0 && static_cast<size_t>(group) < waterGroups.size() && waterGroups[static_cast<size_t>(group)]; };
  if (water(g) == boat) return g;
  std::vector<int> fit;
  for (int group = 0; group < static_cast<int>(waterGroups.size()); ++group)
    if (water(group) == boat) fit.push_back(group);
  if (fit.empty()) return g;  // no road of the kind's sort: every enemy takes the roads there are
  return fit[static_cast<size_t>(Random::Range(0, static_cast<int>(fit.size())))];
}

void EnemyMoveController::CanNewTurn() {
  isCheck = false;
  // turnIndex already names the next wave, so the button comes back only while one remains.
  if (numberTurnInMap >= turnIndex && ButtonGame::instan) ButtonGame::instan->TextureButtonWaveOnOff("On");
}

// ---------------------------------------------------------------- per frame

void EnemyMoveController::Update() {
  // A win therefore needs the last wave's rest to be over as well as an empty map.
  if (GameController::isEndGame || !isTurnAutomatic || isCheck || EnemiesOnMap() > 0) return;
  if (numberTurnInMap < turnIndex) {
    if (GameController::instan) GameController::instan->YouWin();
  } else {
    countTime = StartRoutine(CountTime());
  }
  // Set in both cases, or the next frame would start a second countdown or report the win again.
  isCheck = true;
}

}  // namespace bm

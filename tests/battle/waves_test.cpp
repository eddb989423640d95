// Tests for the wave scheduler: the pool, the speed factor, both countdowns, the release with its
// start delays and road groups, the wave button, broken wave data and the win of a cleared battle.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "battle/enemy_move_controller.h"
#include "battle/game_controller.h"
#include "battle_ui/button_game.h"
#include "enemies/enemy.h"
#include "engine/engine.h"
#include "engine/headless_driver.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/random.h"
#include "engine/scene_object.h"
#include "roads/draw_path.h"
#include "roads/round_controller.h"
#include "services/online_manager.h"
#include "sound/sound_manager.h"
#include "sound/sound_probe.h"

namespace bm {
namespace {

using Wave = std::vector<ParameterSortEnemy>;

// Builds map data with one parameterMap entry per wave. An entry of a wave reads {kind, count,
// spacing}, and kinds count from 1 in the order of WaveConfig::kinds, so {2, 1, 0.7f} means one
// copy of the second kind.
CrateDataMap Waves(const std::vector<Wave>& waves) {
  CrateDataMap data;
  for (const Wave& w : waves) data.parameterMap.push_back({w});
  return data;
}

std::vector<Wave> Repeat(const Wave& w, int times) { return std::vector<Wave>(static_cast<size_t>(times), w); }

// Kept an aggregate so that a test names just the fields it changes. Designated initializers must
// follow the declaration order, so moving a field here breaks the tests that set it together with
// others.
struct WaveConfig {
  std::vector<Wave> waves;
  int roads = 1;  // designer roads, one group each; 0: no road registry at all
  int numberRoadRandom = 0;
  std::vector<std::string> kinds{"enemy_a"};
  bool isTurnAutomatic = true;
  // Left empty, the preference is not written at all, which keeps "nothing stored" apart from a
  // stored 0.
  std::optional<float> dentaTimeStable;
  uint64_t seed = 1;
  float enemyHealth = 1;  // the map's toughness
};

// A battle built by hand: the managers, the battle state with its labels and one map template
// holding the scheduler, the enemy parent and the road registry. Enemies stand still on their road
// (speed 0) until a test moves them off the map.
struct WaveBattle {
  // Members are built in declaration order and destroyed in reverse, so the engine must stay above
  // the driver that holds a reference to it.
  Engine engine;
  HeadlessDriver driver{engine, 0.02f};
  WaveConfig cfg;
  ButtonGame* buttons = nullptr;
  SoundManager* sound = nullptr;
  OnlineManager* online = nullptr;
  GameController* gc = nullptr;
  EnemyMoveController* waves = nullptr;

  explicit WaveBattle(WaveConfig config) : cfg(std::move(config)) {
    Log::SetEchoToStderr(false);
    // The captured log outlives a battle. Clearing it here makes later Log::Contains and
    // Log::Captured checks speak for this battle alone.
    Log::ClearCapture();
    // Seeding before anything is built makes the random road draws repeat from run to run. A test
    // that wants other draws passes another seed.
    Random::Seed(cfg.seed);
    // The preference has to be in place before the map is built, because the tests read the
    // resulting speed factor straight after this constructor.
    if (cfg.dentaTimeStable) engine.prefs().SetFloat("DentaTimeStable", *cfg.dentaTimeStable);
    buttons = engine.CreateObject("ButtonGame")->AddComponent<ButtonGame>();
    sound = test::MakeSoundManager(engine);
    online = engine.CreateObject("OnlineManager")->AddComponent<OnlineManager>();
    // Both kinds have 10 health, the base for the sums in the tests. A name in cfg.kinds other
    // than these two has no template behind it, which the broken data test relies on.
    for (const char* kind : {"enemy_a", "enemy_b"}) {
      engine.RegisterTemplate(kind, [](SceneObject& root, const nlohmann::json&) {
        auto* e = root.AddComponent<Enemy>();
        e->speedMove = 0;
        e->heart = 10;
      });
    }
    // The template captures this battle and reads cfg when the map is built, so cfg must be filled
    // by then and the battle must stay where it is in memory.
    engine.RegisterTemplate("map_waves", [this](SceneObject& root, const nlohmann::json&) { BuildMap(root); });

    SceneObject* o = engine.CreateObject("GameController");
    // The object stays inactive while its fields are filled, so its start-up code meets a complete
    // set of labels and the map name. Activating it further down sets it going.
    o->SetActive(false);
    gc = o->AddComponent<GameController>();
    gc->objectMap = {"map_waves"};
    gc->clipNewWave = {"new_wave"};
    gc->labelMoney = Label("labelMoney");
    gc->labelHealth = Label("labelHealth");
    gc->labelWave = Label("labelWave");
    gc->labelCountTimeNextWave = Label("labelCountTimeNextWave");
    gc->tex_NumberEnemyInWave = Label("tex_NumberEnemyInWave");
    gc->obj_BackgroundTextNumberEnemy = engine.CreateObject("BackgroundNumberEnemy");
    gc->alarmNewWaveEnemy = engine.CreateObject("AlarmNewWave");
    gc->alarmNewWaveEnemy->SetActive(false);
    gc->numberRoadRandom = cfg.numberRoadRandom;
    o->SetActive(true);
    // This pointer can be read only after the activation above, since the scheduler exists only
    // once the map template has been built.
    waves = gc->enemyMoveControllerScript;
    driver.Step();
  }
  ~WaveBattle() { Log::SetEchoToStderr(true); }

  // Fills the map template from cfg. The scheduler gets its data, the parent for released enemies
  // and the tutorial pointer. Road r is a vertical line at x = r from y = -6 to y = 6, its two
  // points being children of the road object.
  void BuildMap(SceneObject& root) {
    auto* w = engine.CreateObject("EnemyMoveController", &root)->AddComponent<EnemyMoveController>();
    w->dataMap = Waves(cfg.waves);
    w->gameObjectMove = cfg.kinds;
    w->isTurnAutomatic = cfg.isTurnAutomatic;
    w->enemyHealth = cfg.enemyHealth;
    w->enemyObjects = engine.CreateObject("EnemyObjects", &root);
    w->pointMoveTutorial = engine.CreateObject("PointMoveTutorial", &root);
    // Returning here leaves out the registry itself rather than adding an empty one, which is the
    // case WithoutRoadsAWaveReleasesNothing needs.
    if (cfg.roads == 0) return;
    SceneObject* registry = engine.CreateObject("Roads", &root);
    registry->AddComponent<RoundController>();
    for (int r = 0; r < cfg.roads; ++r) {
      SceneObject* road = engine.CreateObject("Road" + std::to_string(r), registry);
      road->AddComponent<DrawPath>();
      engine.CreateObject("P0", road)->SetLocalPosition({static_cast<float>(r), -6, 0});
      engine.CreateObject("P1", road)->SetLocalPosition({static_cast<float>(r), 6, 0});
    }
  }

  TextLabel* Label(const std::string& name) { return engine.CreateObject(name)->AddComponent<TextLabel>(); }

  std::string Countdown() const { return gc->labelCountTimeNextWave->text; }
  bool AlarmOn() const { return gc->alarmNewWaveEnemy->activeSelf(); }

  // Returns a copy of the child list. ClearMap and KillAll depend on that: detaching children
  // while indexing the live list would skip some of them.
  std::vector<SceneObject*> OnMap() const {
    std::vector<SceneObject*> out;
    for (size_t i = 0; i < waves->enemyObjects->ChildCount(); ++i) out.push_back(waves->enemyObjects->GetChild(i));
    return out;
  }
  // Takes every enemy off the map, as if they had all been killed.
  void ClearMap() {
    // Detaching empties the enemy parent without taking any health, so the scheduler sees an empty
    // map while the enemies themselves stay unhurt. KillAll is the way to go through real deaths.
    for (SceneObject* e : OnMap()) e->SetParent(nullptr, true);
  }
  void KillAll() {
    // 1000 is far above the 10 health of a kind, so one hit is enough.
    for (SceneObject* e : OnMap()) e->GetComponent<Enemy>()->LossHeartEnemy(1000);
  }

  // Runs frames for `seconds` and returns what `probe` showed, one entry per change.
  template <class Probe>
  auto Record(float seconds, Probe probe) {
    // The value before the first frame goes in first, so the result holds at least one entry and
    // back() is valid even for zero frames.
    std::vector<decltype(probe())> seen{probe()};
    // Adding 0.5 rounds to the nearest frame count. 3 s at 0.02 s should be 150 frames, but float
    // division can land just below, and plain truncation would then lose one.
    const int frames = static_cast<int>(seconds / driver.frameSeconds() + 0.5f);
    for (int i = 0; i < frames; ++i) {
      driver.Step();
      auto now = probe();
      // Only neighbours are compared, so a value that comes back after another one is recorded
      // again. The blinking countdown test needs this to see each blank between two numbers.
      if (now != seen.back()) seen.push_back(now);
    }
    return seen;
  }
};

// ---------------------------------------------------------------- pool

TEST(WavePool, CountsTheFirstEntryOfEachKindInEveryWave) {
  struct Case {
    const char* name;
    std::vector<Wave> waves;
    int kinds;
    std::vector<int> counts;
  };
  // In the first case kind 1 gets 3 + 4 = 7 and kind 2 gets 2. In the second, wave one adds 2 and
  // skips the 9, wave two adds 1, giving 3. In the third, kinds 0 and 3 lie outside the range 1 to
  // 2, so only the single copy of kind 2 remains.
  const std::vector<Case> cases{
      {"sums over waves", {{{1, 3, 1}, {2, 2, 1}}, {{1, 4, 1}}}, 2, {7, 2}},
      {"a repeated kind counts once per wave", {{{1, 2, 1}, {1, 9, 1}}, {{1, 1, 1}}}, 1, {3}},
      {"kinds outside the templates are ignored", {{{0, 5, 1}, {3, 5, 1}, {2, 1, 1}}}, 2, {0, 1}},
      {"negative counts add nothing", {{{1, -4, 1}}, {{1, 2, 1}}}, 1, {2}},
      {"no kinds", {{{1, 2, 1}}}, 0, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(EnemyMoveController::PoolCounts(Waves(c.waves), c.kinds), c.counts) << c.name;
}

TEST(WavePool, StartBuildsHiddenCopiesOffScreenAndDrawsTheFirstLabels) {
  WaveBattle b({.waves = {{{1, 3, 1.2f}, {2, 2, 1.2f}}, {{1, 4, 1.2f}}}, .kinds = {"enemy_a", "enemy_b"}});
  EnemyMoveController* w = b.waves;
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(EnemyMoveController::instan, w);
  EXPECT_EQ(EnemySpeedSink::instance, w);
  EXPECT_EQ(w->numberTurnInMap, 2);
  EXPECT_EQ(w->clipNewWave, b.gc->clipNewWave);
  ASSERT_EQ(w->objEnemy.size(), 2u);
  EXPECT_EQ(w->objEnemy[0].size(), 7u);
  EXPECT_EQ(w->objEnemy[1].size(), 2u);
  // Every pooled copy must be inactive, parked at (100, 100) and already carry its Enemy
  // component, so a release has no object to create.
  for (const auto& row : w->objEnemy)
    for (SceneObject* e : row) {
      EXPECT_FALSE(e->activeSelf());
      EXPECT_EQ(e->position(), (Vec3{100, 100, 0}));
      EXPECT_NE(e->GetComponent<Enemy>(), nullptr);
    }
  // Building the pool does not count as releasing: enemyTotal moves only when enemies enter the
  // map.
  EXPECT_EQ(w->enemyTotal, 0);
  b.driver.Step();
  EXPECT_EQ(b.gc->labelWave->text, "WAVE 1/2");
  EXPECT_EQ(b.gc->labelMoney->text, "120$");
}

// A tough map multiplies every copy's health once, and its health bar measures from the multiplied value;
// the reward stays the kind's.
TEST(WavePool, AToughMapMultipliesEveryCopysHealthOnce) {
  WaveBattle b({.waves = {{{1, 2, 1.2f}, {2, 1, 1.2f}}}, .kinds = {"enemy_a", "enemy_b"}, .enemyHealth = 2.5f});
  for (const auto& row : b.waves->objEnemy)
    for (SceneObject* e : row) EXPECT_FLOAT_EQ(e->GetComponent<Enemy>()->heart, 25);
  b.waves->CallWave();
  // With speed 0 the released enemies stay on the map for the whole 12 seconds, so the last
  // recorded count is still above zero and front() below is valid.
  ASSERT_TRUE(b.Record(12, [&] { return b.OnMap().size(); }).back() > 0);
  Enemy* first = b.OnMap().front()->GetComponent<Enemy>();
  EXPECT_FLOAT_EQ(first->heartMax, 25);
  first->LossHeartEnemy(20);
  EXPECT_FLOAT_EQ(first->heart, 5);  // alive: ten points of the kind's health would have killed it
}

TEST(WavePool, RefusesMoreThanTwentyKindsAndFiveHundredOfOneKind) {
  std::vector<std::string> kinds(21, "enemy_b");
  // Kind 1 asks for 600 copies and gets 500. Kind 21 lies past the limit of 20 and gets no row,
  // while kind 20, the last one allowed, still gets its single copy.
  WaveBattle b({.waves = {{{1, 600, 1}, {21, 1, 1}, {20, 1, 1}}}, .kinds = kinds});
  ASSERT_EQ(b.waves->objEnemy.size(), 20u);
  EXPECT_EQ(b.waves->objEnemy[0].size(), 500u);
  EXPECT_EQ(b.waves->objEnemy[19].size(), 1u);
  // Neither refusal may pass silently, so at least two log entries are expected.
  EXPECT_GE(Log::Captured().size(), 2u);
}

// ---------------------------------------------------------------- speed factor

TEST(WaveSpeed, StoredCalibrationAndSetSpeedEnemy) {
  struct Case {
    std::optional<float> stored;
    float speed;
    bool known;
  };
  // A missing, negative or zero value falls back to the factor 1.268 and leaves the calibration
  // unknown. Only the positive 0.02 counts as a measurement and gives 1.36.
  for (const Case& c : std::vector<Case>{{std::nullopt, 1.268f, false}, {-1.0f, 1.268f, false},
                                         {0.0f, 1.268f, false}, {0.02f, 1.36f, true}}) {
    SCOPED_TRACE(c.stored ? std::to_string(*c.stored) : "none");
    WaveBattle b({.waves = {{{1, 1, 1}}}, .dentaTimeStable = c.stored});
    EXPECT_FLOAT_EQ(b.waves->speedTestMobie, c.speed);
    EXPECT_EQ(b.waves->isTestTimeScale, c.known);
  }
  {
    // This battle lives in its own block so that it is destroyed before the last check, which
    // expects the static sink pointer to be cleared.
    WaveBattle b({.waves = {{{1, 1, 1}}}});
    EnemySpeedSink::instance->SetSpeedEnemy(0.02f);
    EXPECT_FLOAT_EQ(b.waves->speedTestMobie, 1.36f);
    EXPECT_TRUE(b.waves->isTestTimeScale);
    // A zero passed at run time is treated like a stored zero: the factor goes back to 1.268 even
    // though a valid one was set before.
    b.waves->SetSpeedEnemy(0);
    EXPECT_FLOAT_EQ(b.waves->speedTestMobie, 1.268f);
  }
  EXPECT_EQ(EnemySpeedSink::instance, nullptr);  // the scheduler left with its battle
}

// ---------------------------------------------------------------- first countdown

TEST(WaveCountdown, FirstCountdownShowsEightToOneThenStartsWaveOneOnce) {
  WaveBattle b({.waves = Repeat({{1, 2, 1.2f}}, 2)});
  EnemyMoveController* w = b.waves;
  // With an argument the call starts the first countdown, while CallWave() without one starts the
  // wave at once. The 10 is not the number shown: counting begins at 8.
  w->CallWave(10);
  EXPECT_EQ(b.Countdown(), "Next Wave 8");
  std::vector<std::string> shown = b.Record(3, [&] { return b.Countdown(); });
  w->CallWave(10);  // already counting: no restart
  std::vector<std::string> rest = b.Record(4.9f, [&] { return b.Countdown(); });
  // The second recording opens with the text that was already showing when the first one ended, so
  // its first entry is skipped to avoid a duplicate.
  shown.insert(shown.end(), rest.begin() + 1, rest.end());
  EXPECT_EQ(shown, (std::vector<std::string>{"Next Wave 8", "Next Wave 7", "Next Wave 6", "Next Wave 5",
                                             "Next Wave 4", "Next Wave 3", "Next Wave 2", "Next Wave 1"}));
  // 3 + 4.9 = 7.9 s have passed, just short of the 8 s at which the wave starts. turnIndex is the
  // number of the wave to come, so it reads 1 until wave 1 starts and 2 afterwards, while the
  // label shows the running wave.
  EXPECT_EQ(w->turnIndex, 1);
  EXPECT_TRUE(b.OnMap().empty());

  b.driver.RunSeconds(0.2f);  // 8 s after the call
  EXPECT_EQ(w->turnIndex, 2);
  EXPECT_TRUE(w->isNewTurn);
  EXPECT_EQ(b.OnMap().size(), 2u);
  EXPECT_EQ(b.Countdown(), "");
  EXPECT_EQ(b.gc->labelWave->text, "WAVE 1/2");
  EXPECT_FALSE(w->pointMoveTutorial->activeSelf());

  w->CallWave(10);  // the first countdown runs once per battle
  // 10 s is longer than a whole first countdown, so a restarted one would show or start a wave,
  // yet it ends before the 20 s rest of wave 1 is over.
  b.driver.RunSeconds(10);
  EXPECT_EQ(b.Countdown(), "");
  EXPECT_EQ(w->turnIndex, 2);
}

// ---------------------------------------------------------------- release

TEST(WaveRelease, OnePerFrameWithGrowingStartDelaysThenTheRest) {
  WaveBattle b({.waves = Repeat({{1, 2, 1.2f}, {2, 1, 0.7f}}, 2), .kinds = {"enemy_a", "enemy_b"}});
  EnemyMoveController* w = b.waves;
  // Switched off by hand, so that finding it on later proves that the end of the rest opened it.
  b.buttons->isWaveButtonOn = false;
  w->CallWave();
  std::vector<float> delays{w->timeEnemyWave};
  b.driver.Step();
  delays.push_back(w->timeEnemyWave);
  b.driver.Step();
  delays.push_back(w->timeEnemyWave);
  ASSERT_EQ(delays.size(), 3u);
  // The delay is a running sum. Each enemy adds its order's spacing less 0.248: 1.2 gives 0.952,
  // again 0.952 makes 1.904, and 0.7 gives 0.452, which makes 2.356. The first enemy leaves within
  // CallWave itself, the others one per frame.
  EXPECT_NEAR(delays[0], 0.952f, 1e-5f);
  EXPECT_NEAR(delays[1], 1.904f, 1e-5f);
  EXPECT_NEAR(delays[2], 2.356f, 1e-5f);  // the second order's spacing of 0.7

  std::vector<SceneObject*> enemies = b.OnMap();
  ASSERT_EQ(enemies.size(), 3u);
  for (size_t i = 0; i < enemies.size(); ++i) {
    EXPECT_EQ(enemies[i]->name, "enemy" + std::to_string(i));
    EXPECT_TRUE(enemies[i]->activeInHierarchy());
    EXPECT_FALSE(enemies[i]->GetComponent<Enemy>()->pos_Lis.empty());
  }
  EXPECT_EQ(enemies[2]->templateName(), "enemy_b");
  EXPECT_EQ(w->enemyTotal, 3);
  EXPECT_EQ(test::LastSingle(*b.sound).name, "new_wave");

  // Each enemy starts walking (and leaves the counter) after its own delay.
  std::vector<int> waiting;
  // Two frames, 0.04 s, are already gone, so the first sample falls at 0.9 s. The delays of 0.952,
  // 1.904 and 2.356 s each lie between two samples, and the counter drops by one after each of
  // them.
  for (float t : {0.86f, 0.2f, 0.8f, 0.2f, 0.2f, 0.2f}) {
    b.driver.RunSeconds(t);
    waiting.push_back(w->numberEnemyInWave);
  }
  EXPECT_EQ(waiting, (std::vector<int>{3, 2, 2, 1, 1, 0}));  // at 0.9, 1.1, 1.9, 2.1, 2.3, 2.5 s

  b.driver.RunSeconds(17.4f);  // 19.9 s after the wave began
  EXPECT_TRUE(w->isCheck);
  EXPECT_FALSE(b.buttons->isWaveButtonOn);
  // This passes the 20 s mark, counted from the start of the wave. The rest then ends and the wave
  // button opens, whether or not enemies remain.
  b.driver.RunSeconds(0.3f);
  EXPECT_FALSE(w->isCheck);
  EXPECT_TRUE(b.buttons->isWaveButtonOn);
  EXPECT_EQ(b.OnMap().size(), 3u);  // enemies still on the map: no countdown
  EXPECT_EQ(b.Countdown(), "");
}

TEST(WaveRelease, AWaveCalledDuringTheRestTakesTheRestOver) {
  // The repeated kind counts once per wave, so the pool holds three copies, one for each wave.
  // That is exactly what waves 1 and 2 release together.
  WaveBattle b({.waves = {{{1, 1, 1}}, {{1, 1, 1}, {1, 1, 1}}, {{1, 1, 1}}}});
  EnemyMoveController* w = b.waves;
  b.buttons->isWaveButtonOn = false;
  w->CallWave();
  b.ClearMap();
  b.driver.RunSeconds(10);  // wave 1 rests with the map empty
  w->CallWave();
  EXPECT_EQ(w->turnIndex, 3);
  b.driver.RunSeconds(5);
  EXPECT_EQ(w->enemyTotal, 3);  // wave 2 released once, by its own routine
  // 5 + 14.9 = 19.9 s after the second call. If the rest of wave 1 were still running, it would
  // have cleared isCheck and opened the button long before this point.
  b.driver.RunSeconds(14.9f);   // wave 1's rest would have ended 10 s after the call
  EXPECT_TRUE(w->isCheck);
  EXPECT_FALSE(b.buttons->isWaveButtonOn);
  b.driver.RunSeconds(0.3f);
  EXPECT_FALSE(w->isCheck);
  EXPECT_TRUE(b.buttons->isWaveButtonOn);
}

TEST(WaveRelease, AWaveButtonPressNeverReusesTheLastGroup) {
  for (int roads : {3, 1}) {
    SCOPED_TRACE(std::to_string(roads) + " road groups");
    // 60 waves put the stage where enemies pick their own group at wave 45 (60 x 3 / 4), so the 40
    // waves called here all draw one group per wave.
    WaveBattle b({.waves = Repeat({{1, 1, 1}}, 60), .roads = roads});
    EnemyMoveController* w = b.waves;
    int sameWithoutPress = 0;
    for (int i = 0; i < 40; ++i) {
      const bool press = i % 2 == 0;
      const int previous = roads == 1 ? 0 : i % 3;
      b.ClearMap();
      // The last group is set by hand, so each round knows which group a press has to avoid. The
      // flag below stands in for the button press, and CallWave must use it up.
      w->roadLand = previous;
      ButtonGame::isClickWave = press;
      w->CallWave();
      ASSERT_EQ(b.OnMap().size(), 1u);
      EXPECT_FALSE(ButtonGame::isClickWave);
      // With a single group there is nothing else to choose, so the press must accept group 0
      // again instead of searching on.
      if (roads == 1) {
        EXPECT_EQ(w->roadLand, 0);
      } else if (press) {
        EXPECT_NE(w->roadLand, previous);
      } else {
        // Counts the rounds without a press that drew the previous group again. The fixed seed
        // makes this count the same on each run.
        sameWithoutPress += w->roadLand == previous;
      }
    }
    if (roads > 1) {
      EXPECT_GT(sameWithoutPress, 0);  // without a press the last group may come again
    }
  }
}

TEST(WaveRelease, LateWavesSpreadEveryEnemyOverTheGroups) {
  // 4 waves: (4 x 3) / 4 = 3, so wave 4 and all but the first enemy of wave 3 pick their own group.
  bool wave3Spread = false, wave4Spread = false, wave4FirstMetPrevious = false;
  // With two groups a single battle can draw equal groups by chance. The flags are therefore
  // gathered over twelve seeds and checked once after the loop, while rules that hold for each
  // draw are checked inside it.
  for (uint64_t seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    WaveBattle b({.waves = Repeat({{1, 8, 1}}, 4), .roads = 2, .seed = seed});
    EnemyMoveController* w = b.waves;
    std::vector<std::vector<int>> groups;
    for (int wave = 1; wave <= 4; ++wave) {
      b.ClearMap();
      const int previous = w->roadLand;
      ButtonGame::isClickWave = wave >= 3;
      w->CallWave();
      // CallWave has already released the first enemy, so roadLand holds its group. Each of the
      // seven steps releases one more and may change it.
      std::vector<int> g{w->roadLand};
      for (int i = 1; i < 8; ++i) {
        b.driver.Step();
        g.push_back(w->roadLand);
      }
      if (wave == 3) {
        EXPECT_NE(g[0], previous) << "the first enemy of wave 3 keeps the wave's group";
      }
      // If the press still applied to wave 4, its first enemy could not land in the previous
      // group. One such meeting among the seeds is enough to show an independent draw.
      if (wave == 4) wave4FirstMetPrevious |= g[0] == previous;
      groups.push_back(g);
    }
    // The first two waves lie before the spreading stage, so all eight enemies must share the
    // group of the first.
    for (int wave : {0, 1}) EXPECT_EQ(groups[wave], std::vector<int>(8, groups[wave][0])) << "wave " << wave + 1;
    for (int i = 1; i < 8; ++i) {
      wave3Spread |= groups[2][i] != groups[2][0];
      wave4Spread |= groups[3][i] != groups[3][0];
    }
  }
  EXPECT_TRUE(wave3Spread);
  EXPECT_TRUE(wave4Spread);
  EXPECT_TRUE(wave4FirstMetPrevious) << "the first enemy of wave 4 draws its own group despite the press";
}

TEST(WaveRelease, BrokenWaveDataEndsTheReleaseWithoutACrash) {
  struct Case {
    const char* name;
    std::vector<std::string> kinds;
    std::vector<Wave> waves;
    int released;
  };
  // In the first case one enemy leaves, then kind 2 has no template and even the valid order after
  // it is dropped. In the second the bad kind comes first, so nothing leaves. In the third the
  // pool holds 2 copies, since the repeated kind counts once, and the two further enemies ordered
  // find none.
  const std::vector<Case> cases{
      {"a kind with no template drops the rest",
       {"enemy_a"},
       Repeat({{1, 1, 1}, {2, 3, 1}, {1, 1, 1}}, 2),
       1},
      {"a template that does not exist", {"missing", "enemy_a"}, Repeat({{1, 2, 1}, {2, 1, 1}}, 2), 0},
      {"a kind listed twice outruns its pool", {"enemy_a"}, {{{1, 2, 1}, {1, 2, 1}}, {{1, 0, 1}}}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WaveBattle b({.waves = c.waves, .kinds = c.kinds});
    b.buttons->isWaveButtonOn = false;
    b.waves->CallWave();
    b.driver.RunSeconds(2);
    EXPECT_EQ(b.waves->enemyTotal, c.released);
    EXPECT_TRUE(Log::Contains("dropped"));
    b.driver.RunSeconds(20);
    EXPECT_TRUE(b.buttons->isWaveButtonOn);  // the rest still ends and opens the next wave
  }
}

TEST(WaveRelease, WithoutRoadsAWaveReleasesNothing) {
  WaveBattle b({.waves = Repeat({{1, 3, 1}}, 2), .roads = 0});
  b.waves->CallWave();
  b.driver.RunSeconds(1);
  EXPECT_EQ(b.waves->enemyTotal, 0);
  EXPECT_TRUE(b.OnMap().empty());
  EXPECT_TRUE(Log::Contains("no roads"));
  // The wave counts as started even though no enemy could leave, so the battle goes on to the next
  // one.
  EXPECT_EQ(b.waves->turnIndex, 2);
  // 1 + 19.5 = 20.5 s after the call, half a second past the rest, so the countdown has begun but
  // still shows its first number.
  b.driver.RunSeconds(19.5f);
  EXPECT_EQ(b.Countdown(), "Next Wave 8");  // the empty map counts down to the next wave
}

// ---------------------------------------------------------------- between-wave countdown

struct Shown {
  std::string text;
  bool alarm;
  // Record compares entries with !=, which C++20 derives from this operator.
  bool operator==(const Shown&) const = default;
};

TEST(WaveCountdown, BetweenWavesCountsEightToZeroBlinkingTheLastFourWithTheAlarm) {
  WaveBattle b({.waves = Repeat({{1, 1, 1}}, 2)});
  EnemyMoveController* w = b.waves;
  w->CallWave();
  b.ClearMap();
  b.driver.RunSeconds(20.02f);  // the rest ends; the next frame starts the countdown
  EXPECT_EQ(b.Countdown(), "");
  b.driver.Step();
  ASSERT_EQ(b.Countdown(), "Next Wave 8");
  const double began = b.engine.time.time;
  // Zero means the next wave has not been seen yet. The probe runs once per frame and stores the
  // time of the first frame on which turnIndex is 3.
  double started = 0;
  std::vector<Shown> shown = b.Record(9.5f, [&] {
    if (started == 0 && w->turnIndex == 3) started = b.engine.time.time;
    return Shown{b.Countdown(), b.AlarmOn()};
  });
  // The alarm comes on together with 3. From there each number is followed by a blank, and the
  // last entry differs from the one before only by the alarm going off as the wave starts.
  const std::vector<Shown> expected{
      {"Next Wave 8", false}, {"Next Wave 7", false}, {"Next Wave 6", false}, {"Next Wave 5", false},
      {"Next Wave 4", false}, {"Next Wave 3", true},  {"", true},             {"Next Wave 2", true},
      {"", true},             {"Next Wave 1", true},  {"", true},             {"Next Wave 0", true},
      {"", true},             {"", false}};
  // The sizes must match before the loop, which indexes both lists.
  ASSERT_EQ(shown.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(shown[i].text, expected[i].text) << i;
    EXPECT_EQ(shown[i].alarm, expected[i].alarm) << i;
  }
  EXPECT_EQ(w->turnIndex, 3);
  // Nine numbers, 8 down to 0, take about a second each. The tolerance leaves room for waits that
  // end on whole frames.
  EXPECT_NEAR(started - began, 9.0, 0.3);
  EXPECT_FALSE(b.buttons->isWaveButtonOn);
  EXPECT_EQ(b.OnMap().size(), 1u);
}

TEST(WaveCountdown, AWaveButtonPressDuringTheCountdownStartsTheWaveAtOnce) {
  WaveBattle b({.waves = Repeat({{1, 1, 1}}, 3)});
  EnemyMoveController* w = b.waves;
  w->CallWave();
  b.ClearMap();
  // 2000 frames are 40 s, enough for the 20 s rest and the countdown down to 2. At that point the
  // alarm is on, so the press also has to switch it off.
  ASSERT_TRUE(b.driver.RunUntil([&] { return b.Countdown() == "Next Wave 2"; }, 2000));
  EXPECT_TRUE(b.AlarmOn());
  b.gc->CallNextWave();
  EXPECT_EQ(w->turnIndex, 3);
  EXPECT_FALSE(b.AlarmOn());
  EXPECT_EQ(b.OnMap().size(), 1u);
  // 5 s is longer than what was left of the countdown, so a surviving one would show a number or
  // start wave 3, and shorter than the rest of wave 2.
  std::vector<std::string> after = b.Record(5, [&] { return b.Countdown(); });
  EXPECT_EQ(after, std::vector<std::string>{""});  // the stopped countdown never resumes
  EXPECT_EQ(w->turnIndex, 3);
}

// ---------------------------------------------------------------- win

TEST(WaveWin, ClearingEveryWaveWinsTheBattleOnce) {
  WaveBattle b({.waves = Repeat({{1, 2, 1}}, 2)});
  EnemyMoveController* w = b.waves;
  w->CallWave();
  b.driver.Steps(2);
  b.KillAll();
  // The battle starts with 120, and the two kills add 2 each.
  EXPECT_EQ(b.gc->money, 124);
  ASSERT_TRUE(b.driver.RunUntil([&] { return w->turnIndex == 3; }, 2000));  // rest, countdown, wave 2
  b.driver.Steps(2);
  EXPECT_EQ(b.OnMap().size(), 2u);
  b.KillAll();
  // Together with the two steps this is 19.84 s after wave 2 began. All enemies are dead, yet the
  // battle is won only when the rest of the last wave ends, at about 20 s.
  b.driver.RunSeconds(19.8f);
  EXPECT_FALSE(GameController::isEndGame);
  b.driver.RunSeconds(0.4f);
  EXPECT_TRUE(GameController::isEndGame);
  EXPECT_EQ(b.engine.prefs().GetInt("MapMax", -1), 2);
  ASSERT_EQ(b.online->submitted.size(), 1u);
  EXPECT_EQ(b.online->submitted[0].score, 2);
  // The game is not frozen at the moment of the win: the time scale and the stars are checked
  // after a further 2.2 s.
  b.driver.RunSeconds(2.2f);
  EXPECT_EQ(b.engine.time.timeScale, 0);
  EXPECT_EQ(b.engine.prefs().GetInt("NumberStar1", -1), 3);
  // More time after the win must not submit the score a second time.
  b.driver.RunSeconds(5);
  EXPECT_EQ(b.online->submitted.size(), 1u);
}

TEST(WaveWin, WithoutAutomaticTurnsNeitherCountdownNorWinHappen) {
  WaveBattle b({.waves = Repeat({{1, 1, 1}}, 1), .isTurnAutomatic = false});
  b.waves->CallWave();
  b.ClearMap();
  // 40 s is twice the rest. The rest itself still ends, as isCheck shows, but the empty map then
  // leads to neither a countdown nor a win.
  b.driver.RunSeconds(40);
  EXPECT_FALSE(GameController::isEndGame);
  EXPECT_EQ(b.Countdown(), "");
  EXPECT_FALSE(b.waves->isCheck);
}

}  // namespace
}  // namespace bm

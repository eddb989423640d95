// Tests for the enemy unit: walking, start delays, escape, death, hit effects, burn, slow, freeze and tunnels.
#include "enemies/enemy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "battle/enemy_move_controller.h"
#include "battle/game_controller.h"
#include "engine/engine.h"
#include "engine/headless_driver.h"
#include "engine/log.h"
#include "engine/physics2d.h"
#include "engine/random.h"
#include "sound/sound_manager.h"
#include "sound/sound_probe.h"
#include "towers/tower_kinds.h"

namespace bm {
namespace {

constexpr Vec3 kOffRoad{100, 100, 0};

// A battle with a battle state, a wave scheduler, a sound manager and a straight road along x.
class EnemyTest : public ::testing::Test {
 protected:
  Engine engine;
  HeadlessDriver driver{engine, 0.02f};
  GameController* game = nullptr;
  EnemyMoveController* waves = nullptr;
  SoundManager* sound = nullptr;
  SceneObject* enemyParent = nullptr;
  std::vector<Vec3> road;
  std::vector<float> angles;

  void SetUp() override {
    Log::SetEchoToStderr(false);
    Log::ClearCapture();
    Random::Seed(7);
    game = engine.CreateObject("GameController")->AddComponent<GameController>();
    waves = engine.CreateObject("EnemyMoveController")->AddComponent<EnemyMoveController>();
    sound = test::MakeSoundManager(engine);
    enemyParent = engine.CreateObject("EnemyObjects");
    Road(40);
  }

  // Points 1 unit apart at x = 0, 1, 2, ...; a road angle of 90 faces the enemy at 0 degrees.
  void Road(int n) {
    road.clear();
    angles.clear();
    for (int k = 0; k < n; ++k) {
      road.push_back({static_cast<float>(k), 0, 0});
      angles.push_back(90);
    }
  }

  // An enemy parked off the road with a hidden health bar and death effect, started (one frame run).
  Enemy* Spawn(float speed, bool withBody = false) {
    SceneObject* o = engine.CreateObject("Enemy", enemyParent);
    o->SetTag("Enemy");
    o->SetLayer(layer::Enemy);
    o->SetLocalPosition(kOffRoad);
    auto* e = o->AddComponent<Enemy>();
    e->speedMove = speed;
    e->heart = 50;
    e->getMoney = 7;
    e->clipEnemyDie = {AudioClip{"die"}};
    e->heartObject = engine.CreateObject("Heart", o);
    e->heartObject->SetLocalScale({0.8f, 0.2f, 1});
    e->heartObject->SetActive(false);
    e->efxWhenDie = engine.CreateObject("EfxDie", o);
    e->efxWhenDie->SetActive(false);
    e->efxCartrigdedSlow = engine.CreateObject("EfxSlow", o);
    e->efxCartrigdedSlow->SetActive(false);
    e->efxCartrigdedBurnFire = engine.CreateObject("EfxBurn", o);
    e->efxCartrigdedBurnFire->SetActive(false);
    e->pos_Lis = road;
    e->rotateZ_lis = angles;
    if (withBody) {
      o->AddComponent<Rigidbody2D>()->bodyType = BodyType::Dynamic;
      o->AddComponent<Collider2D>()->radius = 0.1f;
    }
    driver.Step();
    return e;
  }

  // Runs frames and returns each road point (x) the enemy stood on, in order, without repeats.
  std::vector<int> Visited(const Enemy& e, int frames) {
    std::vector<int> xs;
    for (int f = 0; f < frames; ++f) {
      driver.Step();
      const Vec3 p = e.object().position();
      if (p == kOffRoad) continue;
      const int x = static_cast<int>(std::lround(p.x));
      if (xs.empty() || xs.back() != x) xs.push_back(x);
    }
    return xs;
  }

  // A trigger named `name` three levels below `tower` (tower / a / b / name), or a root when tower is null.
  SceneObject* TowerShape(SceneObject* tower, const char* name) {
    SceneObject* holder = tower;
    if (tower) {
      holder = engine.CreateObject("a", tower);
      holder = engine.CreateObject("b", holder);
    }
    return engine.CreateObject(name, holder);
  }
};

std::vector<int> Range(int from, int to, int step) {
  std::vector<int> v;
  for (int x = from; x <= to; x += step) v.push_back(x);
  return v;
}

// ---------------------------------------------------------------- walking

struct StepCase {
  float speed;
  float testDevice;
  float timeScale;
  int step;
};

class EnemyStepTest : public EnemyTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(EnemyStepTest, EachStepCoversTheTruncatedNumberOfPointsEveryTwoFrames) {
  const StepCase c = GetParam();
  Enemy* e = Spawn(c.speed);
  engine.time.timeScale = c.timeScale;
  e->Move(0, c.testDevice);
  // 2 frames per step: place, one frame, then the 0.001 s wait that ends at the next frame.
  const std::vector<int> xs = Visited(*e, 2 + 2 * 8);
  ASSERT_GE(xs.size(), 8u);
  EXPECT_EQ(std::vector<int>(xs.begin(), xs.begin() + 8), Range(0, 7 * c.step, c.step));
}

INSTANTIATE_TEST_SUITE_P(Speeds, EnemyStepTest,
                         ::testing::Values(StepCase{0.5f, 1, 1, 1},     // 0.21 points: a zero step still moves 1
                                           StepCase{2.3f, 2, 1, 2},     // 2.3 x 2 / 2.3
                                           StepCase{2.3f, 2, 2, 4},     // double speed: twice the points
                                           StepCase{4, 1.268f, 1, 2}));  // 2.2 truncates to 2

// Speeds and device factors far outside the data's bounds (a hand-edited store, a stray product)
// still walk forward and escape: no step overflows the index or runs backwards.
TEST_F(EnemyTest, WildStepFactorsStillWalkTheRoadToItsEnd) {
  const struct {
    float speed, testDevice;
  } cases[] = {{1e9f, 1.268f}, {4, 3e38f * 68}, {4, -68}, {4, std::nanf("")}, {-4, 1.268f}};
  for (const auto& c : cases) {
    Road(5);
    Enemy* e = Spawn(c.speed);
    Ref<SceneObject> ref(&e->object());
    const int helth = game->helth;
    e->Move(0, c.testDevice);
    driver.Steps(2 + 2 * 5 + 3);
    EXPECT_FALSE(ref) << c.speed << " x " << c.testDevice;
    EXPECT_EQ(game->helth, helth - 1) << c.speed << " x " << c.testDevice;
  }
}

TEST_F(EnemyTest, PausedClockStandsStillAndFreezesEveryTimer) {
  Enemy* e = Spawn(2.3f);
  e->heart = 10000;
  e->Move(0, 2);
  driver.Steps(6);
  e->OnTriggerEnter2D(*TowerShape(nullptr, "Phun Lua1"));
  engine.time.timeScale = 0;
  const Vec3 stoppedAt = e->object().position();
  driver.Steps(200);
  EXPECT_EQ(e->object().position(), stoppedAt);
  EXPECT_FLOAT_EQ(e->heart, 10000);  // no burn tick on a stopped clock
  engine.time.timeScale = 1;
  const std::vector<int> xs = Visited(*e, 6);
  ASSERT_FALSE(xs.empty());
  EXPECT_EQ(xs.front(), static_cast<int>(stoppedAt.x) + 2);  // goes on from the next step
}

TEST_F(EnemyTest, FacesTheRoadAlongTheShorterWayAndMovesTheShadow) {
  Enemy* e = Spawn(2.3f);
  e->object().SetAngle(170);
  for (float& a : angles) a = -80;  // the enemy's target rotation is -170, 20 degrees away through 180
  e->speedRotation = 25;            // 0.02 s x 25 = half the way per step
  SceneObject* shadow = engine.CreateObject("Shadow");
  e->objectShadow = shadow;
  e->posShadow = {0.5f, 0.25f, 0};
  e->Move(0, 2);
  driver.Steps(2);
  ASSERT_EQ(e->object().position(), road[0]);
  EXPECT_NEAR(std::remainder(e->object().angle() - 180, 360.0f), 0, 1e-3);
  driver.Steps(2);
  ASSERT_EQ(e->object().position(), road[2]);
  EXPECT_NEAR(std::remainder(e->object().angle() - 185, 360.0f), 0, 1e-3);
  // The shadow follows the enemy where it stood when the step began.
  EXPECT_EQ(shadow->position(), road[0] - e->posShadow);

  e->speedRotation = 1000;  // the amount is clamped to the whole way
  driver.Steps(2);
  EXPECT_NEAR(std::remainder(e->object().angle() + 170, 360.0f), 0, 1e-3);
}

TEST_F(EnemyTest, AlarmIsRaisedOncePastTheAlarmIndex) {
  SceneObject* alarm = engine.CreateObject("Alarm");
  alarm->SetActive(false);
  game->objectAlarm = alarm;
  Enemy* e = Spawn(2.3f);
  e->alarmIndex = 5;
  e->Move(0, 2);
  driver.Steps(6);  // points 0, 2, 4
  EXPECT_EQ(e->object().position(), road[4]);
  EXPECT_FALSE(alarm->activeSelf());
  driver.Steps(2);
  EXPECT_EQ(e->object().position(), road[6]);
  EXPECT_TRUE(alarm->activeSelf());
  alarm->SetActive(false);
  driver.Steps(20);
  EXPECT_FALSE(alarm->activeSelf());
}

struct DelayCase {
  float timeWaiteBoat;
  float timeDelay;
  bool isBoat;
};

class EnemyDelayTest : public EnemyTest, public ::testing::WithParamInterface<DelayCase> {};

TEST_P(EnemyDelayTest, WaitsItsDelaysAndCountsItselfOutOfTheWaveWhenItStarts) {
  const DelayCase c = GetParam();
  waves->numberEnemyInWave = 5;
  Enemy* e = Spawn(2.3f);
  e->timeWaiteBoat = c.timeWaiteBoat;
  e->isBoat = c.isBoat;
  e->Move(c.timeDelay, 2);
  const float counted = c.timeWaiteBoat + c.timeDelay;
  const float walks = counted + (c.isBoat ? 1.68f : 0);

  driver.RunSeconds(counted - 0.06f);
  EXPECT_EQ(waves->numberEnemyInWave, 5);
  EXPECT_EQ(e->object().position(), kOffRoad);
  driver.RunSeconds(0.1f);
  EXPECT_EQ(waves->numberEnemyInWave, 4);
  EXPECT_EQ(e->object().position() == kOffRoad, c.isBoat);
  if (c.isBoat) {
    driver.RunSeconds(walks - counted - 0.1f);
    EXPECT_EQ(e->object().position(), kOffRoad);
    driver.RunSeconds(0.12f);
    EXPECT_NE(e->object().position(), kOffRoad);
  }
  EXPECT_EQ(waves->numberEnemyInWave, 4);
}

INSTANTIATE_TEST_SUITE_P(Delays, EnemyDelayTest,
                         ::testing::Values(DelayCase{0, 0.5f, false}, DelayCase{0.4f, 0.5f, false},
                                           DelayCase{0.3f, 0.2f, true}));

// ---------------------------------------------------------------- escape and death

TEST_F(EnemyTest, EscapingAliveCostsOneHealthAndDestroysTheEnemy) {
  Road(5);
  Enemy* e = Spawn(0.5f);
  Ref<SceneObject> ref(&e->object());
  const int helth = game->helth;
  e->Move(0, 1);
  driver.Steps(2 + 2 * 4);
  ASSERT_TRUE(ref);
  EXPECT_EQ(e->object().position(), road[4]);
  EXPECT_EQ(game->helth, helth);
  driver.Steps(3);
  EXPECT_FALSE(ref);
  EXPECT_EQ(game->helth, helth - 1);
}

TEST_F(EnemyTest, KilledOnTheLastPointCostsNoHealth) {
  Road(5);
  Enemy* e = Spawn(0.5f);
  Ref<SceneObject> ref(&e->object());
  const int helth = game->helth;
  e->Move(0, 1);
  driver.Steps(2 + 2 * 4);
  ASSERT_EQ(e->object().position(), road[4]);
  e->LossHeartEnemy(100);
  driver.Steps(3);
  EXPECT_FALSE(ref);
  EXPECT_EQ(game->helth, helth);
}

TEST_F(EnemyTest, HitsScaleTheBarAndTwoKillingHitsPayOnce) {
  Enemy* e = Spawn(2.3f);
  const int money = game->money;
  e->LossHeartEnemy(20);
  EXPECT_TRUE(e->heartObject->activeSelf());
  EXPECT_FLOAT_EQ(e->heartObject->localScale().x, 0.8f * 30 / 50);
  EXPECT_FLOAT_EQ(e->heartObject->localScale().y, 0.2f);
  EXPECT_FLOAT_EQ(e->heartObject->localScale().z, 0);

  e->LossHeartEnemy(40);
  e->LossHeartEnemy(40);
  EXPECT_FLOAT_EQ(e->heart, Enemy::kDeadMarker - 40);
  EXPECT_EQ(game->money, money + 7);
  EXPECT_EQ(e->heartObject->localScale(), Vec3(0, 0, 0));
  EXPECT_EQ(test::PoolClips(*sound), std::vector<AudioClip>{AudioClip{"die"}});
}

TEST_F(EnemyTest, DeathLeavesTheParentAndTheEnemyLayerThenHidesHalfASecondLater) {
  Enemy* e = Spawn(2.3f);
  e->Move(0, 2);
  driver.Steps(6);
  const Vec3 at = e->object().position();
  SceneObject* efxDie = e->efxWhenDie;
  SceneObject* bar = e->heartObject;

  e->LossHeartEnemy(999);
  EXPECT_EQ(e->object().parent(), nullptr);
  EXPECT_EQ(enemyParent->ChildCount(), 0u);
  EXPECT_EQ(e->object().layer(), layer::EnemyDead);
  EXPECT_FLOAT_EQ(e->speedMove, 0);
  EXPECT_TRUE(efxDie->activeSelf());
  EXPECT_EQ(efxDie->parent(), nullptr);
  EXPECT_EQ(efxDie->position(), at);

  driver.RunSeconds(0.46f);
  EXPECT_TRUE(e->object().activeSelf());
  EXPECT_EQ(e->object().position(), at);  // a dead enemy does not move
  driver.RunSeconds(0.06f);
  EXPECT_FALSE(e->object().activeSelf());
  EXPECT_FALSE(bar->activeSelf());  // its direct children are hidden too
  EXPECT_TRUE(efxDie->activeSelf());  // the death effect stays in the world
}

TEST_F(EnemyTest, DeadEnemyStaysStillWhenASlowOrFreezeEnds) {
  Enemy* e = Spawn(2.3f);
  e->Move(0, 2);
  driver.Steps(6);
  e->OnTriggerEnter2D(*TowerShape(nullptr, "SlowAll"));
  e->LossHeartEnemy(999);
  const Vec3 at = e->object().position();
  e->SetOffIsSlowAll();
  e->SlowOff();
  EXPECT_FLOAT_EQ(e->speedMove, 0);
  driver.RunSeconds(0.4f);
  EXPECT_EQ(e->object().position(), at);
}

TEST_F(EnemyTest, DestroyAllContactKills) {
  Enemy* e = Spawn(2.3f);
  const int money = game->money;
  e->OnTriggerEnter2D(*TowerShape(nullptr, "DesAllEnemy"));
  EXPECT_FLOAT_EQ(e->heart, Enemy::kDeadMarker);
  EXPECT_EQ(game->money, money + 7);
}

// ---------------------------------------------------------------- hit effects

TEST_F(EnemyTest, HitEffectsTakeTurnsAreNotRestartedAndHideAfter45Seconds) {
  Enemy* e = Spawn(2.3f);
  SceneObject* a = engine.CreateObject("A", &e->object());
  SceneObject* b = engine.CreateObject("B", &e->object());
  SceneObject* rocket = engine.CreateObject("R", &e->object());
  for (SceneObject* o : {a, b, rocket}) o->SetActive(false);
  e->efxCartrigdedStraight = {a, b};
  e->efxCartrigdedRocket = rocket;

  e->EffectWhenCatrigded(0);
  EXPECT_TRUE(a->activeSelf());
  EXPECT_FALSE(b->activeSelf());
  EXPECT_LE(std::fabs(a->position().x - kOffRoad.x), 0.1f);
  EXPECT_LE(std::fabs(a->position().y - kOffRoad.y), 0.1f);
  e->EffectWhenCatrigded(0);
  EXPECT_TRUE(b->activeSelf());
  const Vec3 aAt = a->position();
  e->EffectWhenCatrigded(0);  // a is still showing: left where it is, the turn moves on
  EXPECT_EQ(a->position(), aAt);
  EXPECT_EQ(e->efxStraightIndex, 1);
  e->EffectWhenCatrigded(1);
  EXPECT_TRUE(rocket->activeSelf());

  driver.RunSeconds(44.9f);
  EXPECT_TRUE(a->activeSelf());
  driver.RunSeconds(0.2f);
  EXPECT_FALSE(a->activeSelf());
  EXPECT_FALSE(rocket->activeSelf());

  e->object().SetActive(false);
  e->EffectWhenCatrigded(1);
  EXPECT_FALSE(rocket->activeSelf());  // a hidden enemy shows no effect
}

// ---------------------------------------------------------------- burn

TEST(EnemyBurnDamage, GrowsWithTheFlameLevelAndHellFire) {
  struct Case {
    int level;
    bool hellFiring;
    float damage;
  };
  for (const Case c : {Case{0, false, 15}, Case{1, false, 15}, Case{2, false, 240}, Case{3, false, 450},
                       Case{4, false, 1050}, Case{0, true, 60}, Case{4, true, 4200}})
    EXPECT_FLOAT_EQ(Enemy::BurnDamage(15, c.level, c.hellFiring), c.damage) << "level " << c.level;
}

TEST_F(EnemyTest, BurnTicksAtPointEightThenEveryPointFiveSixUntilTheBurnEnds) {
  Enemy* e = Spawn(2.3f);
  e->heart = 100000;
  e->timeBurn = 3;
  SceneObject* tower = engine.CreateObject("Flame");
  tower->AddComponent<FireCrackerBurnFire>()->levelIndex = 2;
  e->OnTriggerEnter2D(*TowerShape(tower, "Phun Lua1"));
  EXPECT_TRUE(e->efxCartrigdedBurnFire->activeSelf());
  EXPECT_FLOAT_EQ(e->damageBurnFire, 240);

  auto ticks = [&] { return static_cast<int>(std::lround((100000 - e->heart) / 240)); };
  driver.RunSeconds(0.78f);
  EXPECT_EQ(ticks(), 0);
  driver.RunSeconds(0.04f);
  EXPECT_EQ(ticks(), 1);
  driver.RunSeconds(0.52f);  // 1.34 s
  EXPECT_EQ(ticks(), 1);
  driver.RunSeconds(0.04f);
  EXPECT_EQ(ticks(), 2);
  driver.RunSeconds(1.72f);  // 3.1 s: ticks at 1.92 and 2.48, the one at 3.04 falls after the end
  EXPECT_EQ(ticks(), 4);
  EXPECT_FALSE(e->efxCartrigdedBurnFire->activeSelf());
  driver.RunSeconds(2);
  EXPECT_EQ(ticks(), 4);
}

TEST_F(EnemyTest, NewFlameContactRestartsTheBurnWithTheNewestTower) {
  Enemy* e = Spawn(2.3f);
  e->heart = 100000;
  e->timeBurn = 3;
  SceneObject* hot = engine.CreateObject("Flame");
  auto* flame = hot->AddComponent<FireCrackerBurnFire>();
  flame->levelIndex = 4;
  flame->isHellFiring = true;
  e->OnTriggerEnter2D(*TowerShape(nullptr, "Phun Lua1"));  // no tower above: the base damage
  EXPECT_FLOAT_EQ(e->damageBurnFire, 15);
  driver.RunSeconds(0.9f);
  EXPECT_FLOAT_EQ(e->heart, 100000 - 15);

  e->OnTriggerEnter2D(*TowerShape(hot, "Phun Lua1"));
  EXPECT_FLOAT_EQ(e->damageBurnFire, 4200);
  EXPECT_TRUE(e->efxCartrigdedBurnFire->activeSelf());
  driver.RunSeconds(0.7f);  // the old schedule would have ticked at 1.36 s
  EXPECT_FLOAT_EQ(e->heart, 100000 - 15);
  driver.RunSeconds(0.14f);
  EXPECT_FLOAT_EQ(e->heart, 100000 - 15 - 4200);
  driver.RunSeconds(2.3f);  // 3.04 s after the renewal the burn effect is gone too
  EXPECT_FALSE(e->efxCartrigdedBurnFire->activeSelf());
}

// ---------------------------------------------------------------- slow and freeze

TEST_F(EnemyTest, SlowAreaSlowsAddsTheHellFireExtraAndSlowOffRestoresTheSpeed) {
  Enemy* e = Spawn(4, true);
  e->object().SetLocalPosition({0, 0, 0});
  SceneObject* tower = engine.CreateObject("SlowTower");
  auto* slowTower = tower->AddComponent<FireCrackerSlow>();
  slowTower->damageSlow = 1;
  SceneObject* area = TowerShape(tower, "Dan Slow");
  area->SetLayer(layer::Slow);
  auto* shape = area->AddComponent<Collider2D>();
  shape->radius = 1;
  shape->isTrigger = true;

  driver.Steps(3);  // begin, then continue steps
  EXPECT_FLOAT_EQ(e->damageSlowCurrent, 1);
  EXPECT_FLOAT_EQ(e->speedMove, 3);
  EXPECT_TRUE(e->efxCartrigdedSlow->activeSelf());

  slowTower->damageSlow = 2;  // the tower's hell fire doubles its slow
  driver.Steps(3);
  EXPECT_FLOAT_EQ(e->speedMove, 2);
  EXPECT_TRUE(e->isSpeedHellfire);
  EXPECT_TRUE(Log::Contains("Hellfire 2"));
  slowTower->damageSlow = 1;
  driver.Steps(3);
  EXPECT_FLOAT_EQ(e->speedMove, 3);
  EXPECT_FALSE(e->isSpeedHellfire);

  driver.RunSeconds(1);  // SlowOff finds the area and leaves the slow on
  EXPECT_FLOAT_EQ(e->speedMove, 3);
  area->SetActive(false);
  driver.RunSeconds(0.52f);
  EXPECT_FLOAT_EQ(e->speedMove, 4);
  EXPECT_FALSE(e->efxCartrigdedSlow->activeSelf());
}

TEST_F(EnemyTest, SlowFallsBackToPointEightSixAndADoubledEntryValueGetsNoExtra) {
  Enemy* e = Spawn(4);
  SceneObject* loose = TowerShape(nullptr, "Dan Slow");
  e->OnTriggerEnter2D(*loose);
  e->OnTriggerStay2D(*loose);
  EXPECT_FLOAT_EQ(e->speedMove, 4 - 0.86f);
  e->SlowOff();  // no shape on the "Slow" layer near the enemy
  EXPECT_FLOAT_EQ(e->speedMove, 4);

  SceneObject* tower = engine.CreateObject("SlowTower");
  tower->AddComponent<FireCrackerSlow>()->damageSlow = 2;  // already in hell fire when the enemy enters
  SceneObject* area = TowerShape(tower, "Dan Slow");
  e->OnTriggerEnter2D(*area);
  for (int k = 0; k < 3; ++k) e->OnTriggerStay2D(*area);
  EXPECT_FLOAT_EQ(e->speedMove, 2);
  EXPECT_FALSE(e->isSpeedHellfire);
}

TEST_F(EnemyTest, FreezeHoldsTheIndexForEightPointSixSecondsThenRestoresTheDefaultSpeed) {
  Road(200);
  Enemy* e = Spawn(2.3f);
  e->Move(0, 2);
  driver.Steps(6);
  e->OnTriggerEnter2D(*TowerShape(nullptr, "SlowAll"));
  e->speedMove = 1.5f;  // slowed as well: the freeze ends at the default speed
  EXPECT_TRUE(e->isSlowAll);
  EXPECT_TRUE(e->efxCartrigdedSlow->activeSelf());
  const int stoppedAt = static_cast<int>(e->object().position().x);

  driver.RunSeconds(8.5f);
  EXPECT_EQ(static_cast<int>(e->object().position().x), stoppedAt);
  EXPECT_TRUE(e->isSlowAll);
  const std::vector<int> xs = Visited(*e, 10);  // the freeze ends within these frames
  EXPECT_FALSE(e->isSlowAll);
  EXPECT_FLOAT_EQ(e->speedMove, 2.3f);
  EXPECT_FALSE(e->efxCartrigdedSlow->activeSelf());
  ASSERT_GE(xs.size(), 2u);
  EXPECT_EQ(xs[0], stoppedAt);
  // Walks on from the step it was taking: two points on, or one more when the take-back used the slowed speed.
  EXPECT_GE(xs[1], stoppedAt + 2);
  EXPECT_LE(xs[1], stoppedAt + 3);
}

TEST_F(EnemyTest, FrozenEnemyWithAZeroStepStillCountsOnePointPerStep) {
  Road(200);
  Enemy* e = Spawn(0.5f);
  e->Move(0, 1);
  driver.Steps(2);
  e->OnTriggerEnter2D(*TowerShape(nullptr, "SlowAll"));
  const Vec3 at = e->object().position();
  driver.Steps(40);  // about 20 frozen steps
  EXPECT_EQ(e->object().position(), at);
  e->SetOffIsSlowAll();
  const std::vector<int> xs = Visited(*e, 4);
  ASSERT_GE(xs.size(), 2u);
  EXPECT_EQ(xs[0], static_cast<int>(at.x));
  EXPECT_GE(xs[1], static_cast<int>(at.x) + 18);  // the index ran on while it stood still
}

// ---------------------------------------------------------------- tunnels

TEST_F(EnemyTest, TunnelHidesTheEnemyFromTowerQueriesAndDropsTheFollower) {
  Enemy* e = Spawn(2.3f, true);
  int dropped = 0;
  e->dele_CheckTargetNull = [&dropped] { ++dropped; };
  SceneObject* tunnel = engine.CreateObject("Subway");
  tunnel->SetLocalPosition({12, 0, 0});
  auto* box = tunnel->AddComponent<Collider2D>();
  box->shape = Collider2D::Shape::Box;
  box->size = {4, 2};
  box->isTrigger = true;
  const LayerMask enemies = Layers::MaskOf(layer::Enemy);

  e->Move(0, 2);
  driver.Steps(2 * 6);  // walks up to point 10, inside the tunnel
  driver.Steps(2);
  EXPECT_EQ(dropped, 1);
  EXPECT_FALSE(e->dele_CheckTargetNull);
  EXPECT_EQ(e->object().layer(), 0);
  EXPECT_EQ(e->object().tag(), "Untagged");
  EXPECT_EQ(engine.FindWithTag("Enemy"), nullptr);
  EXPECT_EQ(engine.physics().OverlapCircle(e->object().position().xy(), 0.5f, enemies), nullptr);

  driver.Steps(2 * 6);  // out past x = 14
  EXPECT_GT(e->object().position().x, 14.2f);
  EXPECT_EQ(e->object().layer(), layer::Enemy);
  EXPECT_EQ(e->object().tag(), "Enemy");
  EXPECT_EQ(dropped, 1);
}

}  // namespace
}  // namespace bm

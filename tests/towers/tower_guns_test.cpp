// Tests for the burst towers: burst timing, the minigun's damage and tutorial deselection, the rocket's launch choice, retarget and return.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tower_fixture.h"

namespace bm::test {
namespace {

// Game times of the minigun's shots at a target straight above (locked at once).
std::vector<float> ShotTimes(TowerWorld& w, Enemy* e, float seconds) {
  std::vector<float> times;
  float last = e->heart;
  const int frames = static_cast<int>(std::lround(seconds / 0.02f));
  for (int i = 0; i < frames; ++i) {
    w.driver.Step();
    if (e->heart < last) times.push_back(static_cast<float>(w.engine.time.time));
    last = e->heart;
  }
  return times;
}

TEST(TowerBurst, ShotsAreSpacedByTheIntervalCappedByTheWindowAndBurstsPauseForTheWindow) {
  struct Case {
    const char* what;
    float shots, window, preferred;
    float spacing;  // between shots of one burst (frame-rounded)
  };
  for (const Case c : {Case{"one shot per burst", 1, 0.5f, 0.1f, 0},
                       Case{"preferred interval", 3, 1, 0.1f, 0.1f},
                       Case{"interval capped by the window", 3, 0.6f, 1, 0.2f}}) {
    SCOPED_TRACE(c.what);
    TowerWorld w;
    auto* gun = w.Tower<FireCrackerNormal>("FireCrackerNormal");
    gun->numberCartrigdeOfTurnEachLevel[0] = c.shots;
    gun->timeDelayTurnGunEachLevel[0] = c.window;
    gun->timeDelayOneCartrigdeInTurn[0] = c.preferred;
    Enemy* e = w.AddEnemy({0, 1}, 1e6f);
    const std::vector<float> t = ShotTimes(w, e, 3);
    const size_t n = static_cast<size_t>(c.shots);
    ASSERT_GE(t.size(), 2 * n);
    for (size_t k = 1; k < n; ++k) EXPECT_NEAR(t[k] - t[k - 1], c.spacing, 0.021f) << "shot " << k;
    // The next burst begins a window after the last shot of the first one.
    EXPECT_NEAR(t[n] - t[n - 1], c.window, 0.021f);
    EXPECT_FLOAT_EQ(1e6f - e->heart, 10 * static_cast<float>(t.size()));
  }
}

TEST(TowerBurst, AKillingShotDropsTheTargetAndAnUpgradeResetsTheBurst) {
  TowerWorld w;
  auto* gun = w.Tower<FireCrackerNormal>("FireCrackerNormal");
  Enemy* e = w.AddEnemy({0, 1}, 25);
  w.driver.Steps(30);
  EXPECT_LE(e->heart, 0);
  EXPECT_NE(gun->targetToFire.get(), &e->object());
  EXPECT_EQ(w.gc->money, 100000 - 20 + e->getMoney);

  Enemy* other = w.AddEnemy({0, 1.2f}, 1e6f);
  w.driver.Steps(60);
  ASSERT_LT(other->heart, 1e6f);
  gun->UpLevel();
  const float before = other->heart;
  w.driver.Steps(40);  // upgrading: no target, no shot
  EXPECT_FLOAT_EQ(other->heart, before);
  EXPECT_FALSE(gun->targetToFire);
  w.driver.RunSeconds(1.4f);  // upgraded after 100 one-frame steps: firing again
  EXPECT_EQ(gun->levelIndex, 1);
  EXPECT_LT(other->heart, before);
}

// ---------------------------------------------------------------- rockets

struct RocketWorld : TowerWorld {
  FireCrackerRocket* launcher = nullptr;
  RocketWorld() {
    launcher = Tower<FireCrackerRocket>("FireCrackerRocket");
    launcher->SetEnabled(false);  // launched by hand
  }
  CartrigdeRocket* Launch(Enemy* target) {
    launcher->targetToFire = &target->object();
    launcher->Fire();
    return launcher->cartridge ? launcher->cartridge->GetComponent<CartrigdeRocket>() : nullptr;
  }
};

TEST(TowerRocket, LaunchesTheFirstRocketAtRestOrReaimsTheLast) {
  struct Case {
    std::vector<bool> flying;
    size_t chosen;
  };
  for (const Case& c : {Case{{false, false}, 0}, Case{{true, false}, 1}, Case{{true, true}, 1}}) {
    RocketWorld w;
    Enemy* e = w.AddEnemy({1.5f, 0});
    for (size_t i = 0; i < c.flying.size(); ++i) w.launcher->cartrigdeObject[i]->SetActive(c.flying[i]);
    CartrigdeRocket* r = w.Launch(e);
    EXPECT_EQ(w.launcher->cartridge, w.launcher->cartrigdeObject[c.chosen]);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->object().activeSelf());
    EXPECT_EQ(r->targetObject.get(), &e->object());
    EXPECT_FLOAT_EQ(r->damage, 100);
    EXPECT_FLOAT_EQ(r->speedMove, 2);
  }
}

TEST(TowerRocket, HitsItsTargetWithTheDamageAtLaunch) {
  RocketWorld w;
  Enemy* e = w.AddEnemy({1.5f, 0}, 1000);
  CartrigdeRocket* r = w.Launch(e);
  w.launcher->damagePerLevel[0] = 1;  // a hell fire ending in flight does not change this rocket
  int frames = 0;
  while (r->object().activeSelf() && frames < 100) {
    w.driver.Step();
    ++frames;
  }
  EXPECT_NEAR(frames, 37, 2);  // 1.5 units at 2 units per second
  EXPECT_FLOAT_EQ(e->heart, 900);
  EXPECT_EQ(r->object().position(), w.launcher->object().position());
  // The trail waits detached, then rides the rocket again.
  ASSERT_TRUE(r->objChild);
  EXPECT_NE(r->objChild->parent(), &r->object());
  w.driver.RunSeconds(0.32f);
  EXPECT_EQ(r->objChild->parent(), &r->object());
}

TEST(TowerRocket, RetargetsTheNearestLivingEnemyWithinTenOfTheDeadTargetOrReturns) {
  RocketWorld w;
  Enemy* first = w.AddEnemy({1.5f, 0}, 1000);
  Enemy* near = w.AddEnemy({1.5f, 1}, 1000);
  Enemy* far = w.AddEnemy({-3, 0}, 1000);
  Enemy* dead = w.AddEnemy({1.5f, 0.5f}, 0);
  CartrigdeRocket* r = w.Launch(first);
  w.driver.Steps(10);
  first->LossHeartEnemy(5000);  // dies in flight
  w.driver.Step();
  EXPECT_EQ(r->targetObject.get(), &near->object());
  EXPECT_TRUE(r->isSmootRotaTarget);
  w.driver.Steps(150);
  EXPECT_FLOAT_EQ(near->heart, 900);
  EXPECT_FLOAT_EQ(far->heart, 1000);
  EXPECT_FLOAT_EQ(dead->heart, 0);

  // Nobody left within 10 units: the rocket returns without damage.
  RocketWorld lone;
  Enemy* only = lone.AddEnemy({1.5f, 0}, 1000);
  Enemy* distant = lone.AddEnemy({1.5f, 10.5f}, 1000);
  CartrigdeRocket* back = lone.Launch(only);
  lone.driver.Steps(10);
  only->LossHeartEnemy(5000);
  lone.driver.Step();
  EXPECT_FALSE(back->object().activeSelf());
  EXPECT_EQ(back->object().position(), lone.launcher->object().position());
  EXPECT_FLOAT_EQ(distant->heart, 1000);
}


TEST(TowerMinigunTutorial, DeselectsOnceWhenTheStopFlagRisesAndAgainOnlyAfterItFell) {
  TowerWorld w;
  w.gc->mapIndex = 1;
  auto* gun = w.Tower<FireCrackerNormal>("FireCrackerNormal");
  EXPECT_TRUE(gun->isChosed);
  FireCrackerNormal::isStopParaTutorialStatic = true;
  w.driver.Step();
  EXPECT_FALSE(gun->isChosed);
  gun->ClickTutorial();
  w.driver.Steps(3);  // the flag is still up: no second deselection
  EXPECT_TRUE(gun->isChosed);
  FireCrackerNormal::isStopParaTutorialStatic = false;
  w.driver.Step();
  FireCrackerNormal::isStopParaTutorialStatic = true;
  w.driver.Step();
  EXPECT_FALSE(gun->isChosed);
  FireCrackerNormal::isStopParaTutorialStatic = false;
}

}  // namespace
}  // namespace bm::test

// Tests for the tower base: the start step, the targeting modes and the aim.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tower_fixture.h"

namespace bm::test {
namespace {

TEST(TowerStart, FirstTowerPaysAndStartsTheWaveLaterOnesOnlyPay) {
  TowerWorld w;
  // The minigun costs 20 and the rocket launcher 80 in the test data, so 30 becomes 10 and then
  // -70. The small sum is what lets the second tower show a charge below zero.
  w.gc->money = 30;
  ParentFireCreacker* first = w.Tower<ParentFireCreacker>("FireCrackerNormal");
  EXPECT_EQ(w.gc->money, 10);
  EXPECT_TRUE(w.waves->isStartWaveCalled);
  EXPECT_EQ(GameController::numberFireCreacker, 1);
  EXPECT_TRUE(first->isChosed);
  EXPECT_EQ(first->priceSell, 12);
  EXPECT_FALSE(first->sphereFire->activeSelf());
  EXPECT_FLOAT_EQ(first->sphereFire->localScale().x, 2);  // the range, for a 200-pixel picture

  // Cleared by hand so that a second call to start the wave would show up.
  w.waves->isStartWaveCalled = false;
  ParentFireCreacker* second = w.Tower<ParentFireCreacker>("FireCrackerRocket", {3, 0, 0});
  EXPECT_EQ(w.gc->money, -70);  // placing charges even below zero
  EXPECT_FALSE(w.waves->isStartWaveCalled);
  EXPECT_EQ(second->fireCrackerIndex, first->fireCrackerIndex + 1);
  EXPECT_EQ(second->clipUpLevel, w.sound->clipUpLevel);
}

TEST(TowerTemplates, BuildOneBodyPerLevelWithOnlyLevelZeroShownAndTappableShapes) {
  TowerWorld w;
  for (std::string_view kind : kTowerKinds) {
    // No frame is stepped after creation, so the checks see the object as the template built it,
    // before the tower's start step could change which parts are shown.
    SceneObject* o = w.engine.Instantiate(kind);
    ASSERT_TRUE(o) << kind;
    auto* t = o->GetComponent<ParentFireCreacker>();
    ASSERT_TRUE(t) << kind;
    // One body for each of the five levels listed in the test data.
    ASSERT_EQ(t->fireCreackerObject.size(), 5u);
    for (size_t l = 0; l < 5; ++l) EXPECT_EQ(t->fireCreackerObject[l]->activeSelf(), l == 0) << kind;
    EXPECT_EQ(o->layer(), layer::FireCreacker);
    EXPECT_TRUE(o->GetComponent<Collider3D>());
    EXPECT_TRUE(o->GetComponent<Collider2D>());
    EXPECT_FALSE(t->objHellfire->activeSelf());
    EXPECT_FALSE(t->objectPictureHellFire->activeSelf());
    ASSERT_TRUE(t->textPhanTramUpLevel);
  }
  auto* launcher = w.engine.Instantiate("FireCrackerRocket")->GetComponent<FireCrackerRocket>();
  // Two rockets because the test data sets rocketCount to 2. They wait inactive under the launcher
  // until they are fired.
  ASSERT_EQ(launcher->cartrigdeObject.size(), 2u);
  EXPECT_FALSE(launcher->cartrigdeObject[0]->activeSelf());
  EXPECT_TRUE(launcher->cartrigdeObject[0]->GetComponent<CartrigdeRocket>());
  // Enemies find a flame's tower three levels above the flame shape.
  auto* flame = w.engine.Instantiate("FireCrackerBurnFire")->GetComponent<FireCrackerBurnFire>();
  EXPECT_EQ(flame->objCartrigde->name, "Phun Lua1");
  // The number of parent steps is a rule of the template: adding or removing a level between the
  // flame shape and the tower would make enemies look up the wrong object.
  EXPECT_EQ(flame->objCartrigde->parent()->parent()->parent(), &flame->object());
}

// ---------------------------------------------------------------- targeting

struct Foe {
  Vec3 p;
  float heart;
  float radius = 0.1f;
};

struct TargetCase {
  const char* what;
  std::string mode;
  std::vector<Foe> foes;
  // An index, because the enemy objects do not exist until the case runs.
  int expected;  // index into foes, -1 for none
};

// The foes at 2.05 with radius 0.3 separate the two limits. Their near edge is at 1.75, inside the
// 1.89 query circle, so they are found, but their centre is beyond 1.99, so weak and strong pass
// over them. When such a foe is the only one, the fallback to the nearest still returns it.
TEST(TowerTargeting, ModesPickByDistanceOrHealthWithTheCentreRuleFallbackAndTies) {
  // Range 2: the query circle has radius 1.89; weak and strong consider centres closer than 1.99.
  const std::vector<TargetCase> cases = {
      {"nearest", TargetMode::nearest, {{{1.5f, 0}, 100}, {{0, 1}, 900}, {{-1.2f, 0}, 10}}, 1},
      {"nearest tie keeps the first listed", TargetMode::nearest, {{{1, 0}, 100}, {{-1, 0}, 100}}, 0},
      {"weak", TargetMode::weak, {{{1.5f, 0}, 300}, {{0, 1}, 900}, {{-1.2f, 0}, 10}}, 2},
      {"strong", TargetMode::strong, {{{1.5f, 0}, 300}, {{0, 1}, 900}, {{-1.2f, 0}, 10}}, 1},
      {"weak tie keeps the first listed", TargetMode::weak, {{{1.5f, 0}, 50}, {{0, 1}, 50}}, 0},
      {"weak skips a centre outside the range", TargetMode::weak, {{{2.05f, 0}, 1, 0.3f}, {{0, 1}, 500}}, 1},
      {"strong skips a centre outside the range", TargetMode::strong, {{{2.05f, 0}, 9000, 0.3f}, {{0, 1}, 500}}, 1},
      {"weak falls back to the nearest", TargetMode::weak, {{{2.05f, 0}, 1, 0.3f}}, 0},
      {"dead enemies are not taken", TargetMode::nearest, {{{1, 0}, 0}}, -1},
      {"empty range", TargetMode::strong, {{{5, 0}, 100}}, -1},
      {"unknown mode", "TargetFast", {{{1, 0}, 100}}, -1},
  };
  for (const TargetCase& c : cases) {
    SCOPED_TRACE(c.what);
    TowerWorld w;
    auto* t = w.Tower<ParentFireCreacker>("FireCrackerLaze");
    // If the tower were left enabled, its own frames could choose targets and overwrite the mode
    // name checked below.
    t->SetEnabled(false);  // queried by hand only
    std::vector<SceneObject*> foes;
    for (const Foe& f : c.foes) foes.push_back(&w.AddEnemy(f.p, f.heart, f.radius)->object());
    SceneObject* got = t->ChoseTarget(c.mode);
    EXPECT_EQ(got, c.expected < 0 ? nullptr : foes[static_cast<size_t>(c.expected)]);
    // The mode is remembered even when it is unknown or finds no target.
    EXPECT_EQ(t->nameTargetOldRotate, c.mode);
  }
}

TEST(TowerTargeting, TowerDropsATargetThatLeavesRangeOrEntersATunnel) {
  TowerWorld w;
  auto* t = w.Tower<ParentFireCreacker>("FireCrackerLaze");
  Enemy* e = w.AddEnemy({1, 0});
  w.driver.Steps(2);
  ASSERT_EQ(t->targetToFire.get(), &e->object());
  // The callback is checked first because calling an empty function object would throw.
  ASSERT_TRUE(e->dele_CheckTargetNull);
  e->dele_CheckTargetNull();  // the tunnel callback
  EXPECT_FALSE(t->targetToFire);

  // The enemy is still in range, so one frame is enough to take it again after the callback
  // dropped it.
  w.driver.Step();
  ASSERT_EQ(t->targetToFire.get(), &e->object());
  // With its radius of 0.1 the enemy's near edge is at 1.895, just outside the 1.89 query circle,
  // so the tower cannot pick it up again in the same frame that drops it.
  e->object().SetLocalPosition({1.995f, 0, 0});  // beyond range - 0.01
  w.driver.Step();
  EXPECT_FALSE(t->targetToFire);
  EXPECT_FALSE(t->isFire);
}

// ---------------------------------------------------------------- aim

TEST(TowerAim, TurnsAtTheRotationSpeedThenLocksAndFollowsExactly) {
  // Angles here run counter-clockwise from straight up: left is 90, down is 180. At 90 degrees per
  // second a 0.02 s frame turns the turret by 1.8 degrees, so 25 frames make 45 degrees.
  TowerWorld w;
  auto* t = w.Tower<ParentFireCreacker>("FireCrackerLaze");  // 90 degrees per second
  Enemy* e = w.AddEnemy({-1, 0});                              // goal: 90 degrees
  w.driver.Step();                                             // takes the target
  w.driver.Steps(25);                                          // 0.5 s of turning
  EXPECT_NEAR(Wrapped(t->Turret()->angle()), 45, 0.01f);
  EXPECT_FALSE(t->isFire);
  EXPECT_FALSE(t->isTypeRotation);

  w.driver.Steps(25);  // within 1.68 degrees: locked from the next frame
  EXPECT_TRUE(t->isTypeRotation);
  w.driver.Step();
  // Firing starts one frame after the lock, which is why the lock is checked before this step and
  // the firing after it.
  EXPECT_TRUE(t->isFire);
  EXPECT_NEAR(Wrapped(t->Turret()->angle()), 90, 0.01f);

  // The bearing jumps from 90 to 180 degrees. An unlocked turret would cover only 1.8 of them in
  // the single frame that follows.
  e->object().SetLocalPosition({0, -1.5f, 0});  // locked: the turret snaps to the new bearing
  w.driver.Step();
  EXPECT_NEAR(Wrapped(t->Turret()->angle()), 180, 0.01f);
  EXPECT_TRUE(t->isFire);
}

TEST(TowerAim, TargetsStraightAboveOrBelowLockThroughTheSecondTest) {
  struct Case {
    Vec3 p;
    float angle;
  };
  for (const Case c : {Case{{0, 1.5f}, 0}, Case{{0, -1.5f}, 180}, Case{{-1, -1}, 135}, Case{{1, 1}, 315}}) {
    SCOPED_TRACE(testing::Message() << c.p.x << "," << c.p.y);
    TowerWorld w;
    auto* t = w.Tower<ParentFireCreacker>("FireCrackerLaze");
    w.AddEnemy(c.p);
    // A half turn takes 100 frames at 1.8 degrees each; the remaining 60 leave room for taking the
    // target and locking.
    w.driver.Steps(160);  // long enough for a half turn at 90 degrees per second
    EXPECT_TRUE(t->isFire);
    // Adding 180 before wrapping moves a zero difference to the middle of the range. A turret at
    // 359.99 with a goal of 0 then gives 179.99, where a plain comparison would see almost a full
    // turn.
    EXPECT_NEAR(Wrapped(t->Turret()->angle() - c.angle + 180), 180, 0.01f);
  }
}

TEST(TowerAim, AtTimeScaleZeroTheTurretStaysButTargetsAreFound) {
  TowerWorld w;
  auto* t = w.Tower<ParentFireCreacker>("FireCrackerLaze");
  // Set after the tower has been placed and started, so only the search and the aim run with time
  // stopped.
  w.engine.time.timeScale = 0;
  Enemy* e = w.AddEnemy({-1, 0});
  w.driver.Steps(20);
  EXPECT_EQ(t->targetToFire.get(), &e->object());
  EXPECT_NEAR(Wrapped(t->Turret()->angle()), 0, 0.001f);
  EXPECT_FALSE(t->isFire);
}

}  // namespace
}  // namespace bm::test

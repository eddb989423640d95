// Tests for the continuous towers: laser beam and ticks, flame ticks and burn contact, the lightning chain,
// the slow area and its detached fallback, the weapon off during an upgrade, and the loop sounds' owners.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tower_fixture.h"

namespace bm::test {
namespace {

// Steps until done() holds (at most maxFrames); returns whether it did.
bool StepUntil(TowerWorld& w, const std::function<bool()>& done, int maxFrames = 200) {
  for (int i = 0; i < maxFrames; ++i) {
    if (done()) return true;
    w.driver.Step();
  }
  return done();
}

// Game time of the first frame after which the enemy has lost health.
double FirstHitTime(TowerWorld& w, Enemy* e, int maxFrames = 100) {
  const float start = e->heart;
  StepUntil(w, [&] { return e->heart < start; }, maxFrames);
  return w.engine.time.time;
}

TEST(ContinuousWeapons, LaserBeamReachesTheTargetEachTickAndHitsEvery50Ms) {
  TowerWorld w;
  auto* laser = w.Tower<FireCrackerLaze>("FireCrackerLaze");
  Enemy* e = w.AddEnemy({0, 1}, 1e6f);
  ASSERT_TRUE(StepUntil(w, [&] { return laser->isLaze; }));
  const double locked = w.engine.time.time;
  SceneObject* beam = laser->cartridge;
  ASSERT_EQ(beam, laser->objCartrigde);
  EXPECT_TRUE(beam->activeInHierarchy());
  EXPECT_EQ(beam->parent(), laser->Turret());
  EXPECT_NEAR(beam->localScale().y, 1.0f, 1e-4f);
  EXPECT_FLOAT_EQ(e->heart, 1e6f);

  EXPECT_NEAR(FirstHitTime(w, e) - locked, 0.05, 0.011);
  EXPECT_FLOAT_EQ(1e6f - e->heart, 8);

  // The target walks away along the barrel: the next tick stretches the beam to it.
  e->object().SetLocalPosition({0, 1.5f, 0});
  w.driver.Steps(3);
  EXPECT_NEAR(beam->localScale().y, 1.5f, 1e-3f);
  const float before = e->heart;
  w.driver.RunSeconds(1);
  EXPECT_NEAR(before - e->heart, 20 * 8, 8.5f);  // 20 ticks a second
}

TEST(ContinuousWeapons, FlameHitsAfterHalfASecondAndItsContactBurnsWithTheTowersLevel) {
  TowerWorld w;
  auto* flame = w.Tower<FireCrackerBurnFire>("FireCrackerBurnFire");
  flame->isHellFiring = true;  // the burn read from the tower is then four times the base
  Enemy* e = w.AddEnemy({0, 1}, 1e6f);
  ASSERT_TRUE(StepUntil(w, [&] { return flame->isLaze; }));
  const double locked = w.engine.time.time;
  EXPECT_EQ(flame->cartridge->name, "Phun Lua1");
  EXPECT_EQ(flame->cartridge->parent()->parent()->parent(), &flame->object());

  EXPECT_NEAR(FirstHitTime(w, e) - locked, 0.5, 0.021);
  EXPECT_FLOAT_EQ(1e6f - e->heart, 20);  // the direct tick, before the first burn
  EXPECT_TRUE(e->IsInvoking(&Enemy::BurnFire));
  EXPECT_FLOAT_EQ(e->damageBurnFire, Enemy::BurnDamage(e->multileDamageBurnFire, 0, true));

  // Losing the target detaches the flame at once; its next tick hides it.
  e->object().SetActive(false);
  w.driver.Step();
  EXPECT_EQ(flame->cartridge->parent(), nullptr);
  w.driver.Steps(3);
  EXPECT_FALSE(flame->cartridge->activeSelf());
  EXPECT_FALSE(flame->IsInvoking(&FireCrackerBurnFire::FireBurnRepeat));
}

// ---------------------------------------------------------------- lightning

struct ChainCase {
  const char* what;
  int rays;                        // numberCartrigdeLightEachLevel at level 0
  std::vector<float> neighbours;   // hearts of the enemies around the target, in creation order
  std::vector<bool> chained;       // which of them take chain damage
  int raysShown;                   // chain rays shown after the ticks
};

TEST(ContinuousWeapons, LightningChainsAtMostRaysMinusOneAndOneFewerThanTheNeighbours) {
  // Spots within 1 of the target at (0, 1), all farther from the tower than the target.
  const std::vector<Vec3> spots{{0, 1.5f, 0}, {0.4f, 1.4f, 0}, {-0.4f, 1.4f, 0}, {0.3f, 1.7f, 0}};
  for (const ChainCase& c : {
           ChainCase{"exactly one neighbour: no chain", 6, {1000}, {false}, 0},
           ChainCase{"two neighbours: one chained", 6, {1000, 1000}, {true, false}, 1},
           ChainCase{"four neighbours, three rays: two chained", 3, {1000, 1000, 1000, 1000},
                     {true, true, false, false}, 2},
           ChainCase{"a chained enemy killed by its hit clears the chain", 6, {30, 1000}, {true, false}, 0},
       }) {
    SCOPED_TRACE(c.what);
    TowerWorld w;
    auto* light = w.Tower<FireCrackerLightning>("FireCrackerLightning");
    light->numberCartrigdeLightEachLevel[0] = c.rays;
    Enemy* target = w.AddEnemy({0, 1}, 1e6f);
    std::vector<Enemy*> around;
    for (size_t i = 0; i < c.neighbours.size(); ++i) around.push_back(w.AddEnemy(spots[i], c.neighbours[i]));
    ASSERT_TRUE(StepUntil(w, [&] { return light->isLaze; }));
    const double locked = w.engine.time.time;
    EXPECT_NEAR(FirstHitTime(w, target, 3) - locked, 0.02, 1e-3);  // the first tick: the very next frame
    const auto chainRaysShown = [&] {
      int shown = 0;
      for (int k = 1; k < FireCrackerLightning::kRaySlots; ++k)
        if (light->rayLight[k] && light->rayLight[k]->activeInHierarchy()) ++shown;
      return shown;
    };
    EXPECT_EQ(chainRaysShown(), c.raysShown) << "right after the first tick";
    w.driver.Steps(10);
    ASSERT_EQ(light->targetToFire.get(), &target->object());
    for (size_t i = 0; i < around.size(); ++i)
      EXPECT_EQ(around[i]->heart < c.neighbours[i], c.chained[i]) << "neighbour " << i;
    EXPECT_EQ(chainRaysShown(), c.raysShown) << "ten frames on";
    ASSERT_TRUE(light->rayLight[0]);
    EXPECT_TRUE(light->rayLight[0]->activeInHierarchy());
    EXPECT_NEAR(light->rayLight[0]->localScale().y, 1.0f, 1e-3f);  // the main ray reaches the target
  }
}

TEST(ContinuousWeapons, LightningStopsAndHidesEveryRayWhenTheTargetIsGone) {
  TowerWorld w;
  auto* light = w.Tower<FireCrackerLightning>("FireCrackerLightning");
  Enemy* target = w.AddEnemy({0, 1}, 1e6f);
  w.AddEnemy({0, 1.5f}, 1e6f);
  w.AddEnemy({0.4f, 1.4f}, 1e6f);
  ASSERT_TRUE(StepUntil(w, [&] { return light->rayLight[1] && light->rayLight[1]->activeInHierarchy(); }));
  target->object().SetActive(false);
  w.driver.Steps(4);
  for (SceneObject* ray : light->rayLight)
    if (ray) {
      EXPECT_FALSE(ray->activeSelf()) << ray->name;
      EXPECT_EQ(ray->parent(), light->objCartrigde) << ray->name;
    }
  EXPECT_FALSE(light->IsInvoking(&FireCrackerLightning::FireRepeat));
}

// ---------------------------------------------------------------- slow

TEST(ContinuousWeapons, SlowAreaSlowsByTheTowersAmountAndByTheFallbackWhileDetached) {
  TowerWorld w;
  auto* slow = w.Tower<FireCrackerSlow>("FireCrackerSlow");
  slow->damagePerLevel[0] = 1.5f;
  Enemy* e = w.AddEnemy({0, 1}, 1e6f);
  ASSERT_TRUE(StepUntil(w, [&] { return slow->isLaze; }));
  EXPECT_FLOAT_EQ(slow->damageSlow, 1.5f);
  EXPECT_EQ(slow->cartridge->name, "Dan Slow");
  EXPECT_EQ(slow->cartridge->layer(), layer::Slow);
  w.driver.Steps(3);
  EXPECT_FLOAT_EQ(e->damageSlow, 1.5f);
  EXPECT_FLOAT_EQ(e->speedMove, 4 - 1.5f);
  EXPECT_FLOAT_EQ(e->heart, 1e6f);  // slowing is no damage

  // An upgrade takes the target: the area comes off the tower but stays until the next check.
  slow->UpLevel();
  w.driver.Steps(2);
  ASSERT_TRUE(slow->cartridge->activeSelf());
  EXPECT_EQ(slow->cartridge->parent(), nullptr);
  EXPECT_FLOAT_EQ(e->damageSlow, 0.86f);
  ASSERT_TRUE(StepUntil(w, [&] { return !slow->cartridge->activeSelf(); }, 26));
  EXPECT_FALSE(slow->IsInvoking(&FireCrackerSlow::CheckEnemyTarget));
}

// ---------------------------------------------------------------- every kind

// Whether the weapon object is off the tower: hidden, or no longer three levels below it.
bool WeaponOff(const FireLaze& t) {
  SceneObject* c = t.cartridge;
  return !c || !c->activeInHierarchy() || !c->parent() || !c->parent()->parent() ||
         c->parent()->parent()->parent() != &t.object();
}

struct KindCase {
  const char* kind;
  Ref<AudioSource> SoundManager::*source;  // the kind's loop source
  int SoundManager::*owner;                // the tower that last started it
};

const KindCase kKinds[] = {
    {"FireCrackerLaze", &SoundManager::sourceLoopLaze, &SoundManager::lazeOldIndex},
    {"FireCrackerBurnFire", &SoundManager::sourceLoopBurnFire, &SoundManager::burnFireOldIndex},
    {"FireCrackerSlow", &SoundManager::sourceLoopSlow, &SoundManager::slowOldIndex},
    {"FireCrackerLightning", &SoundManager::sourceLoopLight, &SoundManager::lightOldIndex},
};

TEST(ContinuousWeapons, AnUpgradeSwitchesTheWeaponOffAtOnceAndItRestartsOnTheNewTurret) {
  for (const KindCase& c : kKinds) {
    SCOPED_TRACE(c.kind);
    TowerWorld w;
    auto* t = w.Tower<FireLaze>(c.kind);
    w.AddEnemy({0, 1}, 1e6f);
    ASSERT_TRUE(StepUntil(w, [&] { return t->isLaze; }));
    w.driver.Step();
    ASSERT_FALSE(WeaponOff(*t));
    t->UpLevel();
    w.driver.Step();
    EXPECT_TRUE(WeaponOff(*t));
    EXPECT_FALSE(t->isFire);
    w.driver.RunSeconds(2.2f);  // 100 one-frame steps
    ASSERT_EQ(t->levelIndex, 1);
    ASSERT_TRUE(StepUntil(w, [&] { return t->isLaze && !WeaponOff(*t); }));
    EXPECT_EQ(t->cartridge->parent(), t->Turret());
  }
}

TEST(ContinuousWeapons, LoopSoundsCarryTheTowersClipAndIdAndOnlyTheOwnerStopsTheLoop) {
  for (const KindCase& c : kKinds) {
    SCOPED_TRACE(c.kind);
    TowerWorld w;
    auto* a = w.Tower<FireLaze>(c.kind);
    Enemy* e = w.AddEnemy({0, 1}, 1e6f);
    AudioSource& loop = *(w.sound->*c.source);
    a->clipFire = AudioClip{"loop"};
    w.engine.audio().LoadClip("loop", std::vector<float>(44100, 0.1f));
    ASSERT_TRUE(StepUntil(w, [&] { return a->isLaze; }));
    EXPECT_EQ(loop.clip, a->clipFire);
    EXPECT_TRUE(loop.isPlaying());
    EXPECT_EQ(w.sound->*c.owner, a->fireCrackerIndex);

    e->object().SetActive(false);
    ASSERT_TRUE(StepUntil(w, [&] { return !loop.isPlaying(); }, 40));
    EXPECT_TRUE(loop.clip.empty()) << "the owner's stop clears the loop";
    w.driver.Steps(30);
    EXPECT_FALSE(loop.isPlaying());
  }

  // Two lasers on one target share the loop: the later starter owns it; the first one's stop is ignored.
  TowerWorld w;
  auto* a = w.Tower<FireCrackerLaze>("FireCrackerLaze", {-0.5f, 0, 0});
  auto* b = w.Tower<FireCrackerLaze>("FireCrackerLaze", {0.5f, 0, 0});
  ASSERT_NE(a->fireCrackerIndex, b->fireCrackerIndex);
  a->clipFire = b->clipFire = AudioClip{"laser"};
  w.AddEnemy({0, 1}, 1e6f);
  ASSERT_TRUE(StepUntil(w, [&] { return a->isLaze && b->isLaze; }));
  const int owner = w.sound->lazeOldIndex;
  FireCrackerLaze* first = owner == a->fireCrackerIndex ? b : a;
  ASSERT_TRUE(owner == a->fireCrackerIndex || owner == b->fireCrackerIndex);
  first->Sell();
  w.driver.Steps(4);
  EXPECT_FALSE(w.sound->sourceLoopLaze->clip.empty()) << "the first tower's stop is ignored";
  EXPECT_EQ(w.sound->lazeOldIndex, owner);
}

}  // namespace
}  // namespace bm::test

// Tests for the effect recipes: each one plays, shows particles in the particle band and dies out.
#include "scenes/effect_recipes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/headless_driver.h"
#include "engine/scene_object.h"

namespace bm {
namespace {

// Every particle sprite a recipe may use: the effect art plus the plain white square.
const std::set<std::string> kEffectSprites = {
    "white",      "fx_flash",      "fx_spark",         "fx_puff",          "fx_smoke", "fx_fire",
    "fx_explosion", "fx_scorch",   "fx_frost",         "fx_laser_hit",     "fx_ring",  "fx_glow",
    "fx_upgrade", "fx_hellfire_ready", "fx_hellfire_glow", "fx_slow_area", "fx_lightning"};

// Gathers the effects found under the object that carries top, so a recipe built from several
// effects is checked as a whole.
std::vector<ParticleEffect*> Tree(ParticleEffect* top) {
  std::vector<ParticleEffect*> all;
  top->object().GetComponentsInChildren(all, true);
  return all;
}

// Adds up the live particles of the whole tree, so a recipe still counts as showing something when
// only a child effect draws.
size_t Drawn(ParticleEffect* top) {
  size_t n = 0;
  for (ParticleEffect* p : Tree(top)) n += p->particles().size();
  return n;
}

// Each row wraps its recipe in a lambda, which lets a recipe with an extra argument, such as
// Explosion with 0.8f, share one signature with the rest.
struct RecipeCase {
  const char* name;
  std::function<ParticleEffect*(SceneObject&)> make;
  bool ambient;  // loops and plays by itself
  // Still alive one second after Play. FlameJet loops without being ambient, so it must stay
  // silent until it is played.
  bool loops;
};

TEST(EffectRecipes, EachPlaysShowsParticlesAndEndsWhenItShould) {
  const RecipeCase cases[] = {
      {"MuzzleFlash", [](SceneObject& o) { return fx::MuzzleFlash(o); }, false, false},
      {"HitSparks", [](SceneObject& o) { return fx::HitSparks(o); }, false, false},
      {"Explosion", [](SceneObject& o) { return fx::Explosion(o, 0.8f); }, false, false},
      {"SmokeTrail", [](SceneObject& o) { return fx::SmokeTrail(o); }, true, true},
      {"BurnFlames", [](SceneObject& o) { return fx::BurnFlames(o); }, true, true},
      {"FrostMist", [](SceneObject& o) { return fx::FrostMist(o); }, true, true},
      {"DeathBurst", [](SceneObject& o) { return fx::DeathBurst(o); }, false, false},
      {"UpgradeSparkle", [](SceneObject& o) { return fx::UpgradeSparkle(o); }, false, false},
      {"HellFireAura", [](SceneObject& o) { return fx::HellFireAura(o); }, true, true},
      {"FlameJet", [](SceneObject& o) { return fx::FlameJet(o); }, false, true},
      {"SlowPulse", [](SceneObject& o) { return fx::SlowPulse(o); }, false, false},
      {"LightningSparks", [](SceneObject& o) { return fx::LightningSparks(o); }, false, false},
  };
  for (const RecipeCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh engine for each row keeps one recipe's objects and particles out of the next row's
    // counts.
    Engine engine;
    HeadlessDriver driver(engine, 0.02f);
    SceneObject* host = engine.CreateObject("host");
    host->SetLocalPosition({2, -1, 0});
    ParticleEffect* fx = c.make(*host);
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(fx->object().parent(), host);
    for (ParticleEffect* p : Tree(fx)) {
      EXPECT_TRUE(kEffectSprites.count(p->sprite)) << p->object().name << ": " << p->sprite;
      EXPECT_GE(p->sortingOrder, 40) << p->object().name;
      EXPECT_LE(p->sortingOrder, 49) << p->object().name;
    }

    // Before Play, 0.1 seconds pass: ambient recipes must already be running, the others must have
    // drawn nothing.
    driver.Steps(5);
    EXPECT_EQ(fx->IsAlive(), c.ambient);
    if (!c.ambient) {
      EXPECT_EQ(Drawn(fx), 0u);
    }
    fx->Play();

    // The peak is kept because a one-shot recipe has no particles left when the loop ends.
    size_t most = 0;
    // 50 steps of 0.02 make one second, the time a one-shot recipe gets to finish.
    for (int i = 0; i < 50; ++i) {
      driver.Step();
      most = std::max(most, Drawn(fx));
    }
    EXPECT_GT(most, 0u);
    EXPECT_EQ(fx->IsAlive(), c.loops);
    if (c.loops) {
      EXPECT_GT(Drawn(fx), 0u);
      fx->Stop();
      // Another 1.5 seconds let the particles already in the air run out after Stop.
      driver.Steps(75);
      EXPECT_FALSE(fx->IsAlive());
    }
    EXPECT_EQ(Drawn(fx), 0u);
  }
}

TEST(EffectRecipes, SpawnPlaysAtThePlaceAndRemovesTheObjectWhenDone) {
  Engine engine;
  HeadlessDriver driver(engine, 0.02f);
  SceneObject* root = fx::Spawn(engine, {3, 1, 0}, 0, [](SceneObject& o) { return fx::HitSparks(o); });
  driver.Step();
  ParticleEffect* sparks = root->GetComponentInChildren<ParticleEffect>();
  ASSERT_NE(sparks, nullptr);
  ASSERT_FALSE(sparks->particles().empty());
  // One step after spawning, the sparks have had only 0.02 seconds to fly, so they must still be
  // near the spawn point.
  for (const ParticleView& v : sparks->particles()) EXPECT_LT(Vec2::Distance(v.position, {3, 1}), 0.2f);
  // The reference is taken while the object exists. It turns false once the object is removed,
  // whereas the raw root pointer could not be tested then.
  const Ref<SceneObject> alive(root);
  driver.Steps(50);
  EXPECT_FALSE(alive);
}

}  // namespace
}  // namespace bm

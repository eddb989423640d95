// Tests for ParticleEffect: emission and lifetime counts, stop and replay, simulate, children, clocks,
// particle motion and looks, birth shapes, the drawing cap and the effect's own randomness.
#include "engine/particle_effect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/engine.h"
#include "engine/headless_driver.h"
#include "engine/random.h"
#include "engine/scene_object.h"

namespace bm {
namespace {

class ParticleEffectTest : public ::testing::Test {
 protected:
  ParticleEffect* Make(const char* name, SceneObject* parent = nullptr) {
    return engine.CreateObject(name, parent)->AddComponent<ParticleEffect>();
  }

  Engine engine;
  HeadlessDriver driver{engine, 0.02f};
};

// Defaults: 10 per second for 1 s, each living 0.5 s. Particle k is born at k/10 s.
TEST_F(ParticleEffectTest, OneRunEmitsThenItsParticlesLiveOut) {
  ParticleEffect* fx = Make("fx");
  struct Row {
    int frame;
    int count;
    bool emitting;
    bool playing;
  };
  const Row rows[] = {
      {4, 0, true, true},    // 0.08 s: nothing born yet
      {5, 1, true, true},    // 0.1 s: the first
      {25, 5, true, true},   // 0.5 s: 1..5
      {30, 5, true, true},   // 0.6 s: the first died at age 0.5
      {50, 5, false, true},  // 1.0 s: the last one, born on the last instant of the run
      {60, 3, false, true},  // 1.2 s: 8..10
      {74, 1, false, true},  // 1.48 s: 10 only
      {75, 0, false, false}, // 1.5 s: all gone, the effect stops
  };
  int frame = 0;
  for (const Row& r : rows) {
    driver.Steps(r.frame - frame);
    frame = r.frame;
    EXPECT_EQ(fx->particleCount(), r.count) << "frame " << r.frame;
    EXPECT_EQ(fx->isEmitting(), r.emitting) << "frame " << r.frame;
    EXPECT_EQ(fx->isPlaying(), r.playing) << "frame " << r.frame;
    EXPECT_EQ(fx->IsAlive(), r.playing) << "frame " << r.frame;
  }
  EXPECT_TRUE(fx->isStopped());
  EXPECT_NEAR(fx->time(), 1.5f, 1e-5);
  driver.Steps(10);
  EXPECT_NEAR(fx->time(), 1.5f, 1e-5);  // a stopped effect no longer advances
}

TEST_F(ParticleEffectTest, StopEndsEmissionAndPlayStartsAFreshRun) {
  ParticleEffect* fx = Make("fx");
  fx->loop = true;
  driver.RunSeconds(3);
  EXPECT_TRUE(fx->isPlaying());
  EXPECT_EQ(fx->particleCount(), 5);

  fx->Stop();
  EXPECT_FALSE(fx->isPlaying());
  EXPECT_FALSE(fx->isStopped());
  EXPECT_TRUE(fx->IsAlive());
  driver.Steps(5);  // 3.1 s: a playing effect would have born its 31st
  EXPECT_EQ(fx->particleCount(), 4);
  driver.Steps(20);
  EXPECT_EQ(fx->particleCount(), 0);
  EXPECT_TRUE(fx->isStopped());
  EXPECT_FALSE(fx->IsAlive());
  driver.Step();
  EXPECT_EQ(engine.SteppingComponentCount(), 0u);  // a finished effect costs the frame nothing

  fx->Play();
  EXPECT_TRUE(fx->isPlaying());
  EXPECT_EQ(fx->time(), 0.0f);
  driver.Steps(5);
  EXPECT_EQ(fx->particleCount(), 1);
  EXPECT_EQ(engine.SteppingComponentCount(), 1u);

  // Play while playing keeps the run going; Clear empties it without stopping it.
  fx->Play();
  EXPECT_NEAR(fx->time(), 0.1f, 1e-5);
  fx->Clear();
  EXPECT_EQ(fx->particleCount(), 0);
  EXPECT_TRUE(fx->isPlaying());
}

TEST_F(ParticleEffectTest, StartPlaysOnlyWhenAskedAndTheGameClockDrivesIt) {
  ParticleEffect* automatic = Make("auto");
  ParticleEffect* off = Make("off");
  off->playOnAwake = false;
  ParticleEffect* stoppedFirst = Make("stoppedFirst");
  stoppedFirst->Stop();  // an explicit call before the first frame wins over playOnAwake

  driver.Step();
  EXPECT_TRUE(automatic->isPlaying());
  EXPECT_NEAR(automatic->time(), 0.02f, 1e-6);
  EXPECT_TRUE(off->isStopped());
  EXPECT_TRUE(stoppedFirst->isStopped());

  engine.time.timeScale = 0;
  driver.Steps(10);
  EXPECT_NEAR(automatic->time(), 0.02f, 1e-6);
  engine.time.timeScale = 2;
  driver.Steps(10);
  EXPECT_NEAR(automatic->time(), 0.42f, 1e-5);
}

TEST_F(ParticleEffectTest, SimulateRestartsOrContinues) {
  ParticleEffect* fx = Make("fx");
  fx->playOnAwake = false;
  driver.Step();

  fx->Simulate(0.7f);  // a stopped effect starts a run: 3..7 alive
  EXPECT_TRUE(fx->isPlaying());
  EXPECT_NEAR(fx->time(), 0.7f, 1e-6);
  EXPECT_EQ(fx->particleCount(), 5);

  fx->Simulate(0.2f, true, false);  // continues: 5..9
  EXPECT_NEAR(fx->time(), 0.9f, 1e-6);
  EXPECT_EQ(fx->particleCount(), 5);

  fx->Simulate(0.3f);  // restart clears: 1..3
  EXPECT_NEAR(fx->time(), 0.3f, 1e-6);
  EXPECT_EQ(fx->particleCount(), 3);

  fx->Simulate(10);  // far past the run and the lifetime
  EXPECT_TRUE(fx->isStopped());
  EXPECT_EQ(fx->particleCount(), 0);

  fx->loop = true;
  fx->emissionRate = 1000;
  fx->Simulate(100000);  // long skips keep only the living
  EXPECT_EQ(fx->particleCount(), 500);
}

TEST_F(ParticleEffectTest, WithChildrenReachesEffectsBelowIncludingHiddenOnes) {
  ParticleEffect* parent = Make("parent");
  ParticleEffect* child = Make("child", &parent->object());
  SceneObject* hidden = engine.CreateObject("hidden", &child->object());
  ParticleEffect* grandchild = hidden->AddComponent<ParticleEffect>();
  hidden->SetActive(false);
  for (ParticleEffect* fx : {parent, child, grandchild}) fx->playOnAwake = false;
  driver.Step();

  parent->Simulate(0.3f, false);
  EXPECT_NEAR(parent->time(), 0.3f, 1e-6);
  EXPECT_TRUE(child->isStopped());

  parent->Simulate(0.2f);
  for (ParticleEffect* fx : {parent, child, grandchild}) {
    EXPECT_TRUE(fx->isPlaying());
    EXPECT_NEAR(fx->time(), 0.2f, 1e-6);
  }

  parent->Stop(false);
  parent->Clear(false);
  EXPECT_TRUE(parent->isStopped());
  EXPECT_TRUE(child->isPlaying());
  EXPECT_FALSE(parent->IsAlive(false));
  EXPECT_TRUE(parent->IsAlive());

  parent->Stop();
  parent->Clear();
  for (ParticleEffect* fx : {parent, child, grandchild}) EXPECT_TRUE(fx->isStopped());
  EXPECT_FALSE(parent->IsAlive());

  parent->Play();
  for (ParticleEffect* fx : {parent, child, grandchild}) EXPECT_TRUE(fx->isPlaying());
}

// A one-shot burst of one particle at a fixed speed: the simplest thing to follow frame by frame.
ParticleEffect* OneShot(ParticleEffect* fx, float lifetime = 1) {
  fx->playOnAwake = false;
  fx->emissionRate = 0;
  fx->burst = 1;
  fx->duration = 0.01f;
  fx->particleLifetime = lifetime;
  return fx;
}

TEST_F(ParticleEffectTest, WorldSpaceParticlesStayBehindAndLocalOnesFollowTheObject) {
  ParticleEffect* world = OneShot(Make("world"));
  ParticleEffect* local = OneShot(Make("local"));
  world->worldSpace = true;
  local->worldSpace = false;
  for (ParticleEffect* fx : {world, local}) {
    fx->startSpeed = 1;  // straight up the object's axis
    fx->object().SetLocalPosition({2, 0, 0});
    fx->Play();
  }
  driver.Steps(10);  // 0.2 s
  for (ParticleEffect* fx : {world, local}) {
    ASSERT_EQ(fx->particles().size(), 1u);
    EXPECT_NEAR(fx->particles()[0].position.x, 2, 1e-4);
    EXPECT_NEAR(fx->particles()[0].position.y, 0.2f, 1e-4);
  }

  // Turn both a quarter left and move them: the local particle turns with its object.
  for (ParticleEffect* fx : {world, local}) {
    fx->object().SetLocalPosition({5, 1, 0});
    fx->object().SetLocalAngle(90);
  }
  driver.Steps(10);  // 0.4 s
  const ParticleView w = world->particles()[0], l = local->particles()[0];
  EXPECT_NEAR(w.position.x, 2, 1e-4);  // kept its own path, upwards in the world
  EXPECT_NEAR(w.position.y, 0.4f, 1e-4);
  EXPECT_NEAR(l.position.x, 5 - 0.4f, 1e-4);  // 0.4 along the object's up, now pointing -x
  EXPECT_NEAR(l.position.y, 1, 1e-4);
  EXPECT_NEAR(l.angle, 90, 1e-4);

  // Views are built when asked for, yet show the last step's pose: moving the object after the
  // step does not move the local particle until the next step.
  local->object().SetLocalPosition({7, 1, 0});
  EXPECT_NEAR(local->particles()[0].position.x, 5 - 0.4f, 1e-4);
}

TEST_F(ParticleEffectTest, WorldSpaceBirthsSpreadAlongTheObjectsPathWithinAFrame) {
  ParticleEffect* fx = Make("trail");
  fx->worldSpace = true;
  fx->loop = true;
  fx->emissionRate = 500;  // 10 births a frame
  fx->startSpeed = 0;
  driver.Step();
  fx->object().SetLocalPosition({1, 0, 0});
  driver.Step();
  // The ten born in the second frame sit between the old spot and the new one, evenly.
  std::vector<float> xs;
  for (const ParticleView& v : fx->particles()) xs.push_back(v.position.x);
  ASSERT_EQ(xs.size(), 20u);
  for (int i = 0; i < 10; ++i) EXPECT_NEAR(xs[10 + i], 0.1f * static_cast<float>(i + 1), 1e-4) << i;
}

TEST_F(ParticleEffectTest, GravityDragSizeColourAndSpinRunOverLife) {
  ParticleEffect* fx = OneShot(Make("fx"));
  fx->worldSpace = true;
  fx->startSpeed = 0;
  fx->gravity = {0, -2};
  fx->startSize = 0.2f;
  fx->endSize = 0.6f;
  fx->startColor = {1, 0, 0, 1};
  fx->endColor = {0, 0, 1, 0};
  fx->spin = 100;
  fx->Play();
  driver.Steps(25);  // half its life
  ASSERT_EQ(fx->particles().size(), 1u);
  ParticleView v = fx->particles()[0];
  EXPECT_NEAR(v.size, 0.4f, 1e-4);
  EXPECT_NEAR(v.color.r, 0.5f, 1e-4);
  EXPECT_NEAR(v.color.b, 0.5f, 1e-4);
  EXPECT_NEAR(v.color.a, 0.5f, 1e-4);
  EXPECT_NEAR(v.angle, 50, 1e-3);
  EXPECT_NEAR(v.position.y, -0.5f * 2 * 0.25f, 0.03f);  // falls about g t^2 / 2
  EXPECT_LT(v.position.y, 0);

  // Drag: a fast particle slows and stops short of where a free one gets.
  ParticleEffect* free = OneShot(Make("free"));
  ParticleEffect* dragged = OneShot(Make("dragged"));
  dragged->drag = 4;
  for (ParticleEffect* p : {free, dragged}) {
    p->startSpeed = 2;
    p->Play();
  }
  driver.Steps(25);
  EXPECT_NEAR(free->particles()[0].position.y, 1.0f, 1e-3);
  const float y = dragged->particles()[0].position.y;
  EXPECT_NEAR(y, 2.0f / 4 * (1 - std::exp(-4 * 0.5f)), 0.02f);  // v0/k (1 - e^-kt)
}

TEST_F(ParticleEffectTest, BirthShapesPlaceAndAimParticles) {
  using Shape = ParticleEffect::Shape;
  struct Case {
    const char* name;
    Shape shape;
    // Checks one particle born at `at` (object frame) moving along `dir` (unit).
    bool (*fits)(Vec2 at, Vec2 dir);
  };
  const Case cases[] = {
      {"point", Shape::Point,
       [](Vec2 at, Vec2 dir) { return at.SqrLength() < 1e-8f && std::fabs(dir.x) <= std::sin(10 * kDeg2Rad) + 1e-4f; }},
      {"circle", Shape::Circle,  // inside the disc, moving away from its centre
       [](Vec2 at, Vec2 dir) { return at.Length() <= 0.5f + 1e-4f && Vec2::Dot(at, dir) >= -1e-4f; }},
      {"cone", Shape::Cone,  // on the base, leaning the way it sits, within the opening
       [](Vec2 at, Vec2 dir) {
         return std::fabs(at.y) < 1e-5f && std::fabs(at.x) <= 0.5f + 1e-4f && at.x * dir.x >= -1e-6f &&
                dir.y >= std::cos(30 * kDeg2Rad) - 1e-4f;
       }},
      {"line", Shape::Line,
       [](Vec2 at, Vec2 dir) { return std::fabs(at.y) < 1e-5f && std::fabs(at.x) <= 1 + 1e-4f && dir.y > 0.98f; }},
  };
  for (const Case& c : cases) {
    ParticleEffect* fx = Make(c.name);
    fx->playOnAwake = false;
    fx->worldSpace = true;
    fx->shape = c.shape;
    fx->radius = 0.5f;
    fx->coneAngle = 60;
    fx->width = 2;
    fx->spread = c.shape == Shape::Point ? 20 : 0;
    fx->emissionRate = 0;
    fx->burst = 40;
    fx->startSpeed = 1;
    fx->particleLifetime = 10;
    fx->Simulate(0);  // born where they start, not moved yet
    ASSERT_EQ(fx->particles().size(), 40u) << c.name;
    // One step of 1 s from here gives each particle's heading.
    std::vector<Vec2> born;
    for (const ParticleView& v : fx->particles()) born.push_back(v.position);
    fx->Simulate(1, true, false);
    float minX = 1e9f, maxX = -1e9f;
    for (size_t i = 0; i < born.size(); ++i) {
      const Vec2 dir = fx->particles()[i].position - born[i];
      EXPECT_TRUE(c.fits(born[i], dir)) << c.name << " particle " << i;
      minX = std::min(minX, born[i].x + dir.x);
      maxX = std::max(maxX, born[i].x + dir.x);
    }
    EXPECT_GT(maxX - minX, 0.1f) << c.name << ": particles should not all share one path";
  }
}

TEST_F(ParticleEffectTest, CountFollowsTheScheduleButOnlyMaxParticlesAreDrawn) {
  ParticleEffect* fx = Make("fx");
  fx->loop = true;
  fx->emissionRate = 1000;
  fx->burst = 30;
  driver.Step();
  EXPECT_EQ(fx->particleCount(), 50);  // the burst and 20 of the stream
  EXPECT_EQ(fx->particles().size(), 50u);
  driver.Steps(49);
  EXPECT_EQ(fx->particleCount(), 500);
  EXPECT_EQ(fx->particles().size(), 64u);
  fx->maxParticles = 8;
  fx->Stop();
  driver.Steps(26);
  EXPECT_TRUE(fx->isStopped());
  EXPECT_TRUE(fx->particles().empty());
  fx->Play();
  driver.Step();
  EXPECT_EQ(fx->particles().size(), 8u);
  fx->Clear();
  EXPECT_TRUE(fx->particles().empty());
}

TEST_F(ParticleEffectTest, VariedLifetimesStayWithinRangeAndTheRunStillEnds) {
  ParticleEffect* fx = Make("fx");
  fx->burst = 20;
  fx->emissionRate = 0;
  fx->duration = 0.01f;
  fx->lifetimeMin = 0.2f;
  fx->particleLifetime = 0.6f;
  driver.Steps(9);  // 0.18 s: all alive
  EXPECT_EQ(fx->particleCount(), 20);
  driver.Steps(11);  // 0.4 s: some gone, some left
  EXPECT_GT(fx->particleCount(), 0);
  EXPECT_LT(fx->particleCount(), 20);
  driver.Steps(10);  // 0.6 s: all gone
  EXPECT_TRUE(fx->isStopped());
}

TEST_F(ParticleEffectTest, EffectsDrawOnTheirOwnAndLeaveTheGameGeneratorAlone) {
  Random::Seed(7);
  const float expected = Random::Value();
  Random::Seed(7);
  ParticleEffect* a = Make("a");
  ParticleEffect* b = Make("b");
  for (ParticleEffect* fx : {a, b}) {
    fx->spread = 360;
    fx->startSize = {0.1f, 0.5f};
    fx->lifetimeMin = 0.1f;
  }
  driver.Steps(30);
  EXPECT_EQ(Random::Value(), expected);
  ASSERT_FALSE(a->particles().empty());
  ASSERT_FALSE(b->particles().empty());
  EXPECT_NE(a->particles()[0].size, b->particles()[0].size);  // each effect has its own stream
}

}  // namespace
}  // namespace bm

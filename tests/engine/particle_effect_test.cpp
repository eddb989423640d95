// Tests for ParticleEffect: emission and lifetime counts, stop and replay, simulate, children, clocks.
#include "engine/particle_effect.h"

#include <gtest/gtest.h>

#include "engine/engine.h"
#include "engine/headless_driver.h"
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

  fx->Play();
  EXPECT_TRUE(fx->isPlaying());
  EXPECT_EQ(fx->time(), 0.0f);
  driver.Steps(5);
  EXPECT_EQ(fx->particleCount(), 1);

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

}  // namespace
}  // namespace bm

// Delayed calls: once, repeating, cancel by operation, surviving hiding, ending with destruction.
#include <gtest/gtest.h>

#include "engine/engine.h"
#include "engine/headless_driver.h"

namespace bm {
namespace {

// Counts delayed calls and the frames they land on, driven by a clock of 0.02 s steps. A test
// schedules one of the caller's methods, steps the driver and compares the counters; the method
// itself is the key for asking about or cancelling a call. CancelSelf shares `ticks` with Tick, so
// a test using both resets it in between.
struct Caller : Component {
  int ticks = 0, other = 0;
  std::vector<uint64_t> frames;
  void Tick() {
    ++ticks;
    frames.push_back(engine().time.frameCount);
  }
  void Other() { ++other; }
  void CancelSelf() {
    ++ticks;
    if (ticks == 3) CancelInvoke(&Caller::CancelSelf);
  }
};

struct DelayedCallTest : ::testing::Test {
  Engine engine;
  // Declared after the engine because it and the caller below are built from it.
  HeadlessDriver driver{engine, 0.02f};
  Caller* c = engine.CreateObject("c")->AddComponent<Caller>();
};

TEST_F(DelayedCallTest, OnceAfterTheDelay) {
  c->Invoke(&Caller::Tick, 0.1f);
  EXPECT_TRUE(c->IsInvoking(&Caller::Tick));
  driver.Steps(4);
  EXPECT_EQ(c->ticks, 0);
  driver.Steps(10);
  EXPECT_EQ(c->ticks, 1);
  // 0.1 s is five steps, so the call lands in frame 5 and does not repeat in the later ones.
  EXPECT_EQ(c->frames, (std::vector<uint64_t>{5}));
  EXPECT_FALSE(c->IsInvoking(&Caller::Tick));
}

TEST_F(DelayedCallTest, RepeatingKeepsItsIntervalOnTheGameClock) {
  c->InvokeRepeating(&Caller::Tick, 1.0f, 1.0f);  // a one-second countdown
  driver.RunSeconds(3.0f);
  EXPECT_EQ(c->ticks, 3);
  EXPECT_EQ(c->frames, (std::vector<uint64_t>{50, 100, 150}));
  engine.time.timeScale = 0;
  driver.RunSeconds(5.0f);
  EXPECT_EQ(c->ticks, 3);
  engine.time.timeScale = 2;
  driver.RunSeconds(1.0f);
  // One real second at double speed is two game seconds, hence two more ticks.
  EXPECT_EQ(c->ticks, 5);
}

TEST_F(DelayedCallTest, CancelByOperationLeavesTheOthers) {
  c->InvokeRepeating(&Caller::Tick, 0.02f, 0.02f);
  c->Invoke(&Caller::Other, 0.1f);
  driver.Steps(2);
  c->CancelInvoke(&Caller::Tick);
  driver.Steps(10);
  EXPECT_EQ(c->ticks, 2);
  EXPECT_EQ(c->other, 1);

  // Left at 2, the first CancelSelf would reach 3 and cancel at once.
  c->ticks = 0;
  c->InvokeRepeating(&Caller::CancelSelf, 0, 0.02f);
  driver.Steps(10);
  EXPECT_EQ(c->ticks, 3);  // a call may cancel itself
}

TEST_F(DelayedCallTest, PendingCallsSurviveHidingAndEndWithDestruction) {
  c->Invoke(&Caller::Tick, 0.1f);
  c->object().SetActive(false);
  driver.Steps(10);
  EXPECT_EQ(c->ticks, 1);

  c->InvokeRepeating(&Caller::Tick, 0.02f, 0.02f);
  driver.Step();
  engine.Destroy(&c->object());
  driver.Steps(10);
  // Asks the engine, since the caller was destroyed along with its object.
  EXPECT_EQ(engine.delayedCalls().PendingCount(), 0u);
}

TEST_F(DelayedCallTest, DelayedDestroyOnTheGameClock) {
  Ref<SceneObject> obj(engine.CreateObject("temp"));
  engine.Destroy(obj.get(), 0.5f);
  // 0.5 s is 25 steps, so the object must still exist after 24.
  driver.Steps(24);
  EXPECT_TRUE(obj);
  driver.Step();
  EXPECT_FALSE(obj);
}

}  // namespace
}  // namespace bm

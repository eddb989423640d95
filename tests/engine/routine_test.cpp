// Timed routines: game-clock and real-time waits, frames, end of frame, children, stopping.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/headless_driver.h"

namespace bm {
namespace {

// Routines that leave a trace: stage tells how far the body got, and resumedAtFrame in which frame
// it went on. Both are plain fields, so a test can read them between steps.
struct Waiter : Component {
  int stage = 0;
  uint64_t resumedAtFrame = 0;
  Routine GameWait(float s) {
    stage = 1;
    co_await WaitForSeconds(s);
    stage = 2;
    resumedAtFrame = engine().time.frameCount;
  }
  Routine RealWait(float s) {
    stage = 1;
    co_await WaitForRealTime(s);
    stage = 2;
    resumedAtFrame = engine().time.frameCount;
  }
  // Adds one to stage after each wait, so stage is the number of frames the routine has lived
  // through.
  Routine Frames(int n) {
    for (int i = 0; i < n; ++i) {
      co_await WaitOneFrame{};
      ++stage;
    }
  }
  // Adds 10 where the parent adds 1, so 11 can only mean that both ran to their end.
  Routine Child(float s) {
    co_await WaitForSeconds(s);
    stage += 10;
  }
  Routine Parent() {
    co_await Child(0.1f);
    stage += 1;  // resumes in the same frame the child ends
    resumedAtFrame = engine().time.frameCount;
  }
  // The co_return makes this a coroutine, one that finishes without ever waiting.
  Routine ImmediateChild() { co_return; }
  Routine ParentOfImmediate() {
    co_await ImmediateChild();
    stage = 5;
  }
  // Has to be set before WaitForOther starts, since the body reads it at once.
  RoutineHandle other;
  Routine WaitForOther() {
    co_await WaitForRoutine(other);
    stage = 7;
  }
};

struct RoutineTest : ::testing::Test {
  Engine engine;
  HeadlessDriver driver{engine, 0.02f};
  // Members are initialised in order, so the engine must stay declared above this line.
  Waiter* w = engine.CreateObject("w")->AddComponent<Waiter>();
};

TEST_F(RoutineTest, GameWaitEndsOnTheFirstFrameItsTimeHasPassed) {
  w->StartRoutine(w->GameWait(0.4f));
  EXPECT_EQ(w->stage, 1);  // ran at once up to the wait
  // 19 frames of 0.02 s make 0.38 s, still short of 0.4.
  driver.Steps(19);
  EXPECT_EQ(w->stage, 1);
  driver.Step();
  EXPECT_EQ(w->stage, 2);  // 20 frames of 0.02 s, despite rounding of the summed clock
}

TEST_F(RoutineTest, TinyWaitEndsAtTheNextFrame) {
  driver.Step();
  w->StartRoutine(w->GameWait(0.001f));
  driver.Step();
  EXPECT_EQ(w->stage, 2);
  // The routine started after frame 1, so frame 2 is the earliest it can go on; even a tiny wait
  // does not end within the frame that began it.
  EXPECT_EQ(w->resumedAtFrame, 2u);
}

TEST_F(RoutineTest, PausedGameClockFreezesGameWaitsButNotRealTimeWaits) {
  Waiter* r = engine.CreateObject("r")->AddComponent<Waiter>();
  w->StartRoutine(w->GameWait(3));
  r->StartRoutine(r->RealWait(3));
  engine.time.timeScale = 0;
  // 2.98 s is 149 frames; the single step after it reaches 3 s of real time.
  driver.RunSeconds(2.98f);
  EXPECT_EQ(r->stage, 1);
  driver.Step();
  EXPECT_EQ(r->stage, 2);
  driver.RunSeconds(10);
  EXPECT_EQ(w->stage, 1);
  engine.time.timeScale = 2;
  // At double speed 1.5 s of real time gives the 3 s of game time that the wait needs. The paused
  // stretch counted for nothing.
  driver.RunSeconds(1.5f);
  EXPECT_EQ(w->stage, 2);
}

TEST_F(RoutineTest, StoppedRoutinesNeverResume) {
  RoutineHandle h = w->StartRoutine(w->Frames(5));
  driver.Steps(2);
  EXPECT_EQ(w->stage, 2);
  EXPECT_TRUE(w->IsRunning(h));
  w->StopRoutine(h);
  EXPECT_FALSE(w->IsRunning(h));
  driver.Steps(5);
  EXPECT_EQ(w->stage, 2);
}

TEST_F(RoutineTest, HidingTheObjectStopsItsRoutinesForGood) {
  RoutineHandle h = w->StartRoutine(w->Frames(5));
  driver.Step();
  // Hiding ends the routine instead of pausing it, so showing the object again leaves stage at the
  // 1 it reached before.
  w->object().SetActive(false);
  EXPECT_FALSE(w->IsRunning(h));
  w->object().SetActive(true);
  driver.Steps(5);
  EXPECT_EQ(w->stage, 1);
  // A hidden object cannot start routines.
  w->object().SetActive(false);
  EXPECT_FALSE(w->StartRoutine(w->Frames(1)));
}

TEST_F(RoutineTest, DestroyingTheObjectStopsItsRoutines) {
  w->StartRoutine(w->Frames(5));
  engine.Destroy(&w->object());
  // The object goes during the step, not in the Destroy call, so the count is read only
  // afterwards.
  driver.Step();
  EXPECT_EQ(engine.routines().RunningCount(), 0u);
}

TEST_F(RoutineTest, ParentResumesWhenItsChildEnds) {
  w->StartRoutine(w->Parent());
  // The child's 0.1 s takes five frames, so after four neither of them has added anything.
  driver.Steps(4);
  EXPECT_EQ(w->stage, 0);
  driver.Step();
  EXPECT_EQ(w->stage, 11);
  EXPECT_EQ(w->resumedAtFrame, 5u);

  w->stage = 0;
  w->StartRoutine(w->ParentOfImmediate());
  EXPECT_EQ(w->stage, 5);  // a child that ends at once does not suspend its parent
}

TEST_F(RoutineTest, StoppingAParentStopsItsChild) {
  RoutineHandle h = w->StartRoutine(w->Parent());
  w->StopRoutine(h);
  driver.Steps(10);
  EXPECT_EQ(w->stage, 0);
  // Zero means that the child is gone too and was not left waiting on its own.
  EXPECT_EQ(engine.routines().RunningCount(), 0u);
}

TEST_F(RoutineTest, WaitForAnotherRoutine) {
  Waiter* other = engine.CreateObject("o")->AddComponent<Waiter>();
  w->other = other->StartRoutine(other->Frames(3));
  w->StartRoutine(w->WaitForOther());
  driver.Steps(2);
  EXPECT_EQ(w->stage, 0);
  driver.Step();  // the other ends in frame 3; the waiter, started later, resumes in the same pass
  EXPECT_EQ(w->stage, 7);
}

TEST_F(RoutineTest, EndOfFrameWaitResumesAfterRenderOfTheSameFrame) {
  struct EndWaiter : Component {
    std::vector<uint64_t> frames;
    Routine Loop() {
      for (int i = 0; i < 3; ++i) {
        co_await WaitForEndOfFrame{};
        frames.push_back(engine().time.frameCount);
      }
    }
    void Update() override {
      // Update runs each frame, so the test on the frame number starts the loop just once.
      if (engine().time.frameCount == 1) StartRoutine(Loop());
    }
  };
  auto* e = engine.CreateObject("e")->AddComponent<EndWaiter>();
  driver.Steps(4);
  // The wait begun in Update of frame 1 ends in that same frame. The next one is begun at the end
  // of frame 1 and must hold until the end of frame 2, or a number would appear twice. The fourth
  // step adds nothing, as the loop is done.
  EXPECT_EQ(e->frames, (std::vector<uint64_t>{1, 2, 3}));
}


// After frames in which no routine waited for the end of a frame, one that begins waiting during the
// timed pass still resumes after that frame's render, and one begun during the end phase the next.
TEST_F(RoutineTest, EndOfFrameWaitsBegunAfterQuietFramesStillResume) {
  struct LateWaiter : Component {
    std::vector<std::string> log;
    Routine Late() {
      co_await WaitOneFrame{};  // now in the timed pass
      co_await WaitForEndOfFrame{};
      log.push_back("end " + std::to_string(engine().time.frameCount));
      StartRoutine(Again());
    }
    Routine Again() {
      co_await WaitForEndOfFrame{};
      log.push_back("again " + std::to_string(engine().time.frameCount));
    }
  };
  auto* l = engine.CreateObject("l")->AddComponent<LateWaiter>();
  driver.Steps(3);
  l->StartRoutine(l->Late());
  driver.Steps(3);
  EXPECT_EQ(l->log, (std::vector<std::string>{"end 4", "again 5"}));
}
}  // namespace
}  // namespace bm

// Tests for the timing utilities: frame-time calibration, real-time waits, timed removal,
// real-time effect playback and the frame pacing request.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/headless_driver.h"
#include "engine/log.h"
#include "engine/particle_effect.h"
#include "engine/prefs.h"
#include "engine/scene_object.h"
#include "util/enemy_speed_sink.h"
#include "util/play_paticle.h"
#include "util/target_framerate.h"
#include "util/test_time_deltatime.h"
#include "util/time_destroy.h"
#include "util/time_util.h"

namespace bm {
namespace {

// Keeps every value in order, so tests can check how often a speed was sent as well as which one.
struct FakeSpeedSink : EnemySpeedSink {
  std::vector<float> received;
  void SetSpeedEnemy(float sTest) override { received.push_back(sTest); }
};

class TimingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The log settings and its capture are shared by all tests. Clearing the capture here lets a
    // test compare the whole of Captured() with just its own lines.
    Log::SetEchoToStderr(false);
    Log::ClearCapture();
    EnemySpeedSink::instance = &sink;
  }
  void TearDown() override {
    // The sink is a member of this fixture, so the global pointer has to be cleared before the
    // fixture is destroyed.
    EnemySpeedSink::instance = nullptr;
    Log::SetEchoToStderr(true);
  }

  Engine engine;
  // Declared after engine because it is built from it and members are initialised in declaration
  // order. At 0.02 s a step, 50 steps make one second of real time.
  HeadlessDriver driver{engine, 0.02f};
  FakeSpeedSink sink;
};

// ---------------------------------------------------------------- frame-time calibration

struct CalibrationCase {
  const char* name;
  float stored;  // value under "DentaTimeStable" before the run; -1: none
  // One entry per Step, in seconds.
  std::vector<float> frameTimes;
  float expected;
  const char* logLine;
};
// Found by GoogleTest through overloading, so a failure shows the case name rather than the raw
// bytes of the struct.
void PrintTo(const CalibrationCase& c, std::ostream* os) { *os << c.name; }

class CalibrationTest : public TimingTest, public ::testing::WithParamInterface<CalibrationCase> {};

TEST_P(CalibrationTest, MeasuresEveryFrameThenStoresTheMostFrequentAndLeaves) {
  const CalibrationCase& c = GetParam();
  // Since -1 stands for no stored value, the case with a negative stored value uses -0.5 instead.
  if (c.stored != -1) engine.prefs().SetFloat(TestTimeDeltatime::kPrefKey, c.stored);
  engine.time.timeScale = 0.5f;  // the device's frame time is measured, not the game clock's
  SceneObject* obj = engine.CreateObject("calibration");
  auto* probe = obj->AddComponent<TestTimeDeltatime>();
  // The frame that brings the count above maxTime is the last one measured: three frame times give
  // maxTime 2, and the result is due on the third Step.
  probe->maxTime = static_cast<int>(c.frameTimes.size()) - 1;
  // Turns false once the object is destroyed, when obj and probe can no longer be used.
  Ref<SceneObject> ref(obj);

  for (float ft : c.frameTimes) {
    // Checked before every Step, so a speed sent ahead of the last measurement fails the test.
    EXPECT_TRUE(sink.received.empty());
    driver.SetFrameSeconds(ft);
    driver.Step();
  }
  // Has to be a fatal check, because probe is dereferenced next.
  ASSERT_TRUE(ref);  // still there on the frame of the last measurement
  EXPECT_EQ(probe->lisTimeD.size(), c.frameTimes.size());
  EXPECT_EQ(engine.prefs().GetFloat(TestTimeDeltatime::kPrefKey), c.expected);
  EXPECT_EQ(sink.received, std::vector<float>{c.expected});
  EXPECT_EQ(Log::Captured(), std::vector<std::string>{c.logLine});

  // One more frame removes the object, and the count below shows that the speed was not sent a
  // second time.
  driver.Step();
  EXPECT_FALSE(ref);
  EXPECT_EQ(sink.received.size(), 1u);
}

// Times are rounded to whole milliseconds before they are counted: 0.0204 and 0.0196 both become
// 0.02, which wins with 2 against a single 0.033. A later value needs a strictly higher count to
// win, so in a tie the one seen first stays.
INSTANTIATE_TEST_SUITE_P(
    Cases, CalibrationTest,
    ::testing::Values(
        CalibrationCase{"NearbyTimesRoundToTheSameMillisecond", -1, {0.0204f, 0.0196f, 0.033f}, 0.02f,
                        "DeltaTimeStable: 0.02 number: 2"},
        CalibrationCase{"TieKeepsTheFirst", -1, {0.017f, 0.017f, 0.033f, 0.033f}, 0.017f,
                        "DeltaTimeStable: 0.017 number: 2"},
        CalibrationCase{"LaterMajorityWins", -1, {0.033f, 0.017f, 0.017f}, 0.017f,
                        "DeltaTimeStable: 0.017 number: 2"},
        CalibrationCase{"AllDistinctKeepsTheFirst", -1, {0.016f, 0.033f, 0.05f}, 0.016f,
                        "DeltaTimeStable: 0.016 number: 1"},
        // 62.5 ms is exact in binary: the half goes to the even neighbour.
        CalibrationCase{"HalfMillisecondGoesToEven", -1, {0.0625f, 0.0625f}, 0.062f,
                        "DeltaTimeStable: 0.062 number: 2"},
        CalibrationCase{"StoredZeroMeasuresAgain", 0, {0.02f}, 0.02f, "DeltaTimeStable: 0.02 number: 1"},
        // A stored value no device could have measured counts as unknown and is measured again.
        CalibrationCase{"StoredNegativeMeasuresAgain", -0.5f, {0.02f}, 0.02f, "DeltaTimeStable: 0.02 number: 1"},
        CalibrationCase{"StoredHugeMeasuresAgain", 3e38f, {0.02f}, 0.02f, "DeltaTimeStable: 0.02 number: 1"},
        CalibrationCase{"StoredSlowerThanFivePerSecondMeasuresAgain", 0.5f, {0.02f}, 0.02f,
                        "DeltaTimeStable: 0.02 number: 1"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TimingTest, StoredCalibrationRemovesTheProbeWithoutMeasuring) {
  engine.prefs().SetFloat(TestTimeDeltatime::kPrefKey, 0.02f);
  SceneObject* obj = engine.CreateObject("calibration");
  obj->AddComponent<TestTimeDeltatime>()->maxTime = 5;
  Ref<SceneObject> ref(obj);
  // Differs from the stored 0.02, so a measurement made by mistake would show up as a changed
  // preference.
  driver.SetFrameSeconds(0.033f);
  driver.Step();
  EXPECT_FALSE(ref);
  EXPECT_TRUE(sink.received.empty());
  EXPECT_TRUE(Log::Captured().empty());
  EXPECT_EQ(engine.prefs().GetFloat(TestTimeDeltatime::kPrefKey), 0.02f);
}

TEST_F(TimingTest, CalibrationWithoutASchedulerStillStores) {
  EnemySpeedSink::instance = nullptr;
  // With maxTime 0 a single frame is enough, and it is measured at the driver's default of 0.02 s.
  engine.CreateObject("calibration")->AddComponent<TestTimeDeltatime>()->maxTime = 0;
  driver.Step();
  EXPECT_EQ(engine.prefs().GetFloat(TestTimeDeltatime::kPrefKey), 0.02f);
}

// ---------------------------------------------------------------- real-time wait

class Waiter : public Component {
 public:
  // Zero means not finished yet, which is unambiguous because the first Step is already frame 1.
  uint64_t realDone = 0, zeroDone = 0;
  bool gameDone = false;
  void Start() override {
    StartRoutine(WaitReal());
    StartRoutine(WaitZero());
    StartRoutine(WaitGame());
  }
  Routine WaitReal() {
    co_await TimeUtil::WaitForRealSeconds(3);
    realDone = engine().time.frameCount;
  }
  Routine WaitZero() {
    // A wait of zero does not cost a frame: the routine finishes in the same frame that started
    // it.
    co_await TimeUtil::WaitForRealSeconds(0);
    zeroDone = engine().time.frameCount;
  }
  Routine WaitGame() {
    // Runs on the game clock, as a contrast to WaitReal, so it cannot finish while timeScale is 0.
    co_await WaitForSeconds(3);
    gameDone = true;
  }
};

TEST_F(TimingTest, RealSecondsWaitEndsOnTimeWhileTheGameClockIsStopped) {
  engine.time.timeScale = 0;
  auto* w = engine.CreateObject("waiter")->AddComponent<Waiter>();
  driver.Step();  // started at 0.02 s of real time
  EXPECT_EQ(w->zeroDone, 1u);
  // Reaches frame 150 at 3.00 s, only 2.98 s after the wait began, so it must still be pending.
  driver.Steps(149);
  EXPECT_EQ(w->realDone, 0u);
  driver.Step();
  EXPECT_EQ(w->realDone, 151u);  // 3.02 s: exactly 3 s after the start
  // Ten more seconds of real time, far beyond the 3 s that the game-clock wait asked for.
  driver.Steps(500);
  EXPECT_FALSE(w->gameDone);
}

// ---------------------------------------------------------------- timed removal

struct TimeDestroyCase {
  const char* name;
  StypeDes mode;
  float delay;
  float timeScale;
  int frame;  // the frame whose end sees the object removed or hidden
};
void PrintTo(const TimeDestroyCase& c, std::ostream* os) { *os << c.name; }

class TimeDestroyTest : public TimingTest, public ::testing::WithParamInterface<TimeDestroyCase> {};

// The delay counts from Start, not from time zero. At normal speed Start runs at 0.02 s, so a
// delay of 1 s ends at 1.02 s, in frame 51. At double speed a frame is 0.04 s, giving 1.04 s and
// frame 26; at half speed it is 0.01 s, giving 1.01 s and frame 101. A delay of zero still lets
// frame 1 finish and acts in frame 2.
TEST_P(TimeDestroyTest, ActsOnTheFrameTheGameClockReachesTheDelay) {
  const TimeDestroyCase& c = GetParam();
  engine.time.timeScale = c.timeScale;
  SceneObject* obj = engine.CreateObject("timed");
  auto* td = obj->AddComponent<TimeDestroy>();
  td->timeDesTroy = c.delay;
  td->stypeDes = c.mode;
  Ref<SceneObject> ref(obj);

  // Stops one frame short, so the checks below catch an action that comes too early.
  driver.Steps(c.frame - 1);
  ASSERT_TRUE(ref);
  EXPECT_TRUE(obj->activeSelf());
  driver.Step();
  if (c.mode == StypeDes::Destroy) {
    // Only ref may be consulted here, since obj points to an object that should be gone.
    EXPECT_FALSE(ref);
  } else {
    ASSERT_TRUE(ref);
    EXPECT_FALSE(obj->activeSelf());
    driver.Steps(100);
    EXPECT_TRUE(ref);  // hidden, never destroyed
  }
}

// Start runs in frame 1, at 0.02 s x timeScale of game time.
INSTANTIATE_TEST_SUITE_P(Modes, TimeDestroyTest,
                         ::testing::Values(TimeDestroyCase{"Destroy", StypeDes::Destroy, 1, 1, 51},
                                           TimeDestroyCase{"SetActive", StypeDes::SetActive, 1, 1, 51},
                                           TimeDestroyCase{"DestroyOnDoubleSpeed", StypeDes::Destroy, 1, 2, 26},
                                           TimeDestroyCase{"SetActiveOnHalfSpeed", StypeDes::SetActive, 1, 0.5f, 101},
                                           TimeDestroyCase{"NoDelayIsTheNextFrame", StypeDes::Destroy, 0, 1, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- real-time effect playback

TEST_F(TimingTest, PlayPaticleStopsTheGameClockAndPlaysOnRealTimeWhenAsked) {
  // The controller comes first, so its Start stops particle1 before the effect's own Start.
  auto* ctrl = engine.CreateObject("controller")->AddComponent<PlayPaticle>();
  ParticleEffect* fx1 = engine.CreateObject("fx1")->AddComponent<ParticleEffect>();
  // A child of fx1 that is never handed to the controller, so it shows that stopping and playing
  // reach nested effects.
  ParticleEffect* fx1Child = engine.CreateObject("fx1child", &fx1->object())->AddComponent<ParticleEffect>();
  ParticleEffect* fx2 = engine.CreateObject("fx2")->AddComponent<ParticleEffect>();
  // Hidden before its first frame, so its own Start cannot run until PlayPaticle1 shows it.
  fx2->object().SetActive(false);
  ctrl->particle1 = fx1;
  ctrl->particle2 = fx2;  // particle3 left empty

  // The controller stops the game clock during frame 1, after that frame's 0.02 s was added. The
  // other 19 frames therefore add nothing to it.
  driver.Steps(20);
  EXPECT_EQ(engine.time.timeScale, 0.0f);
  EXPECT_NEAR(engine.time.time, 0.02, 1e-6);  // only the first frame ran on the game clock
  EXPECT_TRUE(fx1->isStopped());
  EXPECT_TRUE(fx1Child->isStopped());
  EXPECT_EQ(fx1->time(), 0.0f);

  // Called between frames, so the checks up to the next Steps see only what the call itself did.
  ctrl->PlayPaticle1();
  EXPECT_TRUE(ctrl->isPlay);
  EXPECT_TRUE(fx2->object().activeSelf());
  EXPECT_EQ(Log::Captured(), std::vector<std::string>{"Play particle: True"});
  EXPECT_TRUE(fx1->isPlaying());
  EXPECT_EQ(fx1->time(), 0.0f);  // restarted after the one-frame advance

  // 25 frames of 0.02 s make 0.5 s of real time. fx1 and its child advance by that much although
  // timeScale is still 0.
  driver.Steps(25);
  EXPECT_NEAR(fx1->time(), 0.5f, 1e-5);
  EXPECT_EQ(fx1->particleCount(), 5);
  EXPECT_NEAR(fx1Child->time(), 0.5f, 1e-5);
  EXPECT_TRUE(fx2->isPlaying());  // shown, then played by its own Start
  EXPECT_EQ(fx2->time(), 0.0f);   // but on the stopped game clock
}

// ---------------------------------------------------------------- frame pacing

TEST_F(TimingTest, TargetFramerateAsksForFiftyWithoutVSync) {
  // No fields are set, so both values checked below come from the component itself, within its
  // first frame.
  engine.CreateObject("pacing")->AddComponent<TargetFramerate>();
  driver.Step();
  EXPECT_EQ(engine.time.targetFrameRate, 50);
  EXPECT_EQ(engine.time.vSyncCount, 0);
}

}  // namespace
}  // namespace bm

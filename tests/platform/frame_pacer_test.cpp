// FramePacer: display callbacks at any rate become 50 frames per second of game time.
#include "platform/frame_pacer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace bm {
namespace {

struct Paid {
  int frames = 0;
  double gameSeconds = 0;
  bool wholePeriods = true;  // every frame a whole number of 0.02 s periods
};

Paid Drive(FramePacer& pacer, double start, double displayHz, double seconds) {
  Paid r;
  const int callbacks = static_cast<int>(std::lround(seconds * displayHz));
  for (int i = 0; i <= callbacks; ++i) {
    double dt = pacer.Advance(start + i / displayHz);
    if (dt <= 0) continue;
    ++r.frames;
    r.gameSeconds += dt;
    double periods = dt / 0.02;
    if (std::abs(periods - std::round(periods)) > 1e-9) r.wholePeriods = false;
  }
  return r;
}

TEST(FramePacer, GameTimeKeepsUpWithRealTimeOnAnyDisplay) {
  struct Case {
    double hz;
    int minFrames, maxFrames;  // engine frames in 10 s
  } cases[] = {
      {60, 499, 500},   // five frames for every six callbacks
      {144, 499, 500},  // a frame every third callback or so
      {50, 499, 500},   // one frame per callback despite timing jitter at the edge
      {30, 300, 300},   // too slow for 50: every callback is a frame, some of two periods
      {10, 100, 100},   // each callback pays out five periods at once
  };
  for (const Case& c : cases) {
    FramePacer pacer;
    Paid r = Drive(pacer, 1000, c.hz, 10);
    EXPECT_GE(r.frames, c.minFrames) << c.hz << " Hz";
    EXPECT_LE(r.frames, c.maxFrames) << c.hz << " Hz";
    EXPECT_NEAR(r.gameSeconds, 10, 0.021) << c.hz << " Hz";
    EXPECT_TRUE(r.wholePeriods) << c.hz << " Hz";
  }
}

TEST(FramePacer, StallsAndPausesDoNotBecomeLongFrames) {
  FramePacer pacer;
  Drive(pacer, 0, 60, 1);
  // A five-second stall (a debugger, a busy phone) is one frame: the most whole periods within 0.25 s.
  EXPECT_NEAR(pacer.Advance(6), 0.24, 1e-9);
  EXPECT_EQ(pacer.Advance(6.001), 0);
  // After a restart (the page was hidden) the time away is not paid out.
  pacer.Restart(100);
  EXPECT_EQ(pacer.Advance(100.0167), 0);
  EXPECT_NEAR(pacer.Advance(100.0334), 0.02, 1e-12);
  // Time going backwards or nonsense timestamps make no frame and no harm.
  EXPECT_EQ(pacer.Advance(50), 0);
  EXPECT_EQ(pacer.Advance(NAN), 0);
  EXPECT_EQ(pacer.Advance(0.0100), 0);
  EXPECT_NEAR(pacer.Advance(0.0300), 0.02, 1e-12);
}

TEST(FramePacer, WithoutATargetEveryCallbackIsAFrame) {
  FramePacer pacer(0);
  pacer.Advance(1);
  EXPECT_NEAR(pacer.Advance(1.0167), 0.0167, 1e-12);
}

}  // namespace
}  // namespace bm

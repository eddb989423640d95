// Headless driver implementation.
#include "engine/headless_driver.h"

#include <cmath>

namespace bm {

void HeadlessDriver::RunSeconds(float seconds) {
  // At 0.02 s a frame, 1 s gives 50 frames, while 0.009 s (0.45 of a frame) rounds to none.
  int frames = static_cast<int>(std::lround(seconds / frameSeconds_));
  Steps(frames);
}

bool HeadlessDriver::RunUntil(const std::function<bool()>& condition, int maxFrames) {
  for (int i = 0; i < maxFrames; ++i) {
    if (condition()) return true;
    Step();
  }
  // Checks the state the last frame left; with maxFrames 0 this is the only check.
  return condition();
}

void HeadlessDriver::PointerDown(Vec2 screen) {
  engine_.input.FeedMouseMove(screen);
  engine_.input.FeedMouseButton(0, true);
}

void HeadlessDriver::PointerMove(Vec2 screen) { engine_.input.FeedMouseMove(screen); }

void HeadlessDriver::PointerUp(Vec2 screen) {
  engine_.input.FeedMouseMove(screen);
  engine_.input.FeedMouseButton(0, false);
}

void HeadlessDriver::Tap(Vec2 screen) {
  PointerDown(screen);
  // Gives the press its own frame; Input would otherwise carry the release over to the next one.
  Step();
  PointerUp(screen);
  Step();
}

}  // namespace bm

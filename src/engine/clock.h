// The engine's clocks: game clock (scaled), real-time clock, frame times and frame count.
#pragma once

#include <cstdint>

namespace bm {

struct Clocks {
  double time = 0;                  // game clock: advances by real frame time x timeScale
  double realtimeSinceStartup = 0;  // real time since start, never scaled
  float deltaTime = 0;              // game-clock time of the last frame
  float unscaledDeltaTime = 0;      // real time of the last frame
  float timeScale = 1;              // 0 pauses, 1 normal, 2 double speed
  uint64_t frameCount = 0;          // frames begun so far; the first frame is 1
  int targetFrameRate = -1;         // -1: as fast as the platform goes
  int vSyncCount = 1;               // 0: do not wait for the display's vertical refresh
};

}  // namespace bm

// TimeUtil: real-time wait polled once a frame.
#include "util/time_util.h"

#include "engine/engine.h"

namespace bm {
namespace {
// Summed frame times fall a hair short of round numbers (0.02 x 150 < 3.0).
constexpr double kClockSlack = 1e-6;
}  // namespace

Routine TimeUtil::WaitForRealSeconds(float time) {
  const Clocks& clocks = Engine::Current()->time;
  const double start = clocks.realtimeSinceStartup;
  while (clocks.realtimeSinceStartup - start + kClockSlack < time) co_await WaitOneFrame{};
}

}  // namespace bm

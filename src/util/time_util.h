// TimeUtil: timing helpers shared by the game's routines.
#pragma once

#include "engine/routine.h"

namespace bm {

class TimeUtil {
 public:
  // A child routine that ends once `time` seconds of real time have passed, even while the
  // game clock is stopped: co_await TimeUtil::WaitForRealSeconds(3);
  static Routine WaitForRealSeconds(float time);
};

}  // namespace bm

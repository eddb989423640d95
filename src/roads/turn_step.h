// TurnStep: the shorter-way angle step that walkers, road arrows and road movers take every step.
#pragma once

#include "engine/math.h"

namespace bm {

// LerpAngleShortest(from, to, t), bit for bit. The float remainder leaves a difference smaller than
// a full turn exactly as it is, and almost every step's difference is that small: only the others
// (and NaN or infinite ones) go through it.
inline float TurnStep(float from, float to, float t) {
  float delta = to - from;
  if (!(delta > -360.0f && delta < 360.0f)) return LerpAngleShortest(from, to, t);
  if (delta > 180) delta -= 360;
  if (delta < -180) delta += 360;
  return from + delta * t;
}

}  // namespace bm

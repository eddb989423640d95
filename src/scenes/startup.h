// The objects that stand from the game's first frame whatever scene runs: the frame pacing and the
// one-time frame-time calibration that double speed and the enemies' step rely on.
#pragma once

namespace bm {

class Engine;

// Frames measured by a fresh install's calibration (two seconds at 50 frames per second).
inline constexpr int kCalibrationFrames = 100;

// Creates the "TimeSetup" object (it survives scene changes) unless it is still there. Safe to call
// from every scene that can be the first: a stored calibration makes the new copy remove itself.
void BuildAlwaysPresent(Engine& engine);

}  // namespace bm

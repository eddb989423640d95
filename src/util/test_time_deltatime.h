// TestTimeDeltatime: measures the device's frame time for a few frames, keeps the most frequent
// value under "DentaTimeStable" and hands it to the wave scheduler; removes itself afterwards.
#pragma once

#include <vector>

#include "engine/component.h"

namespace bm {

class TestTimeDeltatime : public Component {
 public:
  static constexpr const char* kPrefKey = "DentaTimeStable";
  static constexpr float kMaxFrameTime = 0.2f;  // slower than 5 frames a second is no device's rhythm

  // A stored or measured frame time that can be trusted: finite, above 0 and at most kMaxFrameTime.
  // Anything else (the -1 of "never measured" included) counts as unknown.
  static bool IsKnownFrameTime(float seconds) { return seconds > 0 && seconds <= kMaxFrameTime; }

  int maxTime = 0;  // frames to measure, minus one
  int count = 0;    // frames measured so far
  std::vector<float> lisTimeD;      // every measured frame time, in seconds (whole milliseconds)
  std::vector<float> lisTimeCheck;  // distinct measured values, in order of first appearance

  // A plausible value stored by an earlier run skips measuring and removes the object.
  void Start() override;
  void Update() override;

  // Picks the most frequent measured value (the first one on a tie), logs, stores and hands it on.
  void DisPlayParameter();
  // How many entries of `list` equal `value`.
  static int NumberType(float value, const std::vector<float>& list);
};

}  // namespace bm

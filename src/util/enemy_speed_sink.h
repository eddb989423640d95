// EnemySpeedSink: where the frame-time calibration hands its stable frame time (the wave scheduler).
#pragma once

namespace bm {

class EnemySpeedSink {
 public:
  virtual ~EnemySpeedSink() = default;
  virtual void SetSpeedEnemy(float sTest) = 0;
  static inline EnemySpeedSink* instance = nullptr;
};

}  // namespace bm

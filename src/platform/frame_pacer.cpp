// FramePacer: banked real time paid out as whole engine frames.
#include "platform/frame_pacer.h"

#include <algorithm>
#include <cmath>

namespace bm {
namespace {
// Callback times jitter by a fraction of a millisecond; a frame that is this close to due counts as due.
constexpr double kSlackFraction = 0.1;
}  // namespace

FramePacer::FramePacer(int targetFrameRate, double maxFrameSeconds) : maxFrame_(maxFrameSeconds) {
  SetTargetFrameRate(targetFrameRate);
}

void FramePacer::SetTargetFrameRate(int framesPerSecond) {
  period_ = framesPerSecond > 0 ? 1.0 / framesPerSecond : 0;
}

void FramePacer::Restart(double nowSeconds) {
  last_ = nowSeconds;
  started_ = true;
  banked_ = 0;
}

double FramePacer::Advance(double nowSeconds) {
  if (!started_ || !std::isfinite(nowSeconds)) {
    Restart(std::isfinite(nowSeconds) ? nowSeconds : 0);
    return 0;
  }
  const double elapsed = std::clamp(nowSeconds - last_, 0.0, maxFrame_);
  last_ = nowSeconds;
  if (period_ <= 0) return elapsed;
  banked_ += elapsed;
  const double slack = period_ * kSlackFraction;
  const double whole = std::floor((banked_ + slack) / period_);
  if (whole < 1) return 0;
  const double frame = whole * period_;
  if (frame > maxFrame_) {
    banked_ = 0;
    return maxFrame_;
  }
  banked_ = std::max(banked_ - frame, -slack);
  return frame;
}

}  // namespace bm

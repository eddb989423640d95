// Renderer: the platform's drawing step, called by the engine in its render phase.
#pragma once

#include <cmath>

#include "engine/engine.h"

namespace bm {

class Renderer {
 public:
  virtual ~Renderer() = default;

  // Draws every camera's view and the overlay for the engine's current frame.
  virtual void RenderFrame(Engine& engine) = 0;

  // Makes this renderer the engine's render step; the renderer must outlive the engine's frames.
  virtual void AttachTo(Engine& engine) {
    engine.SetRenderCallback([this, &engine] { RenderFrame(engine); });
  }
};

// Frames per second of real time, refreshed twice a second so the number stays readable.
class FrameRateCounter {
 public:
  void Tick(float realDeltaSeconds) {
    if (realDeltaSeconds <= 0) return;
    ++frames_;
    seconds_ += realDeltaSeconds;
    if (fps_ < 0 || seconds_ >= kWindow) {
      fps_ = static_cast<int>(std::lround(frames_ / seconds_));
      frames_ = 0;
      seconds_ = 0;
    }
  }
  int fps() const { return fps_ < 0 ? 0 : fps_; }

 private:
  static constexpr double kWindow = 0.5;
  int frames_ = 0;
  double seconds_ = 0;
  int fps_ = -1;  // none measured yet
};

}  // namespace bm

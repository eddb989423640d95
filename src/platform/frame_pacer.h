// FramePacer: turns a display's frame callbacks (the browser's animation frames) into engine frames at the game's rate.
#pragma once

namespace bm {

// The display calls back at its own rate (60 Hz, 120 Hz, slower when busy). The pacer banks the real time between
// callbacks and makes an engine frame of 1/targetFrameRate seconds whenever a whole one has built up, so the game
// runs 50 frames per second of game time on any display. A page that falls behind gets one frame of several whole
// periods (never more than maxFrameSeconds) instead of a burst of catch-up frames.
class FramePacer {
 public:
  explicit FramePacer(int targetFrameRate = 50, double maxFrameSeconds = 0.25);

  // The engine frame's length in seconds for a callback at nowSeconds; 0 means no engine frame this time.
  double Advance(double nowSeconds);
  // Starts counting from nowSeconds again: the time away (a hidden page) is not a frame.
  void Restart(double nowSeconds);
  // 0 or less: no pacing, every callback is one frame of the time since the last one.
  void SetTargetFrameRate(int framesPerSecond);

 private:
  double period_ = 0.02;
  double maxFrame_ = 0.25;
  double last_ = 0;
  bool started_ = false;
  double banked_ = 0;
};

}  // namespace bm

// Headless driver: runs engine frames at a fixed frame time with scripted input, no window.
#pragma once

#include <functional>

#include "engine/engine.h"

namespace bm {

class HeadlessDriver {
 public:
  explicit HeadlessDriver(Engine& engine, float frameSeconds = 0.02f) : engine_(engine), frameSeconds_(frameSeconds) {}

  Engine& engine() { return engine_; }
  float frameSeconds() const { return frameSeconds_; }
  void SetFrameSeconds(float s) { frameSeconds_ = s; }

  // Runs one frame, or n frames, of frameSeconds of real time.
  void Step() { engine_.Frame(frameSeconds_); }
  void Steps(int n) {
    for (int i = 0; i < n; ++i) Step();
  }
  // Runs frames until `seconds` of real time have passed (rounded to whole frames).
  void RunSeconds(float seconds);
  // Runs frames until the condition holds or maxFrames ran; true if it held.
  bool RunUntil(const std::function<bool()>& condition, int maxFrames);

  // Scripted input, applied at the start of the next frame. Positions are screen pixels.
  void PointerDown(Vec2 screen);
  void PointerMove(Vec2 screen);
  void PointerUp(Vec2 screen);
  // A press and a release at a screen point across two frames.
  void Tap(Vec2 screen);
  void TouchBegin(int finger, Vec2 screen) { engine_.input.FeedTouch(finger, TouchPhase::Began, screen); }
  void TouchMove(int finger, Vec2 screen) { engine_.input.FeedTouch(finger, TouchPhase::Moved, screen); }
  void TouchEnd(int finger, Vec2 screen) { engine_.input.FeedTouch(finger, TouchPhase::Ended, screen); }
  void Back() { engine_.input.FeedBack(); }
  // A key pressed and let go within the frame: down for one frame.
  void PressKey(Key k) {
    engine_.input.FeedKey(k, true);
    engine_.input.FeedKey(k, false);
  }

 private:
  Engine& engine_;
  float frameSeconds_;
};

}  // namespace bm

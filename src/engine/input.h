// Input: mouse, touches with their phases, the primary pointer and the Back key, frame by frame.
//
// Screen coordinates are pixels with the origin at the bottom-left corner, y up.
// Backends and the headless driver feed events between frames; the engine turns them into
// this frame's state at the start of each frame.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/math.h"

namespace bm {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

// Keys a desktop keyboard adds (a phone has none of them): arrows and Page Up / Page Down for
// scrolling, letters, digits, Space, F1 and ? for the battle's hotkeys.
enum class Key {
  Left, Right, Up, Down, PageUp, PageDown,
  Digit0, Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9,
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Space, F1, Question, Enter,
  Count
};
// The digit key 0 to 9 and the letter key 'a' to 'z' (either case), or Count for any other character.
Key KeyOfChar(char c);

struct Touch {
  int fingerId = 0;
  Vec2 position;
  Vec2 deltaPosition;
  TouchPhase phase = TouchPhase::Began;
};

class Input {
 public:
  static constexpr int kMouseButtons = 3;  // 0 left (primary), 1 right, 2 middle

  // --- Read by the game during a frame ---
  Vec2 mousePosition() const { return mousePosition_; }
  Vec2 mouseDelta() const { return mouseDelta_; }
  float mouseScrollDelta() const { return scroll_; }
  bool GetMouseButtonDown(int b) const { return Valid(b) && down_[b]; }
  bool GetMouseButton(int b) const { return Valid(b) && held_[b]; }
  bool GetMouseButtonUp(int b) const { return Valid(b) && up_[b]; }
  int touchCount() const { return swallowed_ ? 0 : static_cast<int>(touches_.size()); }
  const Touch& GetTouch(int index) const;  // index in [0, touchCount())
  const std::vector<Touch>& touches() const { return swallowed_ ? noTouches_ : touches_; }
  bool GetBackDown() const { return back_; }
  bool GetKey(Key k) const { return KeyValid(k) && (keyHeld_ & KeyBit(k)) != 0; }
  bool GetKeyDown(Key k) const { return KeyValid(k) && (keyDown_ & KeyBit(k)) != 0; }
  bool AnyKeyDown() const { return keyDown_ != 0; }

  // The primary pointer: the left mouse button, or the first finger (which drives the mouse too).
  bool PointerDown() const { return GetMouseButtonDown(0); }
  bool PointerHeld() const { return GetMouseButton(0); }
  bool PointerUp() const { return GetMouseButtonUp(0); }
  Vec2 pointerPosition() const { return mousePosition_; }

  // When on (the default, as on phones), the first finger also drives mouse button 0.
  bool simulateMouseWithTouches = true;
  // Fingers from this id up are gestures a desktop backend makes up (wheel pinch, right-button
  // drag): seen as touches, they never drive the pointer, so they cannot tap anything.
  static constexpr int kGestureFingerBase = 1000;

  // --- Fed between frames ---
  void FeedMouseMove(Vec2 position);
  void FeedMouseMotion(Vec2 rawDelta);  // relative motion when the platform reports it separately
  void FeedMouseButton(int button, bool pressed);
  void FeedScroll(float amount);
  void FeedTouch(int fingerId, TouchPhase phase, Vec2 position);  // Began, Moved, Ended or Canceled
  void FeedBack();
  void FeedKey(Key k, bool pressed);
  // A press of the primary pointer made for the player (a hotkey pressing a button): next frame the
  // pointer goes down at `at`. A tap goes up there the frame after. A hold stays at `at` one frame
  // more (what it picked up starts there), then carries on with the real mouse position until the
  // player's next press of the primary button, which becomes its release.
  enum class StandIn { Tap, Hold };
  void FeedStandInPress(Vec2 at, StandIn kind);
  bool standInActive() const { return standIn_ != StandInState::None || standInPending_; }
  // A held stand-in that picked nothing up goes up next frame, so the player's next click is theirs.
  void EndStandInHold() { endHold_ = standIn_ == StandInState::HoldDown; }
  void ReleaseAll();  // focus lost: every button and finger goes up

  // Called by the engine at the start of each frame.
  void BeginFrame();
  // Something on top (a full-screen card) took this frame's input: the rest of the frame sees no
  // press, no Back key, no key press, no wheel and no fingers. Held buttons still end with their release.
  void Swallow();

 private:
  static bool Valid(int b) { return b >= 0 && b < kMouseButtons; }
  static bool KeyValid(Key k) { return k >= Key::Left && k < Key::Count; }
  static constexpr int kKeys = static_cast<int>(Key::Count);
  // One bit per key: a frame's key step is three word operations, not a loop over every key.
  static_assert(kKeys <= 64, "the key sets are one 64-bit word each");
  static uint64_t KeyBit(Key k) { return uint64_t{1} << static_cast<int>(k); }
  uint64_t keyHeld_ = 0, keyDown_ = 0, keyPending_ = 0, keyPressedPending_ = 0;
  struct TouchEvent {
    int fingerId;
    TouchPhase phase;
    Vec2 position;
  };
  struct ButtonEvent {
    int button;
    bool pressed;
  };

  Vec2 mousePosition_, pendingMousePosition_, mouseDelta_, pendingMotion_;
  bool motionFed_ = false;
  float scroll_ = 0, pendingScroll_ = 0;
  bool down_[kMouseButtons] = {}, held_[kMouseButtons] = {}, up_[kMouseButtons] = {};
  std::vector<ButtonEvent> buttonEvents_;
  std::vector<TouchEvent> touchEvents_;
  std::vector<Touch> touches_;
  int mouseFinger_ = -1;  // finger driving the mouse, -1 none
  bool back_ = false, pendingBack_ = false;
  bool swallowed_ = false;
  std::vector<Touch> noTouches_;

  enum class StandInState { None, TapDown, HoldDown };
  StandInState standIn_ = StandInState::None;
  bool standInPending_ = false;
  StandIn standInKind_ = StandIn::Tap;
  Vec2 standInAt_;
  bool swallowRelease_ = false;  // the player's press that ended a hold: its release is not seen
  int holdPinnedFrames_ = 0;     // frames a hold still stays at its point before following the mouse
  bool endHold_ = false;
  void StepStandIn();
  void StepButtons();  // the fed button events become this frame's button state
  void StepTouches();  // the fed touch events become this frame's touches
};

// One left-button drag as a player makes it: press at `from`, `steps` even moves to `to`, release;
// `frame` runs one frame after the press and after each move (the release waits for the caller's next).
template <class Frame>
void FeedMouseDrag(Input& input, Vec2 from, Vec2 to, int steps, Frame&& frame) {
  input.FeedMouseMove(from);
  input.FeedMouseButton(0, true);
  frame();
  for (int i = 1; i <= steps; ++i) {
    input.FeedMouseMove(from + (to - from) * (static_cast<float>(i) / static_cast<float>(steps)));
    frame();
  }
  input.FeedMouseButton(0, false);
}

}  // namespace bm

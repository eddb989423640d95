// Input: turns the events fed between frames into one frame's pointer, touch and key state.
#include "engine/input.h"

#include <algorithm>
#include <cassert>

namespace bm {

const Touch& Input::GetTouch(int index) const {
  assert(index >= 0 && index < touchCount() && "GetTouch: index must be below touchCount()");
  static const Touch none{};
  if (index < 0 || index >= touchCount()) return none;
  return touches_[static_cast<size_t>(index)];
}

void Input::FeedMouseMove(Vec2 position) { pendingMousePosition_ = position; }

void Input::FeedMouseMotion(Vec2 rawDelta) {
  pendingMotion_ += rawDelta;
  motionFed_ = true;
}

void Input::FeedMouseButton(int button, bool pressed) {
  if (Valid(button)) buttonEvents_.push_back({button, pressed});
}

void Input::FeedScroll(float amount) { pendingScroll_ += amount; }

void Input::FeedTouch(int fingerId, TouchPhase phase, Vec2 position) {
  if (phase == TouchPhase::Stationary) return;
  touchEvents_.push_back({fingerId, phase, position});
}

void Input::FeedBack() { pendingBack_ = true; }

void Input::FeedKey(Key k, bool pressed) {
  if (!KeyValid(k)) return;
  const uint64_t bit = KeyBit(k);
  keyPending_ = pressed ? keyPending_ | bit : keyPending_ & ~bit;
  if (pressed) keyPressedPending_ |= bit;  // a press and release within one frame still counts as a press
}

Key KeyOfChar(char c) {
  if (c >= '0' && c <= '9') return static_cast<Key>(static_cast<int>(Key::Digit0) + (c - '0'));
  if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (c >= 'a' && c <= 'z') return static_cast<Key>(static_cast<int>(Key::A) + (c - 'a'));
  return Key::Count;
}

void Input::FeedStandInPress(Vec2 at, StandIn kind) {
  // The pointer is the player's: no stand-in while it is held or another stand-in runs.
  if (held_[0] || standInActive()) return;
  standInPending_ = true;
  standInKind_ = kind;
  standInAt_ = at;
}

// Runs after the fed buttons became this frame's state: starts, carries on or ends the stand-in press.
void Input::StepStandIn() {
  if (standInPending_) {
    standInPending_ = false;
    if (held_[0] || down_[0] || up_[0]) return;  // the player got there first
    standIn_ = standInKind_ == StandIn::Tap ? StandInState::TapDown : StandInState::HoldDown;
    held_[0] = down_[0] = true;
    mousePosition_ = standInAt_;
    holdPinnedFrames_ = standIn_ == StandInState::HoldDown ? 1 : 0;
    return;
  }
  if (standIn_ == StandInState::HoldDown && !up_[0] && holdPinnedFrames_ > 0) {
    --holdPinnedFrames_;
    mousePosition_ = standInAt_;
  }
  if (standIn_ == StandInState::TapDown || (standIn_ == StandInState::HoldDown && endHold_ && !up_[0])) {
    endHold_ = false;
    held_[0] = false;
    up_[0] = true;
    mousePosition_ = standInAt_;
    standIn_ = StandInState::None;
  }
}

void Input::ReleaseAll() {
  // A held stand-in goes up with the rest (it holds button 0 without a fed press).
  if (standIn_ == StandInState::HoldDown) standIn_ = StandInState::None;
  standInPending_ = false;
  endHold_ = false;
  swallowRelease_ = false;
  endHold_ = false;
  keyPending_ = 0;
  for (int b = 0; b < kMouseButtons; ++b)
    if (held_[b]) buttonEvents_.push_back({b, false});
  for (const Touch& t : touches_)
    if (t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled)
      touchEvents_.push_back({t.fingerId, TouchPhase::Canceled, t.position});
}

void Input::Swallow() {
  swallowed_ = true;
  back_ = false;
  scroll_ = 0;
  for (int b = 0; b < kMouseButtons; ++b) down_[b] = false;
  keyDown_ = 0;  // nor do the keys reach what lies under it
}

// A press and a release within one frame are seen over two frames.
void Input::StepButtons() {
  std::vector<ButtonEvent> carry;
  for (const ButtonEvent& e : buttonEvents_) {
    int b = e.button;
    if (b == 0 && standIn_ == StandInState::TapDown) {
      carry.push_back(e);  // the stand-in tap ends first
      continue;
    }
    if (b == 0 && standIn_ == StandInState::HoldDown) {
      // The player's press lets go of the held stand-in; their release then means nothing.
      if (e.pressed) {
        held_[0] = false;
        up_[0] = true;
        standIn_ = StandInState::None;
        swallowRelease_ = true;
      }
      continue;
    }
    if (b == 0 && swallowRelease_ && !e.pressed) {
      swallowRelease_ = false;
      continue;
    }
    if (down_[b] || up_[b]) {
      carry.push_back(e);
      continue;
    }
    if (e.pressed && !held_[b]) {
      held_[b] = down_[b] = true;
    } else if (!e.pressed && held_[b]) {
      held_[b] = false;
      up_[b] = true;
    }
  }
  buttonEvents_ = std::move(carry);
}

void Input::StepTouches() {
  // Touches: drop the ones that ended last frame, the rest start as stationary.
  touches_.erase(std::remove_if(touches_.begin(), touches_.end(),
                                [](const Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled; }),
                 touches_.end());
  for (Touch& t : touches_) {
    t.phase = TouchPhase::Stationary;
    t.deltaPosition = {};
  }
  std::vector<TouchEvent> carryTouches;
  for (const TouchEvent& e : touchEvents_) {
    auto it = std::find_if(touches_.begin(), touches_.end(), [&](const Touch& t) { return t.fingerId == e.fingerId; });
    bool blocked = std::any_of(carryTouches.begin(), carryTouches.end(),
                               [&](const TouchEvent& c) { return c.fingerId == e.fingerId; });
    if (blocked) {
      carryTouches.push_back(e);  // keep this finger's events in order
      continue;
    }
    if (e.phase == TouchPhase::Began) {
      if (it == touches_.end()) {
        touches_.push_back(Touch{e.fingerId, e.position, {}, TouchPhase::Began});
      } else if (it->phase == TouchPhase::Ended || it->phase == TouchPhase::Canceled) {
        carryTouches.push_back(e);
      } else {
        it->deltaPosition += e.position - it->position;
        it->position = e.position;
      }
      continue;
    }
    if (it == touches_.end()) continue;  // an unknown finger moved or lifted: ignore
    if (it->phase == TouchPhase::Began && (e.phase == TouchPhase::Ended || e.phase == TouchPhase::Canceled)) {
      carryTouches.push_back(e);  // a tap shorter than a frame still shows its Began frame
      continue;
    }
    it->deltaPosition += e.position - it->position;
    it->position = e.position;
    if (e.phase == TouchPhase::Moved) {
      if (it->phase != TouchPhase::Began) it->phase = TouchPhase::Moved;
    } else {
      it->phase = e.phase;
    }
  }
  touchEvents_ = std::move(carryTouches);
}

void Input::BeginFrame() {
  swallowed_ = false;
  Vec2 previousMouse = mousePosition_;
  mousePosition_ = pendingMousePosition_;
  scroll_ = pendingScroll_;
  pendingScroll_ = 0;
  back_ = pendingBack_;
  pendingBack_ = false;
  keyDown_ = keyPressedPending_ & ~keyHeld_;
  keyHeld_ = keyPending_ | keyDown_;
  keyPressedPending_ = 0;
  for (int b = 0; b < kMouseButtons; ++b) down_[b] = up_[b] = false;

  // Buttons, then touches; a frame with nothing fed and no finger down skips both.
  if (!buttonEvents_.empty()) StepButtons();
  if (!touches_.empty() || !touchEvents_.empty()) StepTouches();

  StepStandIn();

  // The first finger drives the primary pointer, as on phones.
  if (simulateMouseWithTouches && standIn_ == StandInState::None) {
    if (mouseFinger_ < 0) {
      for (const Touch& t : touches_)
        if (t.phase == TouchPhase::Began && !held_[0] && t.fingerId < kGestureFingerBase) {
          mouseFinger_ = t.fingerId;
          held_[0] = down_[0] = true;
          break;
        }
    }
    if (mouseFinger_ >= 0) {
      auto it = std::find_if(touches_.begin(), touches_.end(), [&](const Touch& t) { return t.fingerId == mouseFinger_; });
      if (it == touches_.end()) {
        mouseFinger_ = -1;
      } else {
        mousePosition_ = pendingMousePosition_ = it->position;
        if (it->phase == TouchPhase::Ended || it->phase == TouchPhase::Canceled) {
          held_[0] = false;
          up_[0] = true;
          mouseFinger_ = -1;
        }
      }
    }
  }

  mouseDelta_ = motionFed_ ? pendingMotion_ : mousePosition_ - previousMouse;
  pendingMotion_ = {};
  motionFed_ = false;
}

}  // namespace bm

// SDL events to engine input: the bottom-left pixel convention, small finger ids, Back, pause and focus.
#include "platform/sdl/sdl_input.h"

#include <algorithm>
#include <optional>

namespace bm {
namespace {
// Translates SDL events into calls on the engine's Input, with positions in pixels counted up from
// the bottom row. Handle takes one event and returns an Action when the caller has something to do
// itself. Real fingers get small slot numbers, while a right-button drag and the wheel are also
// played as fingers numbered from kGestureFingerBase. A wheel event only prepares a pinch; Tick
// then sends it, one phase per call. Pointer positions depend on metrics_, so SetMetrics has to
// run first and again after a size change.
constexpr int kDragFinger = Input::kGestureFingerBase;
constexpr int kPinchFingerA = Input::kGestureFingerBase + 1;
constexpr int kPinchFingerB = Input::kGestureFingerBase + 2;

// The keys that scroll lists on the desktop.
constexpr float kPinchHalfSpan = 80;    // pixels between each pinch finger and the mouse at the start
constexpr float kZoomPerWheelStep = 0.18f;
}  // namespace

// Keys without a mapping give nullopt and are not fed; Escape, Back and F11 are among them, and
// Handle treats those separately.
std::optional<Key> KeyOf(SDL_Keycode sym, Uint16 mod, bool released) {
  switch (sym) {
    case SDLK_LEFT: return Key::Left;
    case SDLK_RIGHT: return Key::Right;
    case SDLK_UP: return Key::Up;
    case SDLK_DOWN: return Key::Down;
    case SDLK_PAGEUP: return Key::PageUp;
    case SDLK_PAGEDOWN: return Key::PageDown;
    case SDLK_SPACE: return Key::Space;
    case SDLK_F1: return Key::F1;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return Key::Enter;
    case SDLK_QUESTION: return Key::Question;
    // "?" is Shift and the slash key; its release counts whether Shift is still held or not.
    case SDLK_SLASH: return released || (mod & KMOD_SHIFT) ? std::optional<Key>(Key::Question) : std::nullopt;
    default: break;
  }
  // Keypad 5 gives '1' + 4 = '5'. SDL numbers keypad 0 after keypad 9, so it needs its own test.
  if (sym >= SDLK_KP_1 && sym <= SDLK_KP_9) return KeyOfChar(static_cast<char>('1' + (sym - SDLK_KP_1)));
  if (sym == SDLK_KP_0) return Key::Digit0;
  // SDL keycodes of letters and digits equal their ASCII characters, so the cast is enough.
  if ((sym >= SDLK_a && sym <= SDLK_z) || (sym >= SDLK_0 && sym <= SDLK_9)) return KeyOfChar(static_cast<char>(sym));
  return std::nullopt;
}

// Window units and pixels differ on high-density screens: with an 800x600 window of 1600x1200
// pixels, (10, 20) becomes x = 20 and y = 1200 - 1 - 40 = 1159. An empty window uses scale 1
// instead of dividing by zero.
Vec2 WindowToEnginePixels(float x, float y, const WindowMetrics& m) {
  float sx = m.windowWidth > 0 ? static_cast<float>(m.pixelWidth) / static_cast<float>(m.windowWidth) : 1;
  float sy = m.windowHeight > 0 ? static_cast<float>(m.pixelHeight) / static_cast<float>(m.windowHeight) : 1;
  return {x * sx, static_cast<float>(m.pixelHeight) - 1 - y * sy};
}

Vec2 FingerToEnginePixels(float nx, float ny, const WindowMetrics& m) {
  // SDL spreads [0, 1] over the first to the last pixel; it may stray slightly outside.
  nx = std::clamp(nx, 0.0f, 1.0f);
  ny = std::clamp(ny, 0.0f, 1.0f);
  // The maximum keeps an empty drawable from giving a negative extent.
  float w = static_cast<float>(std::max(m.pixelWidth - 1, 0));
  float h = static_cast<float>(std::max(m.pixelHeight - 1, 0));
  return {nx * w, (1 - ny) * h};
}

void SdlEventRouter::SetMetrics(const WindowMetrics& m) {
  metrics_ = m;
  engine_.screenSize = {static_cast<float>(m.pixelWidth), static_cast<float>(m.pixelHeight)};
}

// Window and application events share one flag, so minimising and then entering the background
// pauses the engine once, and the first resuming event ends the pause.
void SdlEventRouter::SetPaused(bool paused) {
  if (paused == paused_) return;
  paused_ = paused;
  engine_.SetApplicationPaused(paused);
}

// The used test matters because a freed slot keeps its old id.
int SdlEventRouter::FindFinger(SDL_FingerID id) const {
  for (size_t i = 0; i < fingers_.size(); ++i)
    if (fingers_[i].used && fingers_[i].id == id) return static_cast<int>(i);
  return -1;
}

// Takes the lowest free slot: if fingers 0 and 1 are down and 0 lifts, the next touch becomes 0
// while the other stays 1. Slots are not erased on release, as that would renumber fingers still
// down.
int SdlEventRouter::AddFinger(SDL_FingerID id) {
  int found = FindFinger(id);
  if (found >= 0) return found;
  for (size_t i = 0; i < fingers_.size(); ++i)
    if (!fingers_[i].used) {
      fingers_[i] = {id, true};
      return static_cast<int>(i);
    }
  fingers_.push_back({id, true});
  return static_cast<int>(fingers_.size() - 1);
}

SdlEventRouter::Action SdlEventRouter::Handle(const SDL_Event& e) {
  Input& in = engine_.input;
  switch (e.type) {
    case SDL_QUIT:
      return Action::Quit;
    case SDL_APP_WILLENTERBACKGROUND:
      SetPaused(true);
      break;
    case SDL_APP_DIDENTERFOREGROUND:
      SetPaused(false);
      break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          return Action::SizeChanged;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          // Releases may not arrive once focus is gone, so all held input ends here. The gesture
          // state is reset with it; otherwise Tick or a mouse move would continue a touch already
          // released.
          in.ReleaseAll();
          fingers_.clear();
          rightDrag_ = false;
          pinchStep_ = -1;
          break;
        case SDL_WINDOWEVENT_MINIMIZED:
          SetPaused(true);
          break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
          SetPaused(false);
          break;
        default:
          break;
      }
      break;
    case SDL_KEYUP:
      if (auto k = KeyOf(e.key.keysym.sym, e.key.keysym.mod, true)) in.FeedKey(*k, false);
      break;
    case SDL_KEYDOWN:
      // Auto-repeat would otherwise feed new presses, and repeated Back or fullscreen switches,
      // while a key is held.
      if (e.key.repeat) break;
      if (auto k = KeyOf(e.key.keysym.sym, e.key.keysym.mod, false)) in.FeedKey(*k, true);
      if (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK) in.FeedBack();
      if (e.key.keysym.sym == SDLK_F11) return Action::ToggleFullscreen;
      break;
    // Mouse events SDL makes up from touches are dropped: the engine lets the first finger drive the pointer.
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) break;
      mouse_ = WindowToEnginePixels(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y), metrics_);
      in.FeedMouseMove(mouse_);
      if (rightDrag_) in.FeedTouch(kDragFinger, TouchPhase::Moved, mouse_);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (e.button.which == SDL_TOUCH_MOUSEID) break;
      int button = e.button.button == SDL_BUTTON_LEFT     ? 0
                   : e.button.button == SDL_BUTTON_RIGHT  ? 1
                   : e.button.button == SDL_BUTTON_MIDDLE ? 2
                                                          : -1;
      if (button < 0) break;
      const bool pressed = e.type == SDL_MOUSEBUTTONDOWN;
      mouse_ = WindowToEnginePixels(static_cast<float>(e.button.x), static_cast<float>(e.button.y), metrics_);
      // The position goes first so that the button acts where the event happened, even with no
      // motion event before it.
      in.FeedMouseMove(mouse_);
      in.FeedMouseButton(button, pressed);
      // After a focus loss rightDrag_ is already false, so a late release does not end the touch a
      // second time.
      if (button == 1 && pressed != rightDrag_) {
        rightDrag_ = pressed;
        in.FeedTouch(kDragFinger, pressed ? TouchPhase::Began : TouchPhase::Ended, mouse_);
      }
      break;
    }
    case SDL_MOUSEWHEEL: {
      if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
      // SDL reports reversed values for a flipped wheel; negating them restores the usual
      // direction.
      const float amount = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.preciseY : e.wheel.preciseY;
      in.FeedScroll(amount);
      FeedWheelPinch(amount);
      break;
    }
    case SDL_FINGERDOWN:
      in.FeedTouch(AddFinger(e.tfinger.fingerId), TouchPhase::Began,
                   FingerToEnginePixels(e.tfinger.x, e.tfinger.y, metrics_));
      break;
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      int slot = FindFinger(e.tfinger.fingerId);
      if (slot < 0) break;  // went down before a focus loss, or never seen
      bool up = e.type == SDL_FINGERUP;
      in.FeedTouch(slot, up ? TouchPhase::Ended : TouchPhase::Moved,
                   FingerToEnginePixels(e.tfinger.x, e.tfinger.y, metrics_));
      // Freed only after the end of the touch was fed under this number.
      if (up) fingers_[static_cast<size_t>(slot)].used = false;
      break;
    }
    default:
      break;
  }
  return Action::None;
}

void SdlEventRouter::FeedWheelPinch(float steps) {
  if (steps == 0 || pinchStep_ >= 0) return;  // one pinch at a time; fast wheels just zoom a step per pinch
  // One step up gives 1.18; four steps down would give 0.28 and are held at 0.5, so the pinch
  // fingers never meet or cross.
  pinchSpread_ = std::clamp(1 + kZoomPerWheelStep * steps, 0.5f, 2.0f);
  pinchStep_ = 0;
}

// A pinch takes three calls. For one step up, the fingers begin 80 pixels either side of the
// mouse, move to 94.4 and end there; then pinchStep_ returns to -1, which lets the next wheel
// event start another. The centre is read anew each time, so it follows the mouse.
void SdlEventRouter::Tick() {
  if (pinchStep_ < 0) return;
  Input& in = engine_.input;
  const float half = kPinchHalfSpan * (pinchStep_ == 0 ? 1 : pinchSpread_);
  const TouchPhase phase = pinchStep_ == 0 ? TouchPhase::Began : pinchStep_ == 1 ? TouchPhase::Moved : TouchPhase::Ended;
  in.FeedTouch(kPinchFingerA, phase, {mouse_.x - half, mouse_.y});
  in.FeedTouch(kPinchFingerB, phase, {mouse_.x + half, mouse_.y});
  pinchStep_ = pinchStep_ == 2 ? -1 : pinchStep_ + 1;
}

}  // namespace bm

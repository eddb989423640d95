// SwipeMap1: the list follows a held pointer inside its anchors, glides back to its rest markers and keeps a fling.
#include "menu/swipe_map1.h"

#include <algorithm>
#include <cmath>

#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/physics2d.h"

namespace bm {
namespace {

constexpr float kMaxFlingSpeed = 200;  // world units per second: a throw never outruns the list's springs

float Along(Vec3 v, int axis) { return axis == 0 ? v.x : v.y; }
void SetAlong(Vec3& v, int axis, float value) { (axis == 0 ? v.x : v.y) = value; }

Vec3 Lerp(Vec3 a, Vec3 b, float t) {
  t = t < 0 ? 0 : t > 1 ? 1 : t;
  return a + (b - a) * t;
}

// Fingers on the screen (not the desktop's made-up gesture fingers); a held mouse button is one, so a
// mouse press never makes the list jump either.
int TouchCount(const Input& in) {
  int n = 0;
  for (const Touch& t : in.touches()) n += t.fingerId < Input::kGestureFingerBase ? 1 : 0;
  if (n > 0) return n;
  return in.PointerHeld() || in.PointerUp() ? 1 : 0;
}

}  // namespace

void SwipeMap1::Update() {
  if (stypeSwipe == StypeSwipe::Horizontal)
    ScrollMapTouchX();
  else
    ScrollMapTouchY();
}

void SwipeMap1::ScrollMapTouchX() { Scroll(0, true); }
void SwipeMap1::ScrollMapTouchY() { Scroll(1, true); }
void SwipeMap1::ScrollMapX() { Scroll(0, false); }
void SwipeMap1::ScrollMapY() { Scroll(1, false); }

void SwipeMap1::Scroll(int axis, bool countTouches) {
  Engine& e = engine();
  Camera* cam = e.mainCamera();
  if (!selectMapObject || !cam || !posAnchorLeft || !posAnchorRight || !posMoveLeft || !posMoveRight) return;
  const Input& in = e.input;
  const float a = Along(cam->ScreenToWorldPoint(Vec3(in.pointerPosition(), 0)), axis);
  float& grab = axis == 0 ? xFloat : yFloat;
  auto listAt = [&] { return Along(selectMapObject->position(), axis); };

  if (countTouches && TouchCount(in) != touchIndex) {
    touchIndex = TouchCount(in);
    grab = a - listAt();
  }
  const float lo = Along(posAnchorLeft->position(), axis), hi = Along(posAnchorRight->position(), axis);
  if (in.PointerHeld()) {
    // A pointer thrown far off (a drag to 1e38 pixels) stops at the anchors, never at inf or NaN.
    const float to = a - grab;
    if (listAt() > lo && listAt() < hi && std::isfinite(to)) {
      Vec3 p = selectMapObject->position();
      SetAlong(p, axis, std::clamp(to, lo, hi));
      selectMapObject->SetPosition(p);
    }
  } else {
    DesktopScroll(axis);
    grab = a - listAt();
    if (axis == 0) CheckPosMapX(); else CheckPosMapY();
  }
  if (axis == 0) CheckPosAnchorX(); else CheckPosAnchorY();

  // The pointer's motion in world units, counted only while it is held (a press lands wherever the finger
  // goes down, which is no motion); the fling takes the last frame that moved, as a release often reports none.
  const Rect view = cam->pixelRect();
  const float worldPerPixel = view.height > 0 ? 2 * cam->orthographicSize / view.height : 0;
  const bool dragging = (in.PointerHeld() && !in.PointerDown()) || in.PointerUp();
  float motion = dragging ? (axis == 0 ? in.mouseDelta().x : in.mouseDelta().y) * worldPerPixel : 0;
  if (!std::isfinite(motion)) motion = 0;
  if (in.PointerUp() && listAt() > lo && listAt() < hi) {
    // The release frame's own motion is often none or a last twitch: the stronger of it and the
    // frame before carries the fling.
    const float m = std::fabs(motion) >= std::fabs(lastMotion_[axis]) ? motion : lastMotion_[axis];
    const float v = std::clamp(m * force, -kMaxFlingSpeed, kMaxFlingSpeed);
    if (auto* body = selectMapObject->GetComponent<Rigidbody2D>()) body->SetVelocity(axis == 0 ? Vec2{v, 0} : Vec2{0, v});
  }
  if (motion != 0 || !in.PointerHeld()) lastMotion_[axis] = motion;
}

// Arrow keys, the wheel and the Page keys move the list while the pointer is not held; the
// spring-back and the hard limits then apply as after a drag. Later maps lie towards lower x.
void SwipeMap1::DesktopScroll(int axis) {
  const Input& in = engine().input;
  float toLater = 0;
  if (in.GetKey(axis == 0 ? Key::Right : Key::Down)) toLater += 1;
  if (in.GetKey(axis == 0 ? Key::Left : Key::Up)) toLater -= 1;
  if (in.GetKeyDown(Key::PageDown)) glide_ += pageStep;
  if (in.GetKeyDown(Key::PageUp)) glide_ -= pageStep;
  glide_ -= in.mouseScrollDelta() * wheelStep;  // the wheel turned towards the player shows later maps
  const float dt = engine().time.deltaTime;
  float move = toLater * keyScrollSpeed * dt;
  const float glideNow = glide_ * std::min(1.0f, dt * 10);
  move += glideNow;
  glide_ -= glideNow;
  if (std::fabs(glide_) < 0.001f) glide_ = 0;
  if (move == 0) return;
  if (auto* body = selectMapObject->GetComponent<Rigidbody2D>()) body->SetVelocity({0, 0});
  Vec3 p = selectMapObject->position();
  SetAlong(p, axis, Along(p, axis) - move);
  // Never pushed past a rest marker by a key: the list stops at its end.
  const float lo = Along(posMoveLeft->position(), axis), hi = Along(posMoveRight->position(), axis);
  if (move > 0 && Along(p, axis) < lo) SetAlong(p, axis, std::min(lo, Along(selectMapObject->position(), axis)));
  if (move < 0 && Along(p, axis) > hi) SetAlong(p, axis, std::max(hi, Along(selectMapObject->position(), axis)));
  if (Along(p, axis) == Along(selectMapObject->position(), axis)) glide_ = 0;
  selectMapObject->SetPosition(p);
}

void SwipeMap1::CheckPosMapX() {
  const float x = selectMapObject->position().x;
  if (x > posMoveRight->position().x) MoveFlowPos(posMoveRight);
  else if (x < posMoveLeft->position().x) MoveFlowPos(posMoveLeft);
}

void SwipeMap1::CheckPosMapY() {
  const float y = selectMapObject->position().y;
  if (y > posMoveRight->position().y) MoveFlowPos(posMoveRight);
  else if (y < posMoveLeft->position().y) MoveFlowPos(posMoveLeft);
}

void SwipeMap1::CheckPosAnchorX() {
  Vec3 p = selectMapObject->position();
  if (p.x < posAnchorLeft->position().x) p.x = posAnchorLeft->position().x + 0.1f;
  else if (p.x > posAnchorRight->position().x) p.x = posAnchorRight->position().x - 0.1f;
  else return;
  selectMapObject->SetPosition(p);
}

void SwipeMap1::CheckPosAnchorY() {
  Vec3 p = selectMapObject->position();
  if (p.y < posAnchorLeft->position().y) p.y = posAnchorLeft->position().y + 0.1f;
  else if (p.y > posAnchorRight->position().y) p.y = posAnchorRight->position().y - 0.1f;
  else return;
  selectMapObject->SetPosition(p);
}

void SwipeMap1::MoveFlowPos(SceneObject* posTarget) {
  if (auto* body = selectMapObject->GetComponent<Rigidbody2D>()) body->SetVelocity({0, 0});
  const float t = engine().time.deltaTime * speed;
  selectMapObject->SetPosition(Lerp(selectMapObject->position(), posTarget->position(), t));
}

}  // namespace bm

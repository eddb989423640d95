// Orthographic camera maths: viewport in pixels, screen <-> world, rays through screen points.
#include "engine/camera.h"

#include "engine/engine.h"
#include "engine/scene_object.h"

namespace bm {

// The engine lists a camera only between OnEnable and OnDisable, so taps and mainCamera pass over
// cameras on hidden objects.
void Camera::OnEnable() { engine().AddCamera(*this); }
void Camera::OnDisable() { engine().RemoveCamera(*this); }

Rect Camera::pixelRect() const {
  Vec2 s = engine().screenSize;
  return {viewport.x * s.x, viewport.y * s.y, viewport.width * s.x, viewport.height * s.y};
}

float Camera::aspect() const {
  Rect r = pixelRect();
  return r.height > 0 ? r.width / r.height : 1.0f;
}

bool Camera::ContainsScreenPoint(Vec2 screen) const { return pixelRect().Contains(screen); }

Vec3 Camera::ScreenToWorldPoint(Vec3 screen) const {
  Rect r = pixelRect();
  // Pixels become -1..1 across the viewport: in an 800x400 one at the origin, x = 600 gives 0.5,
  // and with orthographicSize 5 and aspect 2 that is 5 units right of the camera. An empty
  // viewport gives 0, the camera's centre.
  float nx = r.width > 0 ? (screen.x - r.x) / r.width * 2 - 1 : 0;
  float ny = r.height > 0 ? (screen.y - r.y) / r.height * 2 - 1 : 0;
  Vec2 offset = Rotate({nx * orthographicSize * aspect(), ny * orthographicSize}, object().angle());
  Vec3 p = object().position();
  return {p.x + offset.x, p.y + offset.y, p.z + screen.z};
}

Vec3 Camera::WorldToScreenPoint(Vec3 world) const {
  Rect r = pixelRect();
  Vec3 p = object().position();
  // Turning by the negative angle undoes the rotation in ScreenToWorldPoint, so the two methods
  // must change together.
  Vec2 local = Rotate({world.x - p.x, world.y - p.y}, -object().angle());
  float halfW = orthographicSize * aspect();
  float nx = halfW > 0 ? local.x / halfW : 0;
  float ny = orthographicSize > 0 ? local.y / orthographicSize : 0;
  return {r.x + (nx + 1) * 0.5f * r.width, r.y + (ny + 1) * 0.5f * r.height, world.z - p.z};
}

Ray Camera::ScreenPointToRay(Vec2 screen) const {
  // With z = 0 the ray starts in the camera's own plane.
  Vec3 origin = ScreenToWorldPoint({screen.x, screen.y, 0});
  return {origin, {0, 0, 1}};
}

}  // namespace bm

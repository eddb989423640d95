// ScreenFit and ScreenEdge: the screen camera's size and the edge-pinned objects for any window shape.
#include "battle_ui/screen_fit.h"

#include <algorithm>

#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/scene_object.h"

namespace bm {

// An 854 x 960 window has half the reference aspect, so the half height doubles to 4.8; at 1708 x
// 480 the max keeps it at 2.4. An empty size returns early, before the divisions.
float ScreenHalfHeight(Vec2 screenPixels) {
  if (screenPixels.x <= 0 || screenPixels.y <= 0) return kReferenceHalfHeight;
  const float aspect = screenPixels.x / screenPixels.y;
  return kReferenceHalfHeight * std::max(1.0f, kReferenceAspect / aspect);
}

void ScreenFit::Start() {
  if (auto* cam = object().GetComponent<Camera>()) cam->orthographicSize = ScreenHalfHeight(engine().screenSize);
}

void ScreenFit::OnScreenResize(Vec2 /*oldSize*/, Vec2 newSize) {
  if (auto* cam = object().GetComponent<Camera>()) cam->orthographicSize = ScreenHalfHeight(newSize);
}

// At 854 x 960 the share is 0.5, giving a band from 0.25 to 0.75 of the height.
Rect LetterboxViewport(Vec2 screenPixels) {
  if (screenPixels.x <= 0 || screenPixels.y <= 0) return {0, 0, 1, 1};
  const float share = std::min(1.0f, (screenPixels.x / screenPixels.y) / kReferenceAspect);
  return {0, (1 - share) / 2, 1, share};
}

void ScreenLetterbox::Start() {
  if (auto* cam = object().GetComponent<Camera>()) cam->viewport = LetterboxViewport(engine().screenSize);
}

void ScreenLetterbox::OnScreenResize(Vec2 /*oldSize*/, Vec2 newSize) {
  if (auto* cam = object().GetComponent<Camera>()) cam->viewport = LetterboxViewport(newSize);
}

// Objects are laid out for the reference height, so the first fit starts from there; later ones
// start from the previous screen's height.
void ScreenEdge::Start() { Refit(kReferenceHalfHeight, ScreenHalfHeight(engine().screenSize)); }

void ScreenEdge::OnScreenResize(Vec2 oldSize, Vec2 newSize) { Refit(ScreenHalfHeight(oldSize), ScreenHalfHeight(newSize)); }

// From one visible half height to another, keeping whatever moved the object since.
void ScreenEdge::Refit(float from, float to) {
  // Fill divides by from, so it must be positive.
  if (from == to || from <= 0) return;
  SceneObject& o = object();
  const Vec3 p = o.localPosition(), s = o.localScale();
  switch (edge) {
    case Edge::Top:
      // Shifts by the change alone: from 2.4 to 4.8, an object at 2.0 moves to 4.4, still 0.4
      // below the edge.
      o.SetLocalPosition({p.x, p.y + (to - from), p.z});
      break;
    case Edge::Bottom:
      o.SetLocalPosition({p.x, p.y - (to - from), p.z});
      break;
    case Edge::Fill:
      o.SetLocalScale({s.x, s.y * (to / from), s.z});
      break;
  }
}

}  // namespace bm

// ShapeRenderer: a flat-coloured rectangle, circle or rectangle outline drawn at its object's pose.
#pragma once

#include <vector>

#include "engine/camera.h"
#include "engine/component.h"
#include "engine/math.h"

namespace bm {

class Engine;

class ShapeRenderer : public Component {
 public:
  enum class Kind { Rect, Circle, RectOutline };

  Kind kind = Kind::Rect;
  Vec2 size{1, 1};  // world units before the object's scale; a circle's diameter is size.x
  Color color;
  int sortingOrder = 0;  // higher draws later, on top; ties in creation order
  float lineWidth = 0;   // RectOutline only: world units, 0 for one screen pixel

  // Drawn only while the object is active in the hierarchy and this component is enabled.
  bool IsVisible() const;
};

// The shapes a camera draws, in drawing order: active, enabled, on a layer in the camera's
// culling mask, sorted by sortingOrder then creation.
void CollectVisibleShapes(const Engine& engine, const Camera& camera, std::vector<const ShapeRenderer*>& out);

}  // namespace bm

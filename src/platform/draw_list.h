// DrawList: what the cameras draw this frame (shapes, sprites, text, particles) in drawing order, SDL-free.
#pragma once

#include <cstdint>
#include <typeinfo>
#include <vector>

#include "engine/camera.h"
#include "engine/layers.h"
#include "engine/math.h"

namespace bm {

class Component;
class Engine;
class ParticleEffect;
class SceneObject;
class ShapeRenderer;
class SpriteRenderer;
class TextLabel;

// One drawable component with its object's world pose, gathered once per frame.
struct DrawItem {
  enum class Kind : uint8_t { Shape, Sprite, Text, Particles };
  Kind kind = Kind::Shape;
  int sortingOrder = 0;
  uint64_t sequence = 0;  // the component's creation order breaks ties
  LayerMask layerBit = 0;
  const Component* component = nullptr;
  Vec2 position;     // world
  float angle = 0;   // world degrees, counter-clockwise
  Vec2 scale{1, 1};  // lossy world scale

  const ShapeRenderer& shape() const;
  const SpriteRenderer& sprite() const;
  const TextLabel& text() const;
  const ParticleEffect& particles() const;
};

class DrawList {
 public:
  DrawList();

  // Gathers every enabled drawable on objects active in the hierarchy, sorted by sortingOrder, then creation.
  void Collect(const Engine& engine);
  const std::vector<DrawItem>& items() const { return items_; }
  static bool Sees(const Camera& camera, const DrawItem& item) { return (camera.cullingMask & item.layerBit) != 0; }

 private:
  // World affine of an object: p' = origin + x * axisX + y * axisY.
  struct Frame {
    Vec2 origin, axisX{1, 0}, axisY{0, 1};
    float angle = 0;
    Vec2 scale{1, 1};
  };
  void Visit(const SceneObject& object, const Frame& parent);
  int KindOf(const Component& c);  // a DrawItem::Kind, or -1 for components that draw nothing

  std::vector<DrawItem> items_;
  // Open-addressed cache of component classes seen so far (dynamic type -> kind), so each
  // component costs a pointer compare instead of four dynamic_casts.
  struct TypeSlot {
    const std::type_info* type = nullptr;
    int kind = -1;
  };
  std::vector<TypeSlot> types_;
  size_t typeCount_ = 0;
};

// World points to a camera's viewport pixels (origin at the viewport's top-left, y down), as one affine map.
struct ViewTransform {
  float m00 = 1, m01 = 0, m10 = 0, m11 = 1, tx = 0, ty = 0;
  float pixelsPerUnit = 0;  // 0: the camera shows nothing

  // viewportLeft/Top: the viewport's top-left corner in screen pixels with the origin at the top-left.
  static ViewTransform Of(const Camera& camera, float screenHeight, float viewportLeft, float viewportTop);
  Vec2 Apply(Vec2 w) const { return {m00 * w.x + m01 * w.y + tx, m10 * w.x + m11 * w.y + ty}; }
  Vec2 ApplyVector(Vec2 v) const { return {m00 * v.x + m01 * v.y, m10 * v.x + m11 * v.y}; }
};

}  // namespace bm

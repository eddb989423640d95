// Orthographic cameras: size, viewport, depth, culling mask, and screen/world conversion.
//
// A camera looks along +z from its object's world position; screen points are pixels with
// the origin at the bottom-left, and a screen point's z is the distance in front of the camera.
#pragma once

#include <cstdint>

#include "engine/component.h"
#include "engine/layers.h"
#include "engine/math.h"
#include "engine/picking.h"

namespace bm {

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  bool operator==(const Color&) const = default;
};

class Camera : public Component {
 public:
  float orthographicSize = 5;  // half the view height in world units
  Rect viewport{0, 0, 1, 1};   // fractions of the screen
  float depth = 0;             // higher draws later, on top
  LayerMask cullingMask = kAllLayers;
  bool clearBackground = true;
  Color background{0.1f, 0.1f, 0.12f, 1};

  void OnEnable() override;
  void OnDisable() override;

  Rect pixelRect() const;  // the viewport in screen pixels
  float aspect() const;    // width / height of the viewport
  Vec3 ScreenToWorldPoint(Vec3 screen) const;
  Vec3 WorldToScreenPoint(Vec3 world) const;
  Ray ScreenPointToRay(Vec2 screen) const;
  bool ContainsScreenPoint(Vec2 screen) const;
};

}  // namespace bm

// 3D picking: box and sphere contact shapes with a z extent, rays from cameras, sphere queries.
#pragma once

#include <vector>

#include "engine/component.h"
#include "engine/layers.h"
#include "engine/math.h"

namespace bm {

class SceneObject;

// A 3D contact shape on its object's layer, taking part while the object is active.
class Collider3D : public Component {
 public:
  enum class Shape { Box, Sphere };
  Shape shape = Shape::Box;
  Vec3 center;          // relative to the object, before its scale
  Vec3 size{1, 1, 1};   // box size before the object's scale
  float radius = 0.5f;  // sphere radius before the object's scale

  void OnEnable() override;
  void OnDisable() override;
};

struct Ray {
  Vec3 origin;
  Vec3 direction;  // unit length
};

struct RaycastHit {
  Collider3D* collider = nullptr;
  SceneObject* object = nullptr;
  float distance = 0;
  Vec3 point;
};

class Picking {
 public:
  // The nearest shape on the mask hit by the ray within maxDistance; ties go to the older shape.
  bool Raycast(const Ray& ray, float maxDistance, LayerMask mask, RaycastHit& hit) const;
  // Every shape on the mask touching the sphere, in creation order.
  std::vector<Collider3D*> OverlapSphere(Vec3 center, float radius, LayerMask mask) const;

  void Add(Collider3D& c);
  void Remove(Collider3D& c);
  size_t Count() const { return shapes_.size(); }

 private:
  std::vector<Collider3D*> shapes_;  // creation order
};

}  // namespace bm

// 3D picking against boxes (turned by the object's z angle) and spheres, by brute force.
#include "engine/picking.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/engine.h"
#include "engine/scene_object.h"

namespace bm {
namespace {

// A box in world space, turned by angle about z only; its z faces stay square to the world axis,
// so the tests below undo the turn in x and y alone.
struct WorldBox {
  Vec3 center;
  Vec3 half;
  float angle;
};

WorldBox BoxOf(const Collider3D& c) {
  const SceneObject& o = c.object();
  Vec3 s = o.lossyScale();
  // Without fabs a mirrored object would get negative half extents and its faces would swap sides:
  // size 2 at scale -3 must give half 3.
  return {o.TransformPoint(c.center), {std::fabs(c.size.x * s.x) / 2, std::fabs(c.size.y * s.y) / 2, std::fabs(c.size.z * s.z) / 2},
          o.angle()};
}

// A sphere stays round under uneven scale by taking the largest axis: radius 0.5 at scale (1, -4,
// 2) gives 2.
float SphereRadius(const Collider3D& c) {
  Vec3 s = c.object().lossyScale();
  return c.radius * std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
}

// Slab test in the box's own frame; returns the entry distance or -1.
float RayBox(const Ray& ray, const WorldBox& b) {
  // Origin and direction are turned alike, which keeps lengths, so the resulting t is still a
  // distance along the world ray.
  Vec2 o = Rotate({ray.origin.x - b.center.x, ray.origin.y - b.center.y}, -b.angle);
  Vec2 d = Rotate({ray.direction.x, ray.direction.y}, -b.angle);
  float origin[3] = {o.x, o.y, ray.origin.z - b.center.z};
  float dir[3] = {d.x, d.y, ray.direction.z};
  float half[3] = {b.half.x, b.half.y, b.half.z};
  // Starting tMin at 0 rejects boxes behind the origin and yields 0 when the ray starts inside.
  float tMin = 0, tMax = std::numeric_limits<float>::infinity();
  for (int i = 0; i < 3; ++i) {
    // A ray parallel to this pair of faces can't cross them, so it must already lie between them;
    // this also avoids dividing by zero.
    if (std::fabs(dir[i]) < 1e-9f) {
      if (origin[i] < -half[i] || origin[i] > half[i]) return -1;
      continue;
    }
    float t1 = (-half[i] - origin[i]) / dir[i];
    float t2 = (half[i] - origin[i]) / dir[i];
    if (t1 > t2) std::swap(t1, t2);
    tMin = std::max(tMin, t1);
    tMax = std::min(tMax, t2);
    if (tMin > tMax) return -1;
  }
  return tMin;
}

// Solves t² + 2bt + c = 0, which holds only for a unit direction. From 5 away, aimed at the centre
// of a radius 1 sphere: b = -5, c = 24, disc = 1, entry at 4.
float RaySphere(const Ray& ray, Vec3 center, float radius) {
  Vec3 m = ray.origin - center;
  float b = Vec3::Dot(m, ray.direction);
  float c = Vec3::Dot(m, m) - radius * radius;
  if (c > 0 && b > 0) return -1;
  float disc = b * b - c;
  if (disc < 0) return -1;
  // From inside the sphere the near root is negative, so the hit is reported at 0.
  return std::max(0.0f, -b - std::sqrt(disc));
}

bool SphereTouchesBox(Vec3 center, float radius, const WorldBox& b) {
  Vec2 local = Rotate({center.x - b.center.x, center.y - b.center.y}, -b.angle);
  float p[3] = {local.x, local.y, center.z - b.center.z};
  float half[3] = {b.half.x, b.half.y, b.half.z};
  float d2 = 0;
  for (int i = 0; i < 3; ++i) {
    // q is the box's nearest coordinate on this axis, adding nothing when the centre lies within
    // the extent.
    float q = std::clamp(p[i], -half[i], half[i]);
    d2 += (p[i] - q) * (p[i] - q);
  }
  return d2 <= radius * radius;
}

// A switched-off shape (enabled false) is not hit, as a hidden one is not.
bool OnMask(const Collider3D& c, LayerMask mask) { return c.enabled() && (mask & Layers::MaskOf(c.object().layer())) != 0; }

}  // namespace

void Collider3D::OnEnable() { engine().picking().Add(*this); }
void Collider3D::OnDisable() { engine().picking().Remove(*this); }

void Picking::Add(Collider3D& c) {
  // Sorting by sequence puts a re-enabled collider back in its old place, which the tie rule and
  // query order rely on.
  auto pos = std::lower_bound(shapes_.begin(), shapes_.end(), &c,
                              [](const Collider3D* a, const Collider3D* b) { return a->sequence() < b->sequence(); });
  if (pos == shapes_.end() || *pos != &c) shapes_.insert(pos, &c);
}

void Picking::Remove(Collider3D& c) { shapes_.erase(std::remove(shapes_.begin(), shapes_.end(), &c), shapes_.end()); }

bool Picking::Raycast(const Ray& ray, float maxDistance, LayerMask mask, RaycastHit& hit) const {
  bool found = false;
  float best = maxDistance;
  for (Collider3D* c : shapes_) {
    if (!OnMask(*c, mask)) continue;
    float t = c->shape == Collider3D::Shape::Box ? RayBox(ray, BoxOf(*c))
                                                 : RaySphere(ray, c->object().TransformPoint(c->center), SphereRadius(*c));
    // An equal distance loses only once something was hit, so a shape exactly at maxDistance still
    // counts.
    if (t < 0 || t > best || (found && t == best)) continue;
    best = t;
    found = true;
    hit = RaycastHit{c, &c->object(), t, ray.origin + ray.direction * t};
  }
  return found;
}

std::vector<Collider3D*> Picking::OverlapSphere(Vec3 center, float radius, LayerMask mask) const {
  std::vector<Collider3D*> out;
  for (Collider3D* c : shapes_) {
    if (!OnMask(*c, mask)) continue;
    bool touches = c->shape == Collider3D::Shape::Box
                       ? SphereTouchesBox(center, radius, BoxOf(*c))
                       : Vec3::Distance(center, c->object().TransformPoint(c->center)) <= radius + SphereRadius(*c);
    if (touches) out.push_back(c);
  }
  return out;
}

}  // namespace bm

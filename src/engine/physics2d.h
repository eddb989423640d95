// 2D physics over Box2D shapes: circle and box shapes on layers, overlap queries and trigger contacts.
//
// Every object with a Collider2D has one body in the world while it is active in the
// hierarchy; a hidden object keeps no body. The body is Dynamic when the object carries a
// Rigidbody2D of that type, otherwise Static. As in Box2D, contacts need a dynamic body:
// static and dynamic shapes are kept in trees of their own per layer, so a crowd of walkers
// only ever looks for the few static shapes of the layers it meets (and for other walkers
// only where layers allow). Bodies follow their object's world pose
// before each step (objects are moved by their transform), and dynamic bodies with a
// velocity move their object after it. Trigger contacts are reported to the components of
// both objects: begin on the step the shapes start to overlap, continue on every later
// step while they do, end on the step they part (or when one of them is hidden or destroyed).
// Shapes are built from the collider fields when the world next needs them (a step, a query),
// so fields set just after AddComponent count; later changes need Refresh().
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/component.h"
#include "engine/layers.h"
#include "engine/math.h"

namespace bm {

class Physics2D;
class SceneObject;

enum class BodyType { Static, Kinematic, Dynamic };

class Collider2D : public Component {
 public:
  enum class Shape { Circle, Box };
  Shape shape = Shape::Circle;
  float radius = 0.5f;  // circle radius before the object's scale
  Vec2 size{1, 1};      // box size before the object's scale
  Vec2 offset;          // centre relative to the object, before its scale
  bool isTrigger = false;

  void OnEnable() override;
  void OnDisable() override;

  // Re-reads the shape fields (after changing radius, size, offset or isTrigger at run time).
  void Refresh();
  bool OverlapPoint(Vec2 worldPoint) const;

 private:
  friend class Physics2D;
  void* shape_ = nullptr;    // its shape record while built
  bool inWorld_ = false;     // between Add and Remove; no fixture yet means waiting to be built
};

class Rigidbody2D : public Component {
 public:
  BodyType bodyType = BodyType::Dynamic;
  float linearDamping = 0;
  float gravityScale = 0;  // the world has no gravity; kept for completeness

  Vec2 velocity() const;
  void SetVelocity(Vec2 v);

  // Gives a body that already exists (the colliders came first) this body's type.
  void OnEnable() override;

 private:
  friend class Physics2D;
  Vec2 velocity_;
};

class Physics2D {
 public:
  Physics2D();
  ~Physics2D();
  Physics2D(const Physics2D&) = delete;
  Physics2D& operator=(const Physics2D&) = delete;

  // Every collider within radius of center on the mask, in creation order of the colliders.
  std::vector<Collider2D*> OverlapCircleAll(Vec2 center, float radius, LayerMask mask) const;
  // The same into out (cleared first), for callers that query every frame and keep a buffer.
  void OverlapCircleAll(Vec2 center, float radius, LayerMask mask, std::vector<Collider2D*>& out) const;
  // The same, and whether any collider on the mask lies within radius + margin (out or not), in one walk.
  bool OverlapCircleAllNear(Vec2 center, float radius, float margin, LayerMask mask, std::vector<Collider2D*>& out) const;
  // The first such collider, or nullptr.
  Collider2D* OverlapCircle(Vec2 center, float radius, LayerMask mask) const;

  // How far shapes on the mask's layers may have come: `changes` counts shapes that entered the world,
  // were reshaped, moved onto the layer or turned off-centre (leaving counts nowhere: it brings
  // nothing nearer), `travel` sums every sync's largest move. Two
  // readings with the same changes bound any such shape's move in between by the travel's difference,
  // so a caller whose wider query found nothing can skip queries until that margin is used up.
  struct Motion {
    uint64_t changes = 0;
    double travel = 0;
  };
  Motion MotionOf(LayerMask mask) const;

  // Whether shapes on the two layers meet at all (both ways); all pairs meet by default.
  void SetLayerCollision(int layerA, int layerB, bool collide);
  bool GetLayerCollision(int layerA, int layerB) const;

  size_t BodyCount() const;

  // Queries see objects where the last step (or SyncTransforms) left them, as colliders
  // follow their objects once per step; new colliders are always found at once.
  void SyncTransforms();
  void SetAutoSyncTransforms(bool on);

  // Engine hooks.
  void Step(float dt);          // sync bodies, advance, move dynamic objects, report contacts
  void OnLayerChanged(SceneObject& object);
  void Add(Collider2D& collider);
  void Remove(Collider2D& collider);
  void Refresh(Collider2D& collider);
  bool OverlapPoint(const Collider2D& collider, Vec2 worldPoint) const;
  void OnRigidbodyEnabled(Rigidbody2D& body);
  void OnVelocitySet(const Rigidbody2D& body);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace bm

// 2D physics over Box2D (placeholder until the Box2D world lands).
#include "engine/physics2d.h"

namespace bm {
struct Physics2D::Impl {};
Physics2D::Physics2D() : impl_(std::make_unique<Impl>()) {}
Physics2D::~Physics2D() = default;
std::vector<Collider2D*> Physics2D::OverlapCircleAll(Vec2, float, LayerMask) const { return {}; }
Collider2D* Physics2D::OverlapCircle(Vec2, float, LayerMask) const { return nullptr; }
void Physics2D::SetLayerCollision(int, int, bool) {}
bool Physics2D::GetLayerCollision(int, int) const { return true; }
size_t Physics2D::BodyCount() const { return 0; }
void Physics2D::Step(float) {}
void Physics2D::OnLayerChanged(SceneObject&) {}
void Physics2D::Add(Collider2D&) {}
void Physics2D::Remove(Collider2D&) {}
void Collider2D::OnEnable() {}
void Collider2D::OnDisable() {}
void Collider2D::Refresh() {}
bool Collider2D::OverlapPoint(Vec2) const { return false; }
Vec2 Rigidbody2D::velocity() const { return velocity_; }
void Rigidbody2D::SetVelocity(Vec2 v) { velocity_ = v; }
}  // namespace bm

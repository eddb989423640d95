// DrawList: one walk over the active hierarchy per frame, world poses built on the way down, one sort.
#include "platform/draw_list.h"

#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "engine/particle_effect.h"
#include "engine/presentation.h"
#include "engine/scene_object.h"
#include "engine/shape_renderer.h"

namespace bm {

// These casts are unchecked, so an accessor may be called only when it matches kind. Visit upholds
// this by setting kind from KindOf, whose dynamic_casts proved the class.
const ShapeRenderer& DrawItem::shape() const { return static_cast<const ShapeRenderer&>(*component); }
const SpriteRenderer& DrawItem::sprite() const { return static_cast<const SpriteRenderer&>(*component); }
const TextLabel& DrawItem::text() const { return static_cast<const TextLabel&>(*component); }
const ParticleEffect& DrawItem::particles() const { return static_cast<const ParticleEffect&>(*component); }

// The slot count must stay a power of two, because KindOf wraps its index with size - 1 as a bit
// mask.
DrawList::DrawList() : types_(256) { items_.reserve(1024); }

// Looks the dynamic type up by linear probing from a slot hashed from its type_info address. The
// probe ends at the first empty slot, so the table must never fill up.
int DrawList::KindOf(const Component& c) {
  const std::type_info* type = &typeid(c);
  size_t mask = types_.size() - 1;
  size_t i = (reinterpret_cast<uintptr_t>(type) >> 4) & mask;
  while (types_[i].type) {
    if (types_[i].type == type) return types_[i].kind;
    i = (i + 1) & mask;
  }
  // The -1 result is cached too, so components that draw nothing also skip the casts next time.
  int kind = -1;
  if (dynamic_cast<const ShapeRenderer*>(&c)) kind = static_cast<int>(DrawItem::Kind::Shape);
  else if (dynamic_cast<const SpriteRenderer*>(&c)) kind = static_cast<int>(DrawItem::Kind::Sprite);
  else if (dynamic_cast<const TextLabel*>(&c)) kind = static_cast<int>(DrawItem::Kind::Text);
  else if (dynamic_cast<const ParticleEffect*>(&c)) kind = static_cast<int>(DrawItem::Kind::Particles);
  // With 256 slots, caching stops at 128 classes. The other half stays empty, which guarantees
  // that the probe above ends.
  if (typeCount_ * 2 < types_.size()) {  // past half full, classify without caching (never happens in practice)
    types_[i] = {type, kind};
    ++typeCount_;
  }
  return kind;
}

// An inactive object ends the walk here, so its whole subtree is left out without being looked at.
void DrawList::Visit(const SceneObject& o, const Frame& parent) {
  if (!o.activeInHierarchy()) return;
  // Same composition as SceneObject::TransformPoint: scale, then rotate, then move, then the parent's frame.
  Frame f;
  // The parent's axes already carry its rotation and scale. With a parent at (10, 0), turned 90
  // degrees and scaled by 2, axisX is (0, 2) and axisY is (-2, 0), so a child at (3, 1) lands at
  // (10 - 2, 0 + 6) = (8, 6).
  Vec2 lp = o.localPosition().xy();
  f.origin = parent.origin + parent.axisX * lp.x + parent.axisY * lp.y;
  float c = 1, s = 0;
  if (o.localAngle() != 0) {
    float r = o.localAngle() * kDeg2Rad;
    c = std::cos(r);
    s = std::sin(r);
  }
  Vec2 ax{c * o.localScale().x, s * o.localScale().x};
  Vec2 ay{-s * o.localScale().y, c * o.localScale().y};
  f.axisX = parent.axisX * ax.x + parent.axisY * ax.y;
  f.axisY = parent.axisX * ay.x + parent.axisY * ay.y;
  // Angle and scale are also accumulated on their own, as a sum and a product, because a DrawItem
  // carries them instead of the axes. They cannot express the shear that uneven scale above a
  // rotated child gives; the axes can, so child origins still include it.
  f.angle = parent.angle + o.localAngle();
  f.scale = {parent.scale.x * o.localScale().x, parent.scale.y * o.localScale().y};

  const LayerMask bit = Layers::MaskOf(o.layer());
  for (const auto& owned : o.components()) {
    const Component& comp = *owned;
    if (!comp.enabled()) continue;
    int kind = KindOf(comp);
    if (kind < 0) continue;
    DrawItem item;
    item.kind = static_cast<DrawItem::Kind>(kind);
    item.sequence = comp.sequence();
    item.layerBit = bit;
    item.component = &comp;
    item.position = f.origin;
    item.angle = f.angle;
    item.scale = f.scale;
    switch (item.kind) {
      case DrawItem::Kind::Shape: item.sortingOrder = item.shape().sortingOrder; break;
      case DrawItem::Kind::Sprite: item.sortingOrder = item.sprite().sortingOrder; break;
      case DrawItem::Kind::Text: item.sortingOrder = item.text().sortingOrder; break;
      case DrawItem::Kind::Particles:
        // This continue belongs to the component loop, not the switch: an effect with no live
        // particles adds no item.
        if (item.particles().particles().empty()) continue;
        item.sortingOrder = item.particles().sortingOrder;
        break;
    }
    items_.push_back(item);
  }
  for (size_t i = 0, n = o.ChildCount(); i < n; ++i) Visit(*o.GetChild(i), f);
}

// Items hold raw component pointers, so the list must not be used after a collected component is
// destroyed; collect again first. Clearing keeps the vector's capacity for the next frame.
void DrawList::Collect(const Engine& engine) {
  items_.clear();
  const Frame world;
  for (const auto& root : engine.roots()) Visit(*root, world);
  // std::sort is not stable, so equal sorting orders need the sequence comparison to keep the same
  // drawing order from frame to frame.
  std::sort(items_.begin(), items_.end(), [](const DrawItem& a, const DrawItem& b) {
    if (a.sortingOrder != b.sortingOrder) return a.sortingOrder < b.sortingOrder;
    return a.sequence < b.sequence;
  });
}

ViewTransform ViewTransform::Of(const Camera& camera, float screenHeight, float viewportLeft, float viewportTop) {
  ViewTransform t;
  Rect r = camera.pixelRect();
  // A camera without size or area would divide by zero or show nothing. Its matrix is zeroed,
  // which maps every point to (0, 0), and pixelsPerUnit stays 0 for callers to test.
  if (camera.orthographicSize <= 0 || r.height <= 0 || r.width <= 0) {
    t.m00 = t.m11 = 0;
    return t;
  }
  float ppu = r.height / (2 * camera.orthographicSize);
  float rad = camera.object().angle() * kDeg2Rad;
  float c = std::cos(rad), s = std::sin(rad);
  Vec2 p = camera.object().position().xy();
  // Screen (y up) = centre + ppu * rotate(-angle)(world - p); viewport pixels flip y.
  t.pixelsPerUnit = ppu;
  t.m00 = ppu * c;
  t.m01 = ppu * s;
  t.m10 = ppu * s;
  t.m11 = -ppu * c;
  float cx = r.x + r.width * 0.5f, cy = r.y + r.height * 0.5f;
  // The translation puts the camera's position at the viewport's centre. For a full 800x600 view,
  // size 5 and an unrotated camera at (2, 1), ppu is 60, tx is 400 - 120 = 280 and ty is 300 + 60
  // = 360, so (2, 1) maps to (400, 300).
  t.tx = (cx - viewportLeft) - (t.m00 * p.x + t.m01 * p.y);
  t.ty = (screenHeight - cy - viewportTop) - (t.m10 * p.x + t.m11 * p.y);
  return t;
}

}  // namespace bm

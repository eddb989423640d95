// CircleQueryCache: skips repeated circle queries while no shape on the mask can have come near.
#include "engine/circle_query_cache.h"

namespace bm {

void CircleQueryCache::Query(const Physics2D& physics, Vec2 at, float radius, LayerMask mask,
                             std::vector<Collider2D*>& out) {
  const Physics2D::Motion now = physics.MotionOf(mask);
  // No shape was within radius plus the margin, and none can have come the margin's way since.
  const ClearRange& c = clear_;
  if (c.physics == &physics && c.motion.changes == now.changes && c.at.x == at.x && c.at.y == at.y &&
      c.radius == radius && c.mask == mask && now.travel - c.motion.travel < kClearMargin - kClearSlack) {
    out.clear();
    return;
  }
  clear_.physics = nullptr;
  if (nearPause_ > 0) {
    --nearPause_;
    physics.OverlapCircleAll(at, radius, mask, out);
  } else if (physics.OverlapCircleAllNear(at, radius, kClearMargin, mask, out)) {
    nearPause_ = kNearPause;
  } else {
    clear_ = {&physics, now, at, radius, mask};
  }
}

}  // namespace bm

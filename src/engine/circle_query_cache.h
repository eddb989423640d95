// CircleQueryCache: a circle query repeated every frame from one spot, skipped while nothing moved near it.
#pragma once

#include <vector>

#include "engine/layers.h"
#include "engine/math.h"
#include "engine/physics2d.h"

namespace bm {

// After a query whose wider circle (radius + kClearMargin) found nothing, the next queries at the
// same spot, radius and mask return nothing at once until shapes on the mask may have travelled that
// margin (or any entered the world). Answers are those of Physics2D::OverlapCircleAll every time.
class CircleQueryCache {
 public:
  static constexpr float kClearMargin = 0.3f;
  static constexpr double kClearSlack = 0.01;
  // Queries left that skip the wider test: a caller with shapes near would only pay for it.
  static constexpr int kNearPause = 25;

  // The colliders within radius of at on the mask, into out (cleared first).
  void Query(const Physics2D& physics, Vec2 at, float radius, LayerMask mask, std::vector<Collider2D*>& out);

 private:
  struct ClearRange {
    const Physics2D* physics = nullptr;  // nullptr: nothing known
    Physics2D::Motion motion;
    Vec2 at;
    float radius = 0;
    LayerMask mask = 0;
  };
  ClearRange clear_;
  int nearPause_ = 0;
};

}  // namespace bm

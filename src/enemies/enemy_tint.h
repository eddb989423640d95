// EnemyTints: colours the pictures of the enemies on the map while they are slowed (icy blue) or burning (ember orange).
#pragma once

#include "engine/component.h"
#include "engine/presentation.h"

namespace bm {

// Sits on the object that holds the battle's enemies and looks at each of its children every few
// frames: one step for thousands of walkers instead of one each.
class EnemyTints : public Component {
 public:
  Color slowed{0.62f, 0.86f, 1, 1};
  Color burning{1, 0.72f, 0.5f, 1};
  Color both{0.9f, 0.78f, 0.95f, 1};
  static constexpr int kEveryFrames = 4;  // a tint 80 ms late at most

  void Update() override;
};

}  // namespace bm

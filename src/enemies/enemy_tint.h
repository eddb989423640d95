// EnemyTint: colours an enemy's picture while it is slowed (icy blue) or burning (ember orange).
#pragma once

#include "engine/component.h"
#include "engine/presentation.h"

namespace bm {

class Enemy;

class EnemyTint : public Component {
 public:
  Color slowed{0.62f, 0.86f, 1, 1};
  Color burning{1, 0.72f, 0.5f, 1};
  Color both{0.9f, 0.78f, 0.95f, 1};
  static constexpr int kEveryFrames = 4;

  void Start() override;
  void Update() override;

 private:
  Enemy* enemy_ = nullptr;
  SpriteRenderer* sprite_ = nullptr;
};

}  // namespace bm

// EnemyTint: reads the enemy's slow and burn state each frame and tints its own picture.
#include "enemies/enemy_tint.h"

#include "enemies/enemy.h"
#include "engine/engine.h"
#include "engine/scene_object.h"

namespace bm {

void EnemyTint::Start() {
  enemy_ = object().GetComponent<Enemy>();
  sprite_ = object().GetComponent<SpriteRenderer>();
}

void EnemyTint::Update() {
  // A quarter of the frames is enough for a tint (80 ms late at most) and spares thousands of walkers.
  if (!enemy_ || !sprite_ || (engine().time.frameCount + sequence()) % kEveryFrames != 0) return;
  const bool slow = enemy_->isSlowAll || enemy_->speedMove < enemy_->speedMoveDefault - 0.01f;
  const bool burn = enemy_->efxCartrigdedBurnFire && enemy_->efxCartrigdedBurnFire->activeSelf();
  const Color c = slow && burn ? both : slow ? slowed : burn ? burning : Color{1, 1, 1, 1};
  sprite_->color = {c.r, c.g, c.b, sprite_->color.a};
}

}  // namespace bm

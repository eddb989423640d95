// EnemyTints: reads each enemy's slow and burn state and tints its own picture.
#include "enemies/enemy_tint.h"

#include "enemies/enemy.h"
#include "engine/engine.h"
#include "engine/scene_object.h"

namespace bm {

void EnemyTints::Update() {
  if (engine().time.frameCount % kEveryFrames != 0) return;
  SceneObject& pool = object();
  for (size_t i = 0; i < pool.ChildCount(); ++i) {
    SceneObject* o = pool.GetChild(i);
    if (!o->activeSelf()) continue;
    Enemy* enemy = o->GetComponent<Enemy>();  // the first component of an enemy: one cast
    if (!enemy) continue;
    if (!enemy->picture) enemy->picture = o->GetComponent<SpriteRenderer>();
    SpriteRenderer* sprite = enemy->picture;
    if (!sprite) continue;
    const bool slow = enemy->isSlowAll || enemy->speedMove < enemy->speedMoveDefault - 0.01f;
    const bool burn = enemy->efxCartrigdedBurnFire && enemy->efxCartrigdedBurnFire->activeSelf();
    const Color c = slow && burn ? both : slow ? slowed : burn ? burning : Color{1, 1, 1, 1};
    sprite->color = {c.r, c.g, c.b, sprite->color.a};
  }
}

}  // namespace bm

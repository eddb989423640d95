// EnemyTints: reads each enemy's slow and burn state and tints its own picture.
#include "enemies/enemy_tint.h"

#include <typeinfo>

#include "enemies/enemy.h"
#include "engine/engine.h"
#include "engine/scene_object.h"

namespace bm {
namespace {

// An enemy's own component comes first: a type check on it spares the search by cast of every look.
Enemy* FirstEnemy(const SceneObject& o) {
  const auto& components = o.components();
  if (!components.empty()) {
    Component& first = *components.front();
    if (typeid(first) == typeid(Enemy)) return static_cast<Enemy*>(&first);
  }
  return o.GetComponent<Enemy>();
}

}  // namespace

void EnemyTints::Update() {
  if (engine().time.frameCount % kEveryFrames != 0) return;
  SceneObject& pool = object();
  for (size_t i = 0; i < pool.ChildCount(); ++i) {
    SceneObject* o = pool.GetChild(i);
    if (!o->activeSelf()) continue;
    Enemy* enemy = FirstEnemy(*o);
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

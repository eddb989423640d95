// BombCalledFirst and Bomb: dropping the bomb item, its fall sound and the blast on every enemy shape in range.
#include "towers/bomb.h"

#include "enemies/enemy.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "sound/sound_manager.h"

namespace bm {
namespace {

void PlaySingle(const AudioClip& clip) {
  if (SoundManager::instan) SoundManager::instan->PlaySingle(clip);
}

}  // namespace

std::vector<Ref<Collider2D>> BlastEnemies(Engine& engine, Vec2 center, float radius, LayerMask mask, float damage) {
  std::vector<Ref<Collider2D>> found;
  for (Collider2D* c : engine.physics().OverlapCircleAll(center, radius, mask)) found.emplace_back(c);
  // An earlier hit may remove a later shape's object; those are skipped. One hit per shape.
  for (const Ref<Collider2D>& shape : found)
    if (Collider2D* c = shape.get())
      if (Enemy* e = c->object().GetComponentInParent<Enemy>()) e->LossHeartEnemy(damage);
  return found;
}

// ---------------------------------------------------------------- BombCalledFirst

void BombCalledFirst::Start() { camera = FindMapCamera(); }  // no land overlay, no tutorial hand

void BombCalledFirst::CallFireCreack(Vec3 /*posMouse*/) {
  if (!engine().input.PointerUp()) return;
  const float moved = Vec2::Distance(posAppear.xy(), object().position().xy());
  if (moved > kMinMoveDistance) {
    if (checkMoveObjDelegate) checkMoveObjDelegate();
    PlaySingle(clipPutBomb);
    if (objOn) {
      objOn->SetActive(true);
      objOn->SetParent(nullptr, true);  // falls where it was dropped
    }
  }
  object().SetActive(false);
}

// ---------------------------------------------------------------- Bomb

void Bomb::PlaySoundStartBomb() { PlaySingle(clipBombStart); }

void Bomb::ActionBomb() {
  if (objEfx) {
    objEfx->SetActive(true);
    objEfx->SetParent(nullptr, true);
  }
  PlaySingle(clipBombEfx);
  lisEnemy = BlastEnemies(engine(), object().position().xy(), radius, layerEnemy, damage);
  Invoke(&Bomb::SetActiveObjEfx, kEfxSeconds);
  object().SetActive(false);
}

void Bomb::SetActiveObjEfx() {
  if (objEfx) objEfx->SetActive(false);
}

}  // namespace bm

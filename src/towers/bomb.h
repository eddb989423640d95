// BombCalledFirst (dragging the bomb item onto the map) and Bomb (the falling bomb and its blast).
#pragma once

#include <vector>

#include "engine/layers.h"
#include "engine/physics2d.h"
#include "engine/presentation.h"
#include "engine/scene_object.h"
#include "towers/fire_creacker_called_first.h"

namespace bm {

// The bomb's placement object. It shares the tower drag (pointer follow, start point, camera and
// the `checkMoveObjDelegate` the buy bar wires to MinusBomb) but has no land test and no preview.
class BombCalledFirst : public FireCreackerCalledFirst {
 public:
  // Designer-set fields.
  SceneObject* objOn = nullptr;  // the bomb itself, an inactive child carrying Bomb
  AudioClip clipPutBomb{"put_bomb"};

  void Start() override;
  void CallFireCreack(Vec3 posMouse) override;
};

class Bomb : public Component {
 public:
  static constexpr float kEfxSeconds = 15;  // the blast effect stays this long

  // Designer-set fields.
  float radius = 1;
  float damage = 100;
  LayerMask layerEnemy = Layers::MaskOf(layer::Enemy);
  SceneObject* objEfx = nullptr;  // the explosion effect, an inactive child
  AudioClip clipBombStart{"bomb_start"};
  AudioClip clipBombEfx{"bomb_efx"};

  // Run-time fields.
  std::vector<Ref<Collider2D>> lisEnemy;  // the shapes found by the last explosion

  // Both are called by the fall animation only: at its start and at the impact.
  void PlaySoundStartBomb();
  void ActionBomb();
  void SetActiveObjEfx();
};

// Hurts every enemy shape on mask within radius of center, once per shape; returns the shapes.
std::vector<Ref<Collider2D>> BlastEnemies(Engine& engine, Vec2 center, float radius, LayerMask mask, float damage);

}  // namespace bm

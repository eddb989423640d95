// The continuous towers: FireLaze and its kinds (laser, flame, slow, lightning) with their data.
// They take targets and turn like every tower; their weapons are switched on by the kinds.
#pragma once

#include <array>
#include <vector>

#include "towers/parent_fire_creacker.h"

namespace bm {

class FireLaze : public ParentFireCreacker {
 public:
  float heightCartrigde = 1;
  SceneObject* objCartrigde = nullptr;
  bool isLaze = false;
  SceneObject* cartridge = nullptr;

  void Update() override;
  virtual void SetOffObj(SceneObject* obj);
};

class FireCrackerLaze : public FireLaze {
 public:
  void Fire() override;
};

class FireCrackerBurnFire : public FireLaze {
 public:
  void Fire() override;
  void SetOffObj(SceneObject* obj) override;
};

class FireCrackerSlow : public FireLaze {
 public:
  float damageSlow = 0.86f;  // the current slow amount, read by enemies in the area

  void Start() override;
  void Fire() override;
  void SetOffObj(SceneObject* obj) override;
};

class FireCrackerLightning : public FireLaze {
 public:
  static constexpr int kRaySlots = 10;

  std::vector<int> numberCartrigdeLightEachLevel;
  std::vector<float> sphereCartrideLight;
  LayerMask nameLayerEnemy = 0;
  bool isStateRun1 = true, isStateRun2 = true, isStateRun3 = true, isStateRun4 = true, isStateRun5 = true;
  bool isStartFire = false;
  std::array<SceneObject*, kRaySlots> rayLight{};
  std::vector<Ref<Collider2D>> listEnemy;

  void Fire() override;
};

}  // namespace bm

// The continuous towers: FireLaze and its kinds (laser, flame, slow, lightning) with their data.
// While locked on a target they keep a weapon object switched on and deal damage in short ticks.
#pragma once

#include <array>
#include <vector>

#include "enemies/tower_touch.h"
#include "towers/parent_fire_creacker.h"

namespace bm {

class FireLaze : public ParentFireCreacker {
 public:
  static constexpr float kTickSeconds = 0.05f;  // damage tick of laser, flame and lightning

  float heightCartrigde = 1;
  SceneObject* objCartrigde = nullptr;
  bool isLaze = false;
  SceneObject* cartridge = nullptr;

  // Targeting, then the weapon switch.
  void Update() override;
  void FireLaze1();
  virtual void SetOffObj(SceneObject* obj);
  void RotationObj(SceneObject* begin, SceneObject* obj);
  void SetOnChileObj(SceneObject* obj);
  void ScaleToTarget(SceneObject* obj, SceneObject* target);
  void RotationScaleFlowTarget(SceneObject* obj, SceneObject* target);

 protected:
  // Still locked on a live target, with the tower and the target shown.
  bool IsFiringTarget() const;
  // Takes the weapon object into use, attached to the current turret and aligned with it.
  void AttachCartridge();
  void HideCartridge();
};

class FireCrackerLaze : public FireLaze {
 public:
  void Fire() override;
  void FireLazeRepeat();
  void CallLazeLoop();
  void StopLazeLoop();
};

class FireCrackerBurnFire : public FireLaze, public BurnSource {
 public:
  static constexpr float kFirstTickSeconds = 0.5f;

  int BurnLevel() const override { return levelIndex; }
  bool BurnsInHellFire() const override { return isHellFiring; }

  void Fire() override;
  void SetOffObj(SceneObject* obj) override;
  void FireBurnRepeat();
  void CallBurnFireLoop();
  void StopBurnFireLoop();
};

class FireCrackerSlow : public FireLaze, public SlowSource {
 public:
  static constexpr float kCheckSeconds = 0.5f;

  float damageSlow = 0.86f;  // the current slow amount, read by enemies in the area
  float SlowAmount() const override { return damageSlow; }

  void Start() override;
  void Fire() override;
  void SetOffObj(SceneObject* obj) override;
  void CheckEnemyTarget();
  void CallSlowLoop();
  void StopSlowLoop();
};

class FireCrackerLightning : public FireLaze {
 public:
  static constexpr int kRaySlots = 10;
  static constexpr float kChainReach = 2.4f;      // largest distance from the target to a chained enemy
  static constexpr float kChainMinHeart = 0.01f;  // a chained enemy below this ends the chain

  std::vector<int> numberCartrigdeLightEachLevel;
  std::vector<float> sphereCartrideLight;
  LayerMask nameLayerEnemy = 0;
  bool isStateRun1 = true, isStateRun2 = true, isStateRun3 = true, isStateRun4 = true, isStateRun5 = true;
  bool isStartFire = false;
  std::array<SceneObject*, kRaySlots> rayLight{};
  std::vector<Ref<Collider2D>> listEnemy;

  void Fire() override;
  void FireRepeat();
  void State1();
  void State2();
  void State3();
  void State4();
  void State5();
  void CallLightLoop();
  void StopLightLoop();

 private:
  // Fills ray slot k with the weapon object's child k, detached at its world position; false if there is none.
  bool FillRay(int k);
  // Puts the filled rays from..9 back under the weapon object, hidden.
  void ReattachRays(int from);
  bool ChainTargetUsable(SceneObject* e) const;
};

}  // namespace bm

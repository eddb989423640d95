// Enemy: one enemy unit (ground unit or boat): its walk along a road's points, health, burning,
// slowing, freezing, tunnels, death for money and escape for health.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "battle/wave_ports.h"
#include "engine/layers.h"
#include "engine/math.h"
#include "engine/presentation.h"
#include "engine/scene_object.h"

namespace bm {

using Dele_CheckTargetNull = std::function<void()>;

class Enemy : public Component, public WaveWalker {
 public:
  static constexpr float kDeadMarker = -10000009;

  // What the walk and the tints read every frame, together on one cache line.
  float speedMove = 4;
  float speedRotation = 6;
  float heart = 50;
  bool isSlowAll = false;
  float speedMoveDefault = 4;
  Vec3 posShadow;
  SceneObject* objectShadow = nullptr;
  SpriteRenderer* picture = nullptr;  // the enemy's own picture: set by its recipe, else found once by EnemyTints
  SceneObject* efxCartrigdedBurnFire = nullptr;

  Dele_CheckTargetNull dele_CheckTargetNull;
  float timeWaiteBoat = 0;
  LayerMask layerEnemy = Layers::MaskOf(layer::Enemy);
  std::string enemyIndex;
  bool isBoat = false;
  int getMoney = 2;
  float timeBurn = 3;
  SceneObject* heartObject = nullptr;
  std::vector<AudioClip> clipEnemyDie;
  std::vector<SceneObject*> efxCartrigdedStraight;
  SceneObject* efxCartrigdedRocket = nullptr;
  SceneObject* efxCartrigdedSlow = nullptr;
  SceneObject* efxWhenDie = nullptr;
  // Makes the hit, slow, burn and death effects (the efx fields) on the enemy's first need of one:
  // most of a pool's enemies never need them, and they are most of an enemy's objects. Set by the
  // recipe; empty once run (or for an enemy whose effects were set up front).
  std::function<void(Enemy&)> makeEffects;
  float scaleHeartDefaultX = 1;
  float heartMax = 50;
  std::span<const Vec3> pos_Lis;
  std::span<const float> rotateZ_lis;
  int alarmIndex = 0;
  SceneObject* effectSlow = nullptr;
  int efxStraightIndex = 0;
  float multileDamageBurnFire = 15;
  float damageBurnFire = 15;
  RoutineHandle efxBurn;
  float damageSlow = 0.86f;
  float damageSlowCurrent = 0.86f;
  bool isSpeedHellfire = false;

  void Start() override;
  void OnTriggerEnter2D(SceneObject& other) override;
  void OnTriggerStay2D(SceneObject& other) override;
  void OnTriggerExit2D(SceneObject& other) override;

  void Move(float timeDelayNewEnemy, float testDevice) override;
  void ScaleHealth(float factor) override {
    heart *= factor;
    heartMax = heart;
  }
  void SetRoad(std::span<const Vec3> points, std::span<const float> rotations, int alarm) override {
    pos_Lis = points;
    rotateZ_lis = rotations;
    alarmIndex = alarm;
  }
  void LossHeartEnemy(float lossHeart);
  // Keeps the shown health bar level above the vehicle (it is the vehicle's child, which turns).
  void KeepHeartUpright();
  void EffectWhenCatrigded(int stypeCatrigded);
  void SetSpeedMove(float speed11) { speedMove = speed11; }
  float GetSpeedMove() const;
  void ActiveFalseEfxWhenDie();
  void MakeEffects();

  // Burn damage per tick for a flame tower of level L (and hell fire).
  static float BurnDamage(float base, int level, bool hellFiring);

  Routine MoveByList(float timeDelay, float testDevice);
  Vec3 PosEfxRandom() const;
  void EffectWhenCatrigded(SceneObject* objEfxCatrigded);
  void EffectWhenCatrigded(SceneObject* objEfxCatrigded, float timeDes);
  Routine SetActiveFalseObj(SceneObject* obj, float tActive);
  void BurnFire();
  void CancleBurnFire();
  void SetOffIsSlowAll();
  void SlowOff();
  void CallSoundSingle(const AudioClip& ac);
 private:
  float heartRest_ = -1;  // the bar's height above the vehicle, read at its first showing
};

}  // namespace bm

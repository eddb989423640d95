// The burst-firing towers: FireStraight, the minigun FireCrackerNormal (with its tutorial hooks),
// the rocket launcher FireCrackerRocket and its homing rocket CartrigdeRocket.
#pragma once

#include <vector>

#include "towers/parent_fire_creacker.h"

namespace bm {

class FireStraight : public ParentFireCreacker {
 public:
  static constexpr float kWindowMargin = 0.001f;  // off the burst window when spacing its shots
  static constexpr float kGunOffFraction = 0.5f;

  std::vector<float> timeDelayTurnGunEachLevel;
  std::vector<float> timeDelayOneCartrigdeInTurn;
  std::vector<float> numberCartrigdeOfTurnEachLevel;
  float timeTurnGun = 0;
  float timeGun = 0;
  bool isTurnGun = false;
  int numberCartrigde = 0;

  void Update() override;
  void FireStraight1();
  void CallSoundFire();
  // The spacing of two shots of a burst at level L: the preferred interval, capped so N shots fit the window.
  float ShotInterval(int level) const;
};

class FireCrackerNormal : public FireStraight {
 public:
  static constexpr float kHandDistance = 0.1f;
  static constexpr float kHellfireCheckDelay = 1;
  static constexpr float kWeakestCheckDelay = 0.86f;
  static constexpr float kTutorialStrongHeart = 88;
  static constexpr int kTutorialStrongCount = 3;
  static constexpr float kTutorialWeakGap = 100;
  static constexpr int kTutorialWeakCount = 2;

  static inline int clickIndex = 0;
  bool isStopParaNoStatic = true;
  static inline bool isStopParaTutorialStatic = false;
  static inline bool isCancelInvoWeakest = false;

  void Start() override;
  void Update() override;
  void OnTap() override;
  void Fire() override;
  void UpgreadeTutorial(TypeTutorial typeTutorial) override;
  void TargetWeakest();
  void CheckTargetTutorialHellfire();

 private:
  bool AtTutorialHand() const;
};

class FireCrackerRocket : public FireStraight {
 public:
  std::vector<SceneObject*> cartrigdeObject;
  float speedMoveCartrigde = 1.2468f;
  SceneObject* cartridge = nullptr;

  void Fire() override;
};

class CartrigdeRocket : public Component {
 public:
  static constexpr float kAliveHeart = 0.001f;
  static constexpr float kHitDistance = 0.068f;
  static constexpr float kRetargetRadius = 10;
  static constexpr float kHeadingTolerance = 1;
  static constexpr float kTrailDetachSeconds = 0.3f;

  float speedMove = 0;
  float damage = 0;
  Ref<SceneObject> targetObject;
  AudioClip clip;
  LayerMask nameLayerEnemy = 0;
  Vec3 targetDiedPosition;
  float speedRotation = 10;
  bool isSmootRotaTarget = false;
  SceneObject* objChild = nullptr;

  void Start() override;
  void Update() override;
  void TargetNull();
  void MoveToTarget(SceneObject* target);
  void DestroyThis();
  void PosChild();
  SceneObject* ChoseTartgetNearest(Vec3 objectOrigin);
  void CallSoundSingle(const AudioClip& ac);
};

}  // namespace bm

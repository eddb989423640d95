// ParentFireCreacker: the tower base: per-level data, targeting, aiming, damage helpers, selection,
// the panel link, upgrades, selling and hell fire.
#pragma once

#include <string>
#include <vector>
#include <string_view>

#include "battle/tutorial_steps.h"
#include "engine/camera.h"
#include "engine/circle_query_cache.h"
#include "engine/component.h"
#include "engine/layers.h"
#include "engine/physics2d.h"
#include "engine/picking.h"
#include "engine/presentation.h"
#include "engine/scene_object.h"

namespace bm {

class Animator;
class Enemy;

// Targeting mode names.
struct TargetMode {
  static inline const std::string nearest = "TargetNearest";
  static inline const std::string weak = "TargetWeak";
  static inline const std::string strong = "TargetStrong";
};

class ParentFireCreacker : public Component {
 public:
  static constexpr int kLevelCount = 5;
  static constexpr int kTopUpgradeLevel = 3;      // levels 0 to 3 may upgrade
  static constexpr float kQueryMargin = 0.1f;     // extra margin off the range query radius
  static constexpr float kLookPointZ = -20;       // z of the smooth-turn look point
  static constexpr float kAimTolerance = 1.68f;   // degrees that end smooth turning
  static constexpr float kFacingOffset = -90;     // direction angle to turret z rotation
  static constexpr float kSpherePixelsPerUnit = 200;
  static constexpr int kFirstWaveCountdown = 10;
  static constexpr float kRefreshSeconds = 0.4f;  // panel refresh and hell-fire hold tick
  static constexpr int kSteps = 100;              // steps of an upgrade and of a charge
  static constexpr int kChargeComplete = 101;
  static constexpr float kHoldPerTick = 0.5f;

  // Towers started since the program started (never reset); towers on map 1 that count for the tutorial.
  static inline int fireCrackerIndexStatic = 0;
  static inline int numberFireCrackerCurrent = 0;

  std::string name;
  int priceSell = 0;
  int moneyUpLevel = 0;
  int hellFire = 0;
  std::string nameTargetOldRotate = TargetMode::nearest;
  int levelIndex = 0;
  int fireCrackerIndex = 0;
  AudioClip clipFire;
  AudioClip clipUpLevel, clipUpComplete, clipHellFire, clipButtonTargetNearest, clipButtonTargetStrongest,
      clipButtonTargetWeakest, clipButtonSell;
  float speedRotation = 360;
  std::vector<int> priceSellEachLevel;
  std::vector<int> moneyUpEachLevel;
  std::vector<float> damagePerLevel;
  std::vector<float> sphereGunPerLevel;
  std::vector<float> timeUpEachLevel;
  std::vector<float> timeHellfire;
  float timeHoldHellfire = 10;
  float multiDamageHellfire = 2;
  SceneObject* effectUplevel = nullptr;
  SceneObject* sphereFire = nullptr;
  SceneObject* objectPictureHellFire = nullptr;
  SceneObject* objHellfire = nullptr;
  std::vector<SceneObject*> fireCreackerObject;
  std::vector<SceneObject*> fireCreackerRotat;
  std::vector<SceneObject*> fireCreackerShadow;
  LayerMask enemyLayerMask = Layers::MaskOf(layer::Enemy);
  TextLabel* textPhanTramUpLevel = nullptr;
  std::vector<Ref<Collider2D>> ListEnemyCollider;
  Vec3 posSadow[kLevelCount];
  Camera* cameraButton = nullptr;
  Camera* cameraZommMove = nullptr;
  bool isHellFiring = false;
  float holdHellfire = 0;
  int hellFirePersend = 0;
  bool isUpleveling = false;
  float epsilon = 0.01f;
  float distanPluseSphereGunToRotate = 0.86f;
  Ref<SceneObject> targetToFire;
  bool isFire = false;
  bool isTypeRotation = false;
  Ref<SceneObject> targetRotatOld;
  bool isSmootRotation = false;
  bool isChosed = false;
  std::string texFiedItem6 = "Hell Fire";
  RoutineHandle cor_UpdateParameter;
  RaycastHit hit;
  // Height in pixels of the range circle's picture (its scale is range / (height / 200)).
  float sphereTextureHeight = 200;
  // The running hell-fire charge routine.
  RoutineHandle cor_HellFirePersend;

  // Lifecycle: the start step and the tap reaction.
  void Start() override;
  void OnTap() override;

  virtual void HellFire();
  virtual void HellFireStart();
  virtual void Fire();
  virtual void ChooseItem6() {}
  virtual void WhenClickFireItem6() {}
  virtual void FiredItem6(int perLoad);
  virtual void UpgreadeTutorial(TypeTutorial /*typeTutorial*/) {}

  // Targeting and aiming.
  void CommonFireCreacker();
  bool CheckEnemy();
  // "On" or "Off"; inline so the literal's test folds away and an unchanged gun costs a compare.
  void OnOffAnimationGun(std::string_view on) { SwitchGun(on == "On"); }
  void LossHeartTarget(float damage, SceneObject* enemy, int efx);
  void LossHeartTarget(float damage, SceneObject* enemy);
  SceneObject* ChoseTarget(const std::string& modeName);
  void ListEnemy();
  SceneObject* TargetNearest();
  SceneObject* TargetWeak();
  SceneObject* TargetStrong();
  SceneObject* CheckHeartTargetEnemy(SceneObject* enemy) const;
  bool IsTargetInSights(float dis) const;
  void Rotation(SceneObject* target);
  bool SmootRotation(SceneObject* target);
  bool RotationFix(SceneObject* target);
  void targetInSubway();
  void SphereFire();
  void OnOffSphereFire(bool on);

  // Selection and the panel.
  void ClickTutorial();
  void StopUpdateParameter();
  void StopParameterUpdateTutorial();
  Routine UpdateParameter();
  void ChooseFeature();

  // Selling and upgrading.
  void SellFireCreaker();
  void Sell();
  void UpgreadeFireCeraker();
  void UpLevel();
  Routine TimeDelayUplevel();

  // Hell fire.
  void ChoseHellFire();
  void HoldHellfire();
  void HellFireReset();
  Routine HellFirePersend();

  // Targeting mode buttons.
  void ChoseTargetNearest();
  void ChoseTargetStrongest();
  void ChoseTargetWeakest();
  void PateColorTarget(TextLabel* textColor);

  void CallSoundSingle(const AudioClip& c);

  // The turret of the current level, or nullptr.
  SceneObject* Turret() const {
    return levelIndex >= 0 && static_cast<size_t>(levelIndex) < fireCreackerRotat.size()
               ? fireCreackerRotat[static_cast<size_t>(levelIndex)]
               : nullptr;
  }
  // Per-level entries read safely (0 past the end of a short table).
  float DamageNow() const;
  float RangeNow() const;
  // The Enemy component of an object, or nullptr.
  static Enemy* EnemyOf(SceneObject* o);

 protected:
  bool OnTutorialMap() const;
  bool TutorialActive() const;
  // The panel has finished sliding in.
  bool PanelSettled() const;
  void Select();
  // The object hit by a ray from camera through the pointer, or nullptr.
  SceneObject* PickThrough(Camera* camera);

 private:
  // The range query, skipped while no enemy can have come near the range.
  CircleQueryCache rangeQuery_;

  void SwitchGun(bool on) {
    // Called every frame by idle towers: nothing to tell while the turret and the flag stay.
    if (gunTurret_ && Turret() == gunTurret_ && static_cast<int>(on) == gunOn_) return;
    TellGun(on);
  }
  void TellGun(bool on);
  // SmootRotation and RotationFix with the tower's and the target's positions already read.
  bool SmootRotationAt(SceneObject* target, Vec3 here, Vec3 there);
  bool RotationFixAt(SceneObject* target, Vec3 here, Vec3 there);

  SceneObject* gunTurret_ = nullptr;  // the turret whose animator is kept below
  Animator* gunAnimator_ = nullptr;
  int gunOn_ = -1;  // the "isGun" last given to gunAnimator_ (-1: not yet)
};

// Angle difference b - a wrapped into (-180, 180].
float DeltaAngle(float a, float b);

}  // namespace bm

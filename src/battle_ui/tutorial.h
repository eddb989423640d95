// Tutorial: the first map's lessons (placing, tapping a minigun, upgrading, hell fire, the weakest
// target, the air strike) and its tower requests; TutorialVideo: the rewarded-video hint notes.
// Towers, controls and the camera read the flags and call the hooks; on other maps the tutorial
// object removes itself at its start and every flag reads false.
#pragma once

#include <string>
#include <vector>

#include "battle/tutorial_steps.h"
#include "engine/layers.h"
#include "engine/math.h"
#include "engine/routine.h"
#include "engine/singleton.h"

namespace bm {


class Tutorial : public Singleton<Tutorial> {
 public:
  static constexpr int hellNull = 10000000;           // no threshold: no tower count fits
  static constexpr int kMinMoneyRequest = 120;        // a tower request needs this much money
  static constexpr float kRequestRadius = 4;          // enemies watched around the tutorial object
  static constexpr int kFlyHeart = 268;               // the air-strike lesson waits for an enemy stronger than this
  static constexpr float kFlyHandScale = 0.368f;      // the hand's scale during the drag demonstration

  bool isTutorial = false;                // a tutorial hand is up
  bool isTutorialHellFireTarget = false;  // the hand points at hell fire or the weakest target: no upgrades
  bool isFireCrackerNormal = false;       // the tutorial hand has been shown at least once
  bool isAddFireCracker = false;          // a tower request waits for a minigun
  bool isTutoFly = false;                 // the air-strike lesson has started
  bool isTutorialFinish = false;          // the air-strike lesson has started; later notifications are ignored
  std::string pauseTutorial = "Tutorial";

  // Scene data.
  SceneObject* obj_Hand = nullptr;  // the tutorial hand (animation flag "isMove")
  SceneObject* tra_PosUpdate = nullptr;
  SceneObject* tra_PosHellfire = nullptr;
  SceneObject* tra_TargetWeakest = nullptr;
  SceneObject* tra_Fly = nullptr;      // where the drag demonstration starts (the air-strike card)
  SceneObject* tra_FlyMove = nullptr;  // where it ends, kept over the watched road point
  std::vector<SceneObject*> lis_TraCheckEnemy;  // only index ifly is watched
  int ifly = 2;
  float radiusCheckEnemy = 1.5f;
  float speedMoveHand = 5;   // units per frame x 100
  float handScale = 0.46f;   // the hand's scale when it points
  LayerMask layerMaskEnemy = Layers::MaskOf(layer::Enemy);
  int handLayerMap = layer::Default;  // the hand's layer over towers (the map camera draws it)
  // The one-line caption beside the hand (a screen-layer label with its plate) and its texts by
  // what the hand asks for: placing (the help hand), a tower, then the panel's buttons and the card.
  SceneObject* obj_Caption = nullptr;
  std::string captionPlace, captionTapTower, captionUpgrade, captionHellFire, captionWeakest, captionAirStrike;

  void Awake() override { ClaimInstan(); }
  void Start() override;
  void Update() override;

  void ClickIndex(TypeTutorial type, Vec3 posChoseFireCracker);
  void ClickIndex(TypeTutorial type);
  void AddFireCrackerNotFix();
  void ResetFix();
  void OnHand(Vec3 pos);
  void OffHand();
  void OffHandFly();
  void CheckEnemyToAddFireCracker();
  void CheckEnemyForFly();
  // The health threshold of a tower request for the towers counted now.
  int GetHellMin() const;
  // More than two enemies near the tutorial object with health strictly above hellMin.
  bool IsTargetWithHeltMin(int hellMin) const;
  void TutorialFly();
  void MoveHandFly();
  void TutorialUpdate();
  void TutorialHellfire();
  void TutorialTargetWeakest();
  // A press at this screen point on the tip of a hand that points at a tower taps that tower, even
  // where a bar or button lies over it; true when it did.
  bool TapAtHand(Vec2 screenPoint);
  // The caption that shows now ("" when no hand shows).
  std::string CaptionNow() const;

  // Where the hand points now: the screen marker it sits on, or nullptr when it sits over the map.
  const SceneObject* HandMarker() const { return handMarker_; }

 private:
  Routine TutoUpdate();
  Routine TutoHellfire();
  Routine TutoTarget();
  void TogglePause();
  void PointAt(SceneObject* marker);
  void SetHandLayer(int layer);
  void StopFlyDemonstration();
  void PlaceCaption();
  const SceneObject* handMarker_ = nullptr;
};

// Hint notes of the battle controls about rewarded videos.
enum class TypeNote { noteSetting = 0, noteGetMoney = 1, noteGetHelth = 2 };

class TutorialVideo : public Singleton<TutorialVideo> {
 public:
  SceneObject* obj_NoteSetting = nullptr;
  SceneObject* obj_NoteGetMoney = nullptr;
  SceneObject* obj_NoteGetHelth = nullptr;
  SceneObject* obj_DotSetting = nullptr;  // a dot on the gear: the settings note's news, kept after it fades
  static constexpr float kNoteSettingSeconds = 5;  // real seconds the settings note shows

  void Awake() override { ClaimInstan(); }
  void DisplayNote(TypeNote type);
  void OffAllNote();

 private:
  Routine FadeNoteSetting();
  RoutineHandle fade_;
};

}  // namespace bm

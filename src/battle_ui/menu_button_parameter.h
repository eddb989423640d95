// MenuButtonParameter: the tower panel: what the selected tower shows, its colours and its slides.
#pragma once

#include <string>
#include <vector>

#include "engine/audio.h"
#include "engine/camera.h"
#include "engine/presentation.h"
#include "engine/routine.h"
#include "engine/scene_object.h"
#include "engine/singleton.h"

namespace bm {

// The tower names the panel knows for its firing-delay lists.
struct NameFireCracker {
  std::string nameFireNormal = "MINIGUN";
  std::string nameFireRocket = "ROCKET";
  std::string nameFireSlow = "SLOW";
};

class MenuButtonParameter : public Singleton<MenuButtonParameter> {
 public:
  static constexpr float kOtherTowerDelay = 0.05f;  // firing delay shown for towers without a list
  static constexpr float kHellfireDuration = 10;    // hell-fire time of the bar's full width
  static inline const Vec3 kPopScale{1.68f, 1.68f, 0};
  static constexpr float kPopSpeed = 0.12f;

  // Designer-set fields.
  SceneObject* posMenuButtonAppear = nullptr;  // where the panel rests when shown
  SceneObject* posMenuButtonEnable = nullptr;  // where the panel rests when hidden
  float speedMoveMenuButton = 20;              // divided by 100 per frame
  SceneObject* menuButton = nullptr;           // the panel that slides
  TextLabel* textDamage = nullptr;
  TextLabel* textDamageUp = nullptr;
  TextLabel* textDamageNumber = nullptr;
  TextLabel* textSpeedFireNumber = nullptr;
  TextLabel* textDamageUpNumber = nullptr;
  TextLabel* textSpeedFireNumberUp = nullptr;
  TextLabel* textMultilDamageHellfire = nullptr;
  TextLabel* textName = nullptr;
  TextLabel* textPriseSell = nullptr;
  TextLabel* textUpgrade = nullptr;
  TextLabel* textHellFire = nullptr;
  TextLabel* textTargetNearest = nullptr;
  TextLabel* textTargetStrongest = nullptr;
  TextLabel* textTargetWeak = nullptr;
  Color colorText{1, 1, 1, 1};
  Color colorTextChose{1, 0.85f, 0.2f, 1};
  Color color_TextMuiltilDamage{1, 0.35f, 0.15f, 1};
  Color color_TextDamageNormal{0.85f, 0.95f, 1, 1};
  NameFireCracker nameFireCracker;
  SceneObject* obj_Level = nullptr;  // level badge with a SpriteRenderer
  std::vector<float> timeDelayTurnGunEachLevelNormal{0.3f, 0.26f, 0.22f, 0.18f, 0.14f};
  std::vector<float> timeDelayTurnGunEachLevelRocket{1.6f, 1.4f, 1.2f, 1.0f, 0.8f};
  std::vector<std::string> lis_SpriteLevel;
  SceneObject* obj_ScaleHellfire = nullptr;
  Camera* cameraButton = nullptr;    // the panel's camera (towers cast their panel taps through it)
  Camera* cameraZoomMove = nullptr;  // the map camera

  // Run-time fields.
  float scaleObjScaleHellfire = 1;
  bool isCheckClickHellfire = false;
  RoutineHandle moveMenu;

  void Awake() override { ClaimInstan(); }
  void Start() override;

  void ParameterFireCracker(const std::string& nFireCracker, const std::string& nTarget, int pSell, int mUpgrate,
                            bool isUpgrate, int pHellFire, bool isHellFire, int level, float damage, float damageUp,
                            float multilDamageHellfire, float hellfirePecent, const std::string& textHellfire);
  // 1 shows the panel, any other value hides it; after the battle has ended it always hides.
  void OnOffMenuButton(int on);
  void OnMenuButton();
  void OffMenuButton();
  void PateColorTextNormal(TextLabel* text) {
    if (text) text->color = colorText;
  }
  void PateColorTextCanChose(TextLabel* text) {
    if (text) text->color = colorTextChose;
  }
  void ResetColorTextTarget();
  // A refused purchase answers: the refusal sound and "Not enough money" beside the upgrade line for a
  // moment (real time: the panel also works while the game is paused).
  void RefuseNotEnoughMoney();
  Color colorTextRefused{1, 0.4f, 0.4f, 1};  // the buy cards' colour for a price the money does not cover
  SceneObject* obj_Refused = nullptr;        // the "Not enough money" pop, made at the start when not set
  AudioClip clipRefuse{"refuse"};

  Routine MenuButtonMoveToPos(Ref<SceneObject> posTarget);
  Routine MenuButtonMoveEnable(Ref<SceneObject> posTarget);

 private:
  // The firing delay shown for a tower name at a level index (0.05 for towers without a list).
  float DelayOf(const std::string& nFireCracker, int level) const;
  Routine HideRefused();
  RoutineHandle hideRefused_;
};

// Numbers as the panel writes them: the shortest decimal form (2, 0.05, 1.72).
std::string PanelNumber(float value);
// value rounded to two decimals, an exact half going to the even neighbour (0.125 -> 0.12).
float RoundHalfEven2(float value);

}  // namespace bm

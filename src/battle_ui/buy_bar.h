// ButtonBuyBar: the battle's buy bar: which buy buttons a map opens, the presses, and the bomb and air-strike charges.
// It lives on the ButtonGame object; ButtonGame's tap dispatcher and wave button forward to it.
#pragma once

#include <string>
#include <vector>

#include "engine/presentation.h"
#include "engine/singleton.h"

namespace bm {

class ButtonBuyBar : public Singleton<ButtonBuyBar> {
 public:
  static constexpr int kButtonCount = 8;  // six towers, the bomb (index 6), the air strike (index 7)
  static constexpr int kIndexBomb = 6;
  static constexpr int kIndexFly = 7;
  static constexpr int kMaxBombs = 5;
  static constexpr float kTime100FlyTutorial = 30;  // the air strike's charge time on map 1
  static inline const std::string kButtonPrefix = "Button_BuyFireCreacker";

  // Designer-set fields.
  AudioClip clipButtonBuyFireCracker{"button_buy_fire_cracker"};
  int mapUnlockFireCracker7 = 6;     // first map on which the bomb charges and its lock cover opens
  float time100FireCreacker7 = 60;   // seconds for the bomb charge from 0 to 100 %
  float time100FireCreacker8 = 90;   // seconds for the air-strike charge from 0 to 100 % (30 on map 1)
  std::vector<int> fireCreackerPrise;                   // price per tower index 0 to 5
  std::vector<SceneObject*> objectOpenBuyFireCreaker;   // the lockable buy buttons, by index
  // Template per index: tower templates (wrapped into a placement object) or item placement templates.
  std::vector<std::string> fireCreackerObjectStart{"FireCrackerNormal", "FireCrackerSlow", "FireCrackerLaze",
                                                   "FireCrackerRocket", "FireCrackerBurnFire", "FireCrackerLightning",
                                                   "Bomb", "AirStrike"};
  std::vector<SceneObject*> positionBuyFireCreacker;    // where each index's placement object appears
  SceneObject* objectFireCreackerParent = nullptr;      // parent of every placement object and placed tower
  SpriteRenderer* textureButtonBomb = nullptr;
  SpriteRenderer* textureButtonFly = nullptr;
  TextLabel* percentageFireCreacker7 = nullptr;  // bomb charge "<n>%"
  TextLabel* percentageFireCreacker8 = nullptr;  // air-strike charge "<n>%"
  TextLabel* textNumberFC7 = nullptr;            // bomb stock
  // Range preview diameter per tower index (world units), and the placement queries' radius.
  std::vector<float> sphereSizeFireCreacker{3.0f, 2.6f, 3.2f, 3.6f, 2.4f, 3.0f};
  float radiusPutFireCreacker = 0.35f;
  AudioClip clipPutFireCreacker{"put_fire_cracker"};
  Vec2 lockedButtonBoxSize{0.68f, 0.86f};  // tap box given to a buy button when it opens

  // Run-time fields.
  bool isBomb = false;
  int percentFC7 = 0;
  int numberFC7 = 0;
  int percentageFireFight = 0;
  bool isFlight = false;

  void Awake() override;
  void Start() override;

  // Tap dispatcher entries for "Button_BuyFireCreacker1" .. "Button_BuyFireCreacker8".
  void BuyFireCreacker1();
  void BuyFireCreacker2();
  void BuyFireCreacker3();
  void BuyFireCreacker4();
  void BuyFireCreacker5();
  void BuyFireCreacker6();
  void BuyFireCreacker7();
  void BuyFireCreacker8();
  // Runs the buy operation for a hit object's name; false when the name is no buy button.
  bool PressBuyButton(const std::string& hitName);

  // Affordability test and creation for tower index i.
  bool CheckMoney(int fireCreackerIdex);
  // Creates a placement object from template obj at posAppear; nullptr when there is no such template.
  SceneObject* CreatObj(const std::string& obj, Vec3 posAppear);
  // Opens the buy buttons of map mIndex.
  void SetMapOpenFireCreacker(int mIndex);

  // Starting the charges: CallFly from the first tower, CallFireCreackerFly from the first wave press.
  void CallFly();
  void CallFireCreackerFly();
  void CallBomb();
  // Charge ticks, repeating delayed calls on the game clock.
  void CountTimeBomb();
  void CountTimeFly();
  // Item callbacks, run when an item is actually dropped.
  void MinusBomb();
  void ResetPersendFly();

 private:
  int clickWaveCount_ = 0;  // used only when no ButtonGame holds the wave press count
  int& ClickWaveCount();
  void BuyTower(int index);
  SceneObject* CreatAt(int index);
  Color ColorNotReady() const;
  Color ColorDefault() const;  // ButtonGame's colorObjDefault
};

}  // namespace bm

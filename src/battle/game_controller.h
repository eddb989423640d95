// GameController: the state of one battle (map, money, health, waves shown, win and loss,
// stars and unlocking, the end-and-pause panel, the help hand).
#pragma once

#include <string>
#include <vector>

#include "engine/layers.h"
#include "engine/presentation.h"
#include "engine/singleton.h"

namespace bm {

class EnemyMoveController;

// One buy button whose colour shows whether the player can afford it.
struct ButtonFireSprite {
  SceneObject* buttonBuyFire = nullptr;
  SceneObject* moneyBuyFireText = nullptr;
  int moneyBuy = 0;
};

class GameController : public Singleton<GameController> {
 public:
  // Battle-wide values.
  static inline bool isEndGame = false;
  static inline int numberFireCreacker = 0;

  // Designer-set fields.
  std::vector<std::string> objectMap;  // map templates; map N uses entry N-1
  std::vector<int> setMoney;           // starting money by map number (index 0 unused)
  int money = 10;
  int helth = 30;
  float timeEndGame = 2;
  int numberRoadRandom = 0;
  float widthRoad = 0;
  bool isTutoItem6 = false;
  AudioClip clipNewWave, clipWin, clipStarWin, clipFalse;
  std::vector<ButtonFireSprite> buttonFireSprite;
  Color colorButtonFireNotMoney{1, 0.4f, 0.4f, 1};
  SceneObject* youLose = nullptr;
  TextLabel* textGetMoney = nullptr;
  TextLabel* textGetHealt = nullptr;
  SceneObject* objectAlarm = nullptr;
  SceneObject* alarmNewWaveEnemy = nullptr;
  SceneObject* objHand = nullptr;
  SceneObject* obj_BackgroundTextNumberEnemy = nullptr;
  TextLabel* labelMoney = nullptr;
  TextLabel* labelHealth = nullptr;
  TextLabel* labelWave = nullptr;
  TextLabel* labelCountTimeNextWave = nullptr;
  TextLabel* tex_NumberEnemyInWave = nullptr;
  TextLabel* labelMap = nullptr;
  std::string spriteWin = "panel_win", spritePause = "panel_pause", spriteYouLose = "panel_lose";
  // The end-and-pause panel's title, and the empty star slots a win shows under its stars.
  TextLabel* textPanelTitle = nullptr;
  SceneObject* obj_StarSlots = nullptr;
  std::string titleWin = "Victory", titleLose = "Defeat", titlePause = "Settings";
  LayerMask layerFireCracker = Layers::MaskOf(layer::FireCreacker);
  std::vector<Vec3> lis_PosTutorialPut;
  std::vector<std::string> idAchievement;
  std::string leaderboardId = "brakmoor_highest_map";

  // Run-time fields.
  int mapIndex = 1;
  EnemyMoveController* enemyMoveControllerScript = nullptr;
  int helthDefault = 30;
  int wave = 1;
  int numberMaveInMap = 0;
  int numberEnemyMaxInWave = 0;
  bool isButtonYoulose = false;
  bool isOffHand = true;
  bool isWinDone = false;   // YouWin already ran this battle
  bool isLoseDone = false;  // YouLose already ran this battle

  // The map number to play for a stored "Map" value and a number of maps.
  static int ChooseMapIndex(int stored, int mapCount);
  // Stars 1 to 3 for health h against starting health d.
  static int StarCount(int h, int d);

  void Awake() override;  // battle start: runs before any other battle component starts
  void OnDestroy() override;

  void AddMoney(int m);
  int GetMoney() const { return money; }
  void AddHelth(int h);
  void SetWave(int w);
  void SetNumberWaveMax(int a) { numberMaveInMap = a; }
  void DisplayText();
  void DisplayNumberEnemyInWave(int number, bool isSea);
  void DisplayTimeNextWave(const std::string& t);
  void DisplayMoneyEnoughBuyFire(int m);
  void Alarm();
  void OffAlarm();
  void OnOffAlarm(const std::string& type);
  void CallNextWave();
  void YouWin();
  void DelayYouWin();
  void YouLose();
  void PauseGameToSetting();
  void OnOffYouLose(bool isOn);
  void OnHandTest();
  void OffHand();
  void OffHandTest();
  int PosPutFirecrackerIndex();
  void CallSoundSingle(const AudioClip& clip);
  void UnlockAchievement(int idIndex);
  void DelayUnlockAchievent();

  Routine ButtonWinPauseFail(std::string type);
  Routine DisplayStarWin(SceneObject* objectObject);
  void FixButtonEndGame(const std::vector<std::string>& nameButton, SceneObject* parentButtonEndGame, bool isText);
  void ShowFullBanner();

  // The live wave scheduler: the one found in the map, else the scheduler's instance (may be null).
  EnemyMoveController* Waves() const;

 private:
  Ref<EnemyMoveController> waves_;
};

}  // namespace bm

// EnemyMoveController: the wave scheduler: the enemy pool, the countdowns, the release of
// each wave onto the roads, and the win detection.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "battle/wave_data.h"
#include "engine/presentation.h"
#include "engine/singleton.h"
#include "util/enemy_speed_sink.h"

namespace bm {

class EnemyMoveController : public Singleton<EnemyMoveController>, public EnemySpeedSink {
 public:
  static constexpr int kMaxKinds = 20;
  static constexpr int kMaxPerKind = 500;
  static inline float timeCallOneEnmeyDefault = 1.2f;

  // Designer-set fields.
  CrateDataMap dataMap;
  float enemyHealth = 1;  // the map's toughness: every released enemy's health is multiplied by it
  std::vector<std::string> gameObjectMove;  // enemy templates; entry k-1 is kind k
  SceneObject* enemyObjects = nullptr;      // parent of every released enemy
  bool isTurnAutomatic = true;
  SceneObject* landPutFireCracker = nullptr;
  SceneObject* pointMoveTutorial = nullptr;
  int timeNextWave = 8;
  // Which road groups are rivers and which enemy kinds (index kind - 1) are boats: on a map with both
  // kinds of road, boats take only water roads and ground units only land roads.
  std::vector<bool> waterGroups;
  std::vector<bool> boatKinds;

  // Run-time fields.
  AudioClip clipNewWave;
  int numberTurnInMap = 0;
  int turnIndex = 1;
  int enemyTotal = 0;
  std::vector<std::vector<SceneObject*>> objEnemy;  // row = kind - 1, column = copy number
  std::vector<int> countEnemy = std::vector<int>(100, 0);
  std::deque<CallEnemy> queueCallEnemy;
  int numberEnemyInWave = 0;
  float timeOneEnemyDelay = 0.2f;
  float timeEnemyWave = 0;
  int roadLand = 0;
  float speedTestMobie = 1.268f;
  bool isTestTimeScale = false;
  int countTimeStartWave = 11;
  RoutineHandle countTime;
  bool isCheck = true;
  bool isNewTurn = false;
  RoutineHandle releaseRoutine;      // the running release routine of the current wave
  bool isStartWaveCalled = false;    // the first-wave countdown has been started this battle
  std::vector<std::vector<Ref<SceneObject>>> objEnemyAlive;  // objEnemy as weak references

  ~EnemyMoveController() override;
  void Awake() override;
  void Start() override;
  void Update() override;

  void CallWave(int t);  // first press / first tower: the first-wave countdown
  void CallWave();       // the next wave now, if allowed
  void SetSpeedEnemy(float sTest) override;
  void AddNumberAndDisplayEnemy(int a);
  void DisplayNumberEnemyInWave();

  void CreateEnemyPool();
  void DisTextWave();
  void CountTimeStartWave();
  void CallNewTurnEnemy();
  void UpdateParameterNumberEnemyInTurn(int tIndex);
  void CanNewTurn();
  Routine CallEnemyEachTurn();
  Routine CountTime();
  Routine MoveEnemy(SceneObject* enemy, int road, float timeDelay);

  // Enemies still on the map: the children of enemyObjects.
  int EnemiesOnMap() const;
  // The next unreleased pool copy of a kind index, or nullptr when that kind has none left.
  SceneObject* TakeFromPool(int kindIndex);

  // The road group an enemy of a kind index takes when its wave picked group g: g itself when it suits
  // the kind (water for a boat, land for a ground unit) or the map has only one kind of road, else a
  // random group of the kind's own sort.
  int GroupForKind(int kindIndex, int g) const;

  // Pool size of each kind for the wave data: the first entry of each wave per kind.
  static std::vector<int> PoolCounts(const CrateDataMap& data, int kinds);
};

}  // namespace bm

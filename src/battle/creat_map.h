// CreatMap: the designers' wave generator: a simulated player buys and upgrades towers at random
// and every wave draws enemies whose health matches the towers' fire power.
#pragma once

#include <string>
#include <vector>

#include "battle/wave_data.h"

namespace bm {

// One tower kind at one level.
struct FireCreackerParameter {
  std::string name;
  int level = 1;        // 1 to 5
  int fireHearted = 0;  // fire power counted against enemy health
  int moneyBuy = 0;     // price of this level
  bool isUpgraded = false;  // in the playing list: this tower has gone on to its next level's row
};

// One enemy kind.
struct Enemy1 {
  int index = 1;         // the enemy kind, 1-based
  int heart = 0;
  int moneyDied = 0;
  float timeAppear = 1;  // spacing of this kind in the wave data
};

class CreatMap {
 public:
  static constexpr int kTableKinds = 17;

  std::vector<FireCreackerParameter> fireCreacker;  // the tower table
  std::vector<Enemy1> enemy;                        // the enemy table, row = index - 1
  int mapIndex = 1;
  int waveMax = 20;
  int moneyStart = 120;
  int difficleIndex = 1;
  int numberSortEnemy = kTableKinds;
  std::string textWaves;  // the generated text is appended to it
  std::string path;       // the map file the waves are made for: "maps/mapNN.json"
  CrateDataMap dataMap;   // receives the waves (after any already there)

  // The tables as the game's designers filled them: 25 tower rows, 17 enemy kinds.
  static std::vector<FireCreackerParameter> TowerTable();
  static std::vector<Enemy1> EnemyTable();

  // Fills empty tables, sets path and runs the generation. Refuses (false, with error) inputs
  // out of bounds and a wave list the battle's enemy pool could not hold; dataMap is then unchanged.
  bool Start(std::string& error);

  void Map(int moneyStart, int waveMax, const std::vector<FireCreackerParameter>& fCracker,
           const std::vector<Enemy1>& enemy);
  // The buy-or-upgrade choice of wave 2 on: "FireCrackerUp" once the playing list has more than 11 rows.
  static std::string ChoseType(size_t playingRows);
  std::vector<FireCreackerParameter> LiChoseFires(const std::string& type, int money,
                                                  std::vector<FireCreackerParameter> fCrackerPlaying,
                                                  const std::vector<FireCreackerParameter>& fCracker);
  std::vector<FireCreackerParameter> LiRandomFireCreacker(int money, const std::vector<FireCreackerParameter>& fCracker);
  static std::vector<FireCreackerParameter> LiFireCrackerLevel(int level, const std::vector<FireCreackerParameter>& fCracker);
  static const FireCreackerParameter* FireCrackerLevel(const std::string& nameFireCracker, int level,
                                                       const std::vector<FireCreackerParameter>& fCracker);
  static bool checkMoney(int money, const std::vector<FireCreackerParameter>& fCracker);
  // Fire power of a playing list: towers that went on to a higher level count only at that level.
  static int HeartFire(const std::vector<FireCreackerParameter>& fCracker);
  static int MoneyTotalFireCracker(const std::vector<FireCreackerParameter>& fCracker);
  static int MoneyTotalEnemy(const std::vector<Enemy1>& enemy);
  std::vector<Enemy1> LiRandomEnemy(int heartFire, const std::vector<Enemy1>& enemyList, int waveCurrent);
  void WriteFileText(int wIndex, const std::vector<Enemy1>& lisEnemy);
  // Reads text into dataMap; false (with error) when the text does not read or the waves would
  // overflow the enemy pool.
  bool SaveFileText(const std::string& path, const std::string& text, std::string& error);

  // "" when the inputs are usable, else what is wrong with them.
  std::string CheckInputs() const;
  // "" when the battle's enemy pool (20 kinds of 500) can hold every wave, else the first kind that overflows.
  static std::string PoolError(const CrateDataMap& waves);

  std::vector<FireCreackerParameter> playing;  // the simulated tower set after the last wave
};

}  // namespace bm

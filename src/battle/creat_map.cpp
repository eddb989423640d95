// The wave generator's simulation: purchases, upgrades, enemy draws and the wave text.
#include "battle/creat_map.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include "battle/enemy_move_controller.h"
#include "battle/wave_text.h"
#include "engine/log.h"
#include "engine/random.h"

namespace bm {
namespace {

// Plays a simulated economy through the waves of one map and draws enemies to match it. Start
// fills empty tables, checks the inputs and runs Map, which for each wave buys or upgrades towers,
// turns their summed fire power into a health budget and fills that budget with enemies. Each wave
// is appended to textWaves as text; SaveFileText then reads the text back and adds the waves to
// dataMap once the pool check passes. Towers and enemies are picked through Random, so changing
// the number or order of draws changes what a given seed yields.
constexpr int kAttempts = 100;
constexpr int kLowestMoney = 20;
// Start value of the price search in checkMoney, so a list without rows reads as costing 1000000.
constexpr int kNoRowPrice = 1000000;
constexpr int kBudgetFloor = 50;     // a wave stops drawing when less health than this is left to fill
constexpr int kWaveOneSoftFire = 860;  // wave 1 under this fire power draws only the two lightest kinds

// Rows still standing as towers: the candidates for an upgrade.
std::vector<size_t> StandingRows(const std::vector<FireCreackerParameter>& rows) {
  // Indices rather than copies, because LiChoseFires marks the chosen row in place and an index
  // stays valid when push_back moves the list.
  std::vector<size_t> out;
  for (size_t i = 0; i < rows.size(); ++i)
    if (!rows[i].isUpgraded) out.push_back(i);
  return out;
}

// Picks the same rows as StandingRows, but as copies in the form checkMoney takes.
std::vector<FireCreackerParameter> Standing(const std::vector<FireCreackerParameter>& rows) {
  std::vector<FireCreackerParameter> out;
  for (const FireCreackerParameter& r : rows)
    if (!r.isUpgraded) out.push_back(r);
  return out;
}

}  // namespace

// A price pays for one level on top of the levels before it, and the playing list keeps a row for
// each: a level-3 FireNormal has cost 20 + 20 + 40 = 80.
std::vector<FireCreackerParameter> CreatMap::TowerTable() {
  struct Kind {
    const char* name;
    int fire[5];
    int price[5];
  };
  static constexpr Kind kKinds[] = {
      {"FireNormal", {200, 477, 860, 1660, 3200}, {20, 20, 40, 80, 160}},
      {"FireLaze", {540, 1077, 2027, 4072, 8081}, {50, 50, 100, 200, 400}},
      {"FireRocket", {833, 1600, 3200, 6403, 12670}, {80, 80, 160, 320, 640}},
      {"FireBurn", {1009, 2462, 4833, 9035, 18003}, {120, 120, 240, 480, 960}},
      {"FireLight", {1212, 3000, 6555, 12319, 24108}, {200, 200, 400, 800, 1600}},
  };
  std::vector<FireCreackerParameter> rows;
  for (const Kind& k : kKinds)
    for (int l = 0; l < 5; ++l) rows.push_back({k.name, l + 1, k.fire[l], k.price[l]});
  return rows;
}

std::vector<Enemy1> CreatMap::EnemyTable() {
  static constexpr int kHeart[kTableKinds] = {50,    250,   500,   1000,   2000,   400,    4000,   7000,   13000,
                                              23000, 35000, 68000, 105000, 200000, 400000, 680000, 1000000};
  static constexpr int kMoney[kTableKinds] = {2, 4, 8, 16, 30, 8, 40, 60, 90, 130, 180, 240, 300, 350, 410, 500, 500};
  static constexpr float kTime[kTableKinds] = {1, 1.4f, 1.7f, 2.4f, 2, 1.4f, 3.7f, 2.8f, 2.2f,
                                               2.6f, 3.5f, 3.9f, 4.2f, 3.9f, 3.9f, 3, 3};
  std::vector<Enemy1> rows;
  // Row i must hold kind i + 1, since WriteFileText finds a kind's spacing by its position. Health
  // does not rise steadily with the kind: kind 5 has 2000, kind 6 only 400.
  for (int i = 0; i < kTableKinds; ++i) rows.push_back({i + 1, kHeart[i], kMoney[i], kTime[i]});
  return rows;
}

// Returns the first problem found. The tables must be filled before the call: an empty enemy table
// gives kinds = 0, and then no numberSortEnemy is accepted.
std::string CreatMap::CheckInputs() const {
  const int kinds = static_cast<int>(enemy.size());
  if (mapIndex < 1 || mapIndex > 99) return "mapIndex must be from 1 to 99, got " + std::to_string(mapIndex);
  if (waveMax < 1 || waveMax > 200) return "waveMax must be from 1 to 200, got " + std::to_string(waveMax);
  if (moneyStart < 0) return "moneyStart must not be negative, got " + std::to_string(moneyStart);
  if (difficleIndex < 0 || difficleIndex > 100)
    return "difficleIndex must be from 0 to 100, got " + std::to_string(difficleIndex);
  if (numberSortEnemy < 1 || numberSortEnemy > kinds)
    return "numberSortEnemy must be from 1 to " + std::to_string(kinds) + " (the enemy table's kinds), got " +
           std::to_string(numberSortEnemy);
  for (const FireCreackerParameter& r : fireCreacker)
    if (r.moneyBuy <= 0 || r.fireHearted < 0) return "tower row " + r.name + " level " + std::to_string(r.level) +
                                                     " needs a price above 0 and a fire power of 0 or more";
  // Health above 0 makes each enemy drawn shrink the budget in LiRandomEnemy. The negated
  // comparison also refuses a spacing that is NaN.
  for (const Enemy1& e : enemy)
    if (e.heart <= 0 || e.moneyDied < 0 || !(e.timeAppear > 0))
      return "enemy kind " + std::to_string(e.index) + " needs health above 0, money of 0 or more and a spacing above 0";
  return "";
}

std::string CreatMap::PoolError(const CrateDataMap& waves) {
  // Kinds are checked before counting because PoolCounts skips a kind outside its range, which
  // would then pass unnoticed.
  for (const LisParaInWave& w : waves.parameterMap)
    for (const ParameterSortEnemy& e : w.lisEnemySortInWave)
      if (e.enemySort < 1 || e.enemySort > EnemyMoveController::kMaxKinds)
        return "enemy kind " + std::to_string(e.enemySort) + " is beyond the pool's " +
               std::to_string(EnemyMoveController::kMaxKinds) + " kinds";
  // The counts cover the whole map, not one wave: 26 enemies of a kind in each of 20 waves need
  // 520 copies.
  const std::vector<int> counts = EnemyMoveController::PoolCounts(waves, EnemyMoveController::kMaxKinds);
  for (size_t k = 0; k < counts.size(); ++k)
    if (counts[k] > EnemyMoveController::kMaxPerKind)
      return "kind " + std::to_string(k + 1) + ": " + std::to_string(counts[k]) +
             " enemies over the map, the pool holds at most " + std::to_string(EnemyMoveController::kMaxPerKind) +
             " (fewer waves or a lower difficleIndex)";
  return "";
}

bool CreatMap::Start(std::string& error) {
  // Filled before CheckInputs, which measures numberSortEnemy against the enemy table. Tables the
  // caller has set are kept.
  if (fireCreacker.empty()) fireCreacker = TowerTable();
  if (enemy.empty()) enemy = EnemyTable();
  char name[32];
  std::snprintf(name, sizeof name, "maps/map%02d.json", mapIndex);
  path = name;
  error = CheckInputs();
  if (!error.empty()) return false;
  Map(moneyStart, waveMax, fireCreacker, enemy);
  return SaveFileText(path, textWaves, error);
}

void CreatMap::Map(int money0, int waves, const std::vector<FireCreackerParameter>& fCracker,
                   const std::vector<Enemy1>& enemyTable) {
  playing = LiChoseFires("New", money0, {}, fCracker);
  WriteFileText(1, LiRandomEnemy(HeartFire(playing), enemyTable, 1));
  long long earned = 0;
  for (int w = 2; w <= waves; ++w) {
    // Worked out afresh from the totals: starting money plus rewards, less the price of every row
    // held, upgraded rows included. With nothing earned yet, 110 spent out of 120 leaves 10.
    const long long money = money0 + earned - MoneyTotalFireCracker(playing);
    const std::string type = ChoseType(playing.size());
    playing = LiChoseFires(type, static_cast<int>(std::clamp<long long>(money, INT_MIN, INT_MAX)), playing, fCracker);
    const std::vector<Enemy1> enemies = LiRandomEnemy(HeartFire(playing), enemyTable, w);
    WriteFileText(w, enemies);
    // Added after this wave's purchases, so the rewards can first be spent in the next wave.
    earned += MoneyTotalEnemy(enemies);
  }
}

// The row count includes towers already upgraded, so upgrades also bring the list nearer to the
// limit. Up to 11 rows, Range(0, 3) gives 0, 1 or 2, which makes one choice in three "New"; above
// that no random number is drawn.
std::string CreatMap::ChoseType(size_t playingRows) {
  if (playingRows > 11) return "FireCrackerUp";
  return Random::Range(0, 3) == 0 ? "New" : "FireCrackerUp";
}

std::vector<FireCreackerParameter> CreatMap::LiChoseFires(const std::string& type, int money,
                                                          std::vector<FireCreackerParameter> fCrackerPlaying,
                                                          const std::vector<FireCreackerParameter>& fCracker) {
  if (type == "New") {
    std::vector<FireCreackerParameter> bought = LiRandomFireCreacker(money, LiFireCrackerLevel(1, fCracker));
    fCrackerPlaying.insert(fCrackerPlaying.end(), bought.begin(), bought.end());
    return fCrackerPlaying;
  }
  // A quick way out that compares the money with the standing rows' own prices; the price of the
  // next level is tested at each pick below.
  if (!checkMoney(money, Standing(fCrackerPlaying))) return fCrackerPlaying;
  // The bound is needed because a pick at the top level, or one whose next level is too dear,
  // changes nothing and could be repeated without end.
  for (int i = 0; i < kAttempts; ++i) {
    // A tower that went on to its next level is used up: only standing rows are upgraded.
    const std::vector<size_t> standing = StandingRows(fCrackerPlaying);
    if (standing.empty()) break;
    const size_t pick = standing[static_cast<size_t>(Random::Range(0, static_cast<int>(standing.size())))];
    const FireCreackerParameter& row = fCrackerPlaying[pick];
    if (const FireCreackerParameter* next = FireCrackerLevel(row.name, row.level + 1, fCracker);
        next && money >= next->moneyBuy) {
      FireCreackerParameter up = *next;
      up.isUpgraded = false;
      // The old row stays in the list, marked, so its price and fire power still count in the
      // totals. The push_back after it may move the list, so row must not be used from there on.
      fCrackerPlaying[pick].isUpgraded = true;
      fCrackerPlaying.push_back(up);
      money -= up.moneyBuy;
    }
    if (!checkMoney(money, Standing(fCrackerPlaying))) break;
  }
  return fCrackerPlaying;
}

// Buys random rows until the money runs low or the attempts are used up. From 120, buying at 50,
// 20, 20 and 20 leaves 10, which checkMoney refuses.
std::vector<FireCreackerParameter> CreatMap::LiRandomFireCreacker(int money,
                                                                  const std::vector<FireCreackerParameter>& fCracker) {
  std::vector<FireCreackerParameter> out;
  for (int i = 0; checkMoney(money, fCracker) && i < kAttempts; ++i) {
    const FireCreackerParameter& row = fCracker[static_cast<size_t>(Random::Range(0, static_cast<int>(fCracker.size())))];
    // The price must be below the money, not equal to it, so a purchase leaves at least 1.
    if (row.moneyBuy < money) {
      out.push_back(row);
      money -= row.moneyBuy;
    }
  }
  return out;
}

std::vector<FireCreackerParameter> CreatMap::LiFireCrackerLevel(int level, const std::vector<FireCreackerParameter>& fCracker) {
  std::vector<FireCreackerParameter> out;
  for (const FireCreackerParameter& r : fCracker)
    if (r.level == level) out.push_back(r);
  return out;
}

// The pointer leads into the caller's table and holds only while that table is unchanged. Null
// means an unknown name or a level past the last one.
const FireCreackerParameter* CreatMap::FireCrackerLevel(const std::string& nameFireCracker, int level,
                                                        const std::vector<FireCreackerParameter>& fCracker) {
  for (const FireCreackerParameter& r : fCracker)
    if (r.name == nameFireCracker && r.level == level) return &r;
  return nullptr;
}

// Two limits apply: the fixed minimum, whatever the rows cost, and the cheapest row in the list.
bool CreatMap::checkMoney(int money, const std::vector<FireCreackerParameter>& fCracker) {
  if (money < kLowestMoney) return false;
  int lowest = kNoRowPrice;
  for (const FireCreackerParameter& r : fCracker) lowest = std::min(lowest, r.moneyBuy);
  return money >= lowest;
}

// Every row counts, the rows a tower has gone past included: an upgraded tower's fire power is the
// sum of its levels' rows (a level-3 minigun counts 200 + 477 + 860).
int CreatMap::HeartFire(const std::vector<FireCreackerParameter>& fCracker) {
  // Summed in 64 bits and capped, so a large total cannot wrap into a negative health budget.
  long long sum = 0;
  for (const FireCreackerParameter& r : fCracker) sum += r.fireHearted;
  return static_cast<int>(std::min<long long>(sum, INT_MAX));
}

int CreatMap::MoneyTotalFireCracker(const std::vector<FireCreackerParameter>& fCracker) {
  long long sum = 0;
  for (const FireCreackerParameter& r : fCracker) sum += r.moneyBuy;
  return static_cast<int>(std::min<long long>(sum, INT_MAX));
}

int CreatMap::MoneyTotalEnemy(const std::vector<Enemy1>& enemyList) {
  long long sum = 0;
  for (const Enemy1& e : enemyList) sum += e.moneyDied;
  return static_cast<int>(std::min<long long>(sum, INT_MAX));
}

std::vector<Enemy1> CreatMap::LiRandomEnemy(int heartFire, const std::vector<Enemy1>& enemyList, int w) {
  std::vector<Enemy1> out;
  const int extra = w < 13 ? 0 : w <= 16 ? 3 : w <= 18 ? 6 : 10;
  // Each pass fills the full budget again, so wave 13 at difficleIndex 1 makes 4 passes and can
  // carry up to four times the towers' fire power. With difficleIndex 0 the waves before 13 stay
  // empty.
  const int passes = difficleIndex + extra;
  const int kinds = std::min(numberSortEnemy, static_cast<int>(enemyList.size()));
  for (int pass = 0; pass < passes; ++pass) {
    // The upper bound of Range is exclusive: a is 1 to 5 and b is 1 to 3. The later branches draw
    // again instead of choosing a range first, so they use up extra random numbers.
    int a = Random::Range(1, 6);
    int b = Random::Range(1, 4);
    if (w >= 6 && w <= 10) {
      a = Random::Range(1, 8);
      b = Random::Range(1, 3);
    }
    if (w >= 11 && w <= 15) {
      a = Random::Range(1, 10);
      b = Random::Range(1, 2);
    } else if (w >= 18) {
      b = Random::Range(1, 4);
    }
    int top = std::min(kinds, w + a);
    // Draws come from rows low to top - 1. Wave 7 with a = 3 and b = 2 gives rows 5 to 9, kinds 6
    // to 10. When top is cut to 17 kinds, low moves down with it: wave 20 with a = 4 and b = 2
    // gives rows 11 to 16, where w - b alone would be 18, past the end.
    int low = std::max(0, std::min(top - a - b, w - b));
    if (w == 1) {
      low = 0;
      // Only the two lightest kinds, and never a kind beyond the bound (its enemies would not be written).
      if (heartFire <= kWaveOneSoftFire) top = std::min(2, kinds);
    }
    int budget = heartFire;
    // Draws that are too heavy count as attempts, which ends the loop when nothing in the window
    // fits. A budget of 600 that draws 250, 250 and 50 stops at 50 left.
    for (int j = 0; j < kAttempts && budget > kBudgetFloor; ++j) {
      const Enemy1& e = enemyList[static_cast<size_t>(Random::Range(low, top))];
      if (e.heart <= budget) {
        out.push_back(e);
        budget -= e.heart;
      }
    }
  }
  return out;
}

void CreatMap::WriteFileText(int wIndex, const std::vector<Enemy1>& lisEnemy) {
  LisParaInWave wave;
  // Groups the draws by kind in ascending order, one entry per kind: draws of kinds 2, 1, 2 become
  // one of kind 1 and two of kind 2. The spacing comes from the member table, so that must match
  // the one given to Map.
  for (int i = 1; i <= numberSortEnemy && i <= static_cast<int>(enemy.size()); ++i) {
    const int n = static_cast<int>(std::count_if(lisEnemy.begin(), lisEnemy.end(), [i](const Enemy1& e) { return e.index == i; }));
    if (n > 0) wave.lisEnemySortInWave.push_back({i, n, enemy[static_cast<size_t>(i - 1)].timeAppear});
  }
  textWaves += WaveTextBlock(wIndex, wave);
}

bool CreatMap::SaveFileText(const std::string& /*path*/, const std::string& text, std::string& error) {
  Log::Write("Text: " + text);
  std::optional<CrateDataMap> waves = ReadWaveText(text, error);
  if (!waves) return false;
  // Works on a copy so that a refusal leaves dataMap as it was. The check needs old and new waves
  // together, because they share one pool.
  CrateDataMap combined = dataMap;
  combined.parameterMap.insert(combined.parameterMap.end(), waves->parameterMap.begin(), waves->parameterMap.end());
  error = PoolError(combined);
  if (!error.empty()) return false;
  dataMap = std::move(combined);
  return true;
}

}  // namespace bm

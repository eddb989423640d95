// The designer data of the six tower kinds (data/towers.json), loaded and validated.
// A broken file is refused with a message "<file>: <json pointer>: <reason>".
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/camera.h"

namespace bm {

// The tower classes, which are also their template names.
inline constexpr std::array<std::string_view, 6> kTowerKinds{
    "FireCrackerNormal", "FireCrackerRocket", "FireCrackerSlow",
    "FireCrackerLaze",   "FireCrackerBurnFire", "FireCrackerLightning"};

// A tower never sells for more than this share of what was paid for it (placing plus upgrades done).
inline constexpr int kMaxSellPercent = 60;

struct TowerKindData {
  std::string kind;  // one of kTowerKinds
  std::string name;  // shown in the panel; "MINIGUN" and "ROCKET" for the two burst towers
  // Five entries each, by level 0 to 4.
  std::vector<int> moneyUpEachLevel;    // entry 0 on placing, entry L to upgrade from L (entry 4 unused)
  std::vector<int> priceSellEachLevel;  // paid back when sold at that level, at most kMaxSellPercent of what was paid
  std::vector<float> damagePerLevel;    // per shot or tick; the slow amount for the slow tower
  std::vector<float> sphereGunPerLevel; // range radius in world units
  std::vector<float> timeUpEachLevel;   // seconds of an upgrade from that level
  std::vector<float> timeHellfire;      // seconds of a hell-fire charge at that level
  float speedRotation = 360;            // turret degrees per second
  float multiDamageHellfire = 2;
  float timeHoldHellfire = 10;
  std::string clipFire;
  Color color{0.6f, 0.6f, 0.6f, 1};        // base
  Color turretColor{0.3f, 0.3f, 0.3f, 1};  // turning part
  // Burst towers (minigun, rocket).
  std::vector<float> timeDelayTurnGunEachLevel;
  std::vector<float> timeDelayOneCartrigdeInTurn;
  std::vector<float> numberCartrigdeOfTurnEachLevel;
  // Rocket launcher.
  float speedMoveCartrigde = 1.2468f;
  int rocketCount = 6;
  // Continuous towers.
  float heightCartrigde = 1;
  // Lightning.
  std::vector<int> numberCartrigdeLightEachLevel;
  std::vector<float> sphereCartrideLight;
};

struct TowerData {
  std::vector<TowerKindData> kinds;     // every kind exactly once, in file order
  std::vector<std::string> buyButtons;  // buy-button index 0 to 5 -> kind
  const TowerKindData* Find(std::string_view kind) const;
  // Placing price (moneyUpEachLevel[0]) by buy-button index.
  std::vector<int> BuyPrices() const;
};

// Parses one file's text; on failure returns nothing and sets error.
std::optional<TowerData> ParseTowers(const std::string& text, const std::string& file, std::string& error);
// Reads dataDir/towers.json.
std::optional<TowerData> LoadTowerData(const std::string& dataDir, std::string& error);

}  // namespace bm

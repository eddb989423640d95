// The designer data of the bomb and the air strike (data/items.json), loaded and validated.
// A broken file is refused with a message "<file>: <json pointer>: <reason>".
#pragma once

#include <optional>
#include <string>

namespace bm {

struct BombData {
  float radius = 1.1f;       // blast radius, world units
  float damage = 160;        // per enemy shape in the blast
  float fallSeconds = 0.6f;  // game-clock seconds from the drop to the impact
};

struct AirStrikeData {
  float speedMoveFlight = 2.6f;           // plane, units per second
  float sphereFireFlight = 1.4f;          // shells are released while the plane is closer than this to the target
  float speedMoveCartrigdeFlight = 3.5f;  // shell, units per second
  float damageCartrigdeFlight = 70;       // per enemy shape in a shell's blast
  float timePluseCartrige = 0.12f;        // game-clock seconds between two releases
  int cartridgeCount = 8;                 // shells aboard
  float cartridgeRadius = 0.55f;          // a shell's blast radius
};

struct ItemChargeData {
  float time100FireCreacker7 = 60;  // seconds of a bomb charge from 0 to 100 %
  float time100FireCreacker8 = 90;  // seconds of the air-strike charge (30 on map 1 regardless)
  int mapUnlockFireCracker7 = 6;    // first map on which the bomb charges
};

struct ItemData {
  BombData bomb;
  AirStrikeData airStrike;
  ItemChargeData charges;
};

// Parses one file's text; on failure returns nothing and sets error.
std::optional<ItemData> ParseItems(const std::string& text, const std::string& file, std::string& error);
// Reads dataDir/items.json.
std::optional<ItemData> LoadItemData(const std::string& dataDir, std::string& error);

}  // namespace bm

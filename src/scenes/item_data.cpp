// Loads and checks data/items.json: the bomb, the air strike and the two item charges.
#include "scenes/item_data.h"

#include "engine/data_reader.h"

namespace bm {
namespace {

constexpr IntRange kCartridges{1, 64};
// Map files stop at 999 (kMaxMapFiles), so 1000 is accepted as an unlock map although no map file
// can carry that number.
constexpr IntRange kMapNumber{1, 1000};

// Fills one section per block, each through its own DataObject. The field names are given only by
// the reads, so RefuseUnknownFields comes last in a block; a new field must be read before it.
ItemData Read(const Json& root) {
  ItemData d;
  DataObject r(root, "");
  {
    DataObject b = r.Object("bomb");
    d.bomb.radius = b.Float("radius", kRadiusRange);
    d.bomb.damage = b.Float("damage", kDamageRange);
    d.bomb.fallSeconds = b.Float("fallSeconds", kTimeRange);
    b.RefuseUnknownFields();
  }
  {
    DataObject a = r.Object("airStrike");
    d.airStrike.speedMoveFlight = a.Float("speedMoveFlight", kSpeedRange);
    d.airStrike.sphereFireFlight = a.Float("sphereFireFlight", kRadiusRange);
    d.airStrike.speedMoveCartrigdeFlight = a.Float("speedMoveCartrigdeFlight", kSpeedRange);
    d.airStrike.damageCartrigdeFlight = a.Float("damageCartrigdeFlight", kDamageRange);
    // Takes only the upper bound from kTimeRange; the lower bound is written out as 0, as for both
    // charge times below.
    d.airStrike.timePluseCartrige = a.Float("timePluseCartrige", {0, kTimeRange.max, true});
    d.airStrike.cartridgeCount = a.Int("cartridgeCount", kCartridges);
    d.airStrike.cartridgeRadius = a.Float("cartridgeRadius", kRadiusRange);
    a.RefuseUnknownFields();
  }
  {
    DataObject c = r.Object("charges");
    d.charges.time100FireCreacker7 = c.Float("time100FireCreacker7", {0, kTimeRange.max, true});
    d.charges.time100FireCreacker8 = c.Float("time100FireCreacker8", {0, kTimeRange.max, true});
    d.charges.mapUnlockFireCracker7 = c.Int("mapUnlockFireCracker7", kMapNumber);
    c.RefuseUnknownFields();
  }
  r.RefuseUnknownFields();
  return d;
}

}  // namespace

std::optional<ItemData> ParseItems(const std::string& text, const std::string& file, std::string& error) {
  // Read returns a plain ItemData and cannot signal failure itself, so refusals reach the caller
  // through ReadDataText.
  return ReadDataText<ItemData>(text, file, error, Read);
}

std::optional<ItemData> LoadItemData(const std::string& dataDir, std::string& error) {
  const std::string file = dataDir + "/items.json";
  std::optional<std::string> text = ReadDataFile(file, error);
  // An unreadable file skips parsing and leaves the error passed to ReadDataFile.
  return text ? ParseItems(*text, file, error) : std::nullopt;
}

}  // namespace bm

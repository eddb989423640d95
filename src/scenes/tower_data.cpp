// Loads and checks data/towers.json: the six tower kinds' per-level values and the buy-button order.
#include "scenes/tower_data.h"

#include <algorithm>
#include <optional>
#include <set>
#include <utility>

#include "engine/data_reader.h"

namespace bm {
namespace {

// Turns the text of towers.json into a TowerData, or into an error message and no value. The
// document is walked once: each tower entry becomes a TowerKindData through a bounded reader, then
// the buy-button list is checked against the same set of kinds. The first broken rule ends the
// parse, so code after a check may rely on it. Cross-field rules, such as the resale limit, are
// checked here too, so they hold in a result that comes back.
constexpr size_t kLevels = 5;
constexpr IntRange kLightRays{1, 10};
// Each rocket counted here becomes a hidden object with its own trail when the tower template is
// built.
constexpr IntRange kRockets{1, 32};
constexpr IntRange kShotsPerTurn{1, 1000};

// The kit's object reader with the per-level arrays of this file: five entries, each bounded.
class Reader : public DataObject {
 public:
  using DataObject::DataObject;
  // Each entry is read under its own pointer, key plus index, so an error names the level and not
  // just the array.
  std::vector<float> Floats(const std::string& key, FloatRange range) {
    const Json& a = Levels(key);
    std::vector<float> out;
    for (size_t i = 0; i < a.size(); ++i) out.push_back(ReadFloat(a[i], Child(key) + "/" + std::to_string(i), range));
    return out;
  }
  std::vector<int> Ints(const std::string& key, IntRange range) {
    const Json& a = Levels(key);
    std::vector<int> out;
    for (size_t i = 0; i < a.size(); ++i) out.push_back(ReadInt(a[i], Child(key) + "/" + std::to_string(i), range));
    return out;
  }

 private:
  // Both array readers pass through this length check, which lets ParseKind index levels 0 to 4
  // without testing sizes again.
  const Json& Levels(const std::string& key) {
    const Json& a = Array(key);
    if (a.size() != kLevels)
      DataFail(Child(key), "expected 5 entries (levels 0 to 4), got " + std::to_string(a.size()));
    return a;
  }
};

// Being noreturn, it lets callers go on as if the check held, with no return or else branch after
// it.
[[noreturn]] void Fail(const std::string& pointer, std::string reason) { DataFail(pointer, std::move(reason)); }

// ParseKind passes the field's current value as fallback, so a missing key keeps the default set
// in TowerKindData.
Color ReadColor(Reader& r, const std::string& key, Color fallback) {
  return r.Has(key) ? ReadHexColor(r.Get(key), r.Child(key)) : fallback;
}

bool IsKind(const std::string& k) { return std::find(kTowerKinds.begin(), kTowerKinds.end(), k) != kTowerKinds.end(); }

// The kind is read and checked first because the name rule and the set of fields read further down
// depend on it.
TowerKindData ParseKind(const Json& j, const std::string& at) {
  Reader r(j, at);
  TowerKindData t;
  t.kind = r.String("kind");
  if (!IsKind(t.kind)) Fail(r.Child("kind"), "unknown tower kind \"" + t.kind + "\"");
  t.name = r.String("name");
  if (t.name.empty()) Fail(r.Child("name"), "must not be empty");
  // The panel recognises the two burst towers by these names to show their fire intervals.
  if (t.kind == "FireCrackerNormal" && t.name != "MINIGUN") Fail(r.Child("name"), "the minigun must be named \"MINIGUN\"");
  if (t.kind == "FireCrackerRocket" && t.name != "ROCKET") Fail(r.Child("name"), "the rocket must be named \"ROCKET\"");

  t.moneyUpEachLevel = r.Ints("moneyUpEachLevel", kMoneyRange);
  t.priceSellEachLevel = r.Ints("priceSellEachLevel", kMoneyRange);
  // Placing pays entry 0 and an upgrade from level L pays entry L, so at level L the player has paid
  // entry 0 plus entries 0 to L - 1. A sale never returns more than 60 % of that.
  long long paid = t.moneyUpEachLevel[0];
  // With prices 100, 80, 120 the paid sums at levels 0, 1 and 2 are 100, 200 and 280, so the
  // highest sell prices accepted are 60, 120 and 168.
  for (size_t l = 0; l < kLevels; ++l) {
    if (l > 0) paid += t.moneyUpEachLevel[l - 1];
    const long long sell = t.priceSellEachLevel[l];
    // Cross-multiplying in long long avoids rounding: 168 of 280 gives 16800 on both sides and
    // passes, 169 fails.
    if (sell * 100 > paid * kMaxSellPercent)
      Fail(r.Child("priceSellEachLevel") + "/" + std::to_string(l),
           "sell price " + std::to_string(sell) + " is more than " + std::to_string(kMaxSellPercent) + " % of the " +
               std::to_string(paid) + " paid up to level " + std::to_string(l));
  }
  t.damagePerLevel = r.Floats("damagePerLevel", kDamageRange);
  t.sphereGunPerLevel = r.Floats("sphereGunPerLevel", kRadiusRange);
  t.timeUpEachLevel = r.Floats("timeUpEachLevel", {0, kTimeRange.max, true});
  t.timeHellfire = r.Floats("timeHellfire", {0, kTimeRange.max, true});
  t.speedRotation = r.Float("speedRotation", {0, kTurnRange.max, true});
  t.multiDamageHellfire = r.Float("multiDamageHellfire", kFactorRange, 2.0f);
  t.timeHoldHellfire = r.Float("timeHoldHellfire", {0, kTimeRange.max, true}, 10.0f);
  if (r.Has("clipFire")) t.clipFire = r.String("clipFire");
  t.color = ReadColor(r, "color", t.color);
  t.turretColor = ReadColor(r, "turretColor", t.turretColor);

  const bool burst = t.kind == "FireCrackerNormal" || t.kind == "FireCrackerRocket";
  if (burst) {
    t.timeDelayTurnGunEachLevel = r.Floats("timeDelayTurnGunEachLevel", {0.001, kTimeRange.max, true});
    t.timeDelayOneCartrigdeInTurn = r.Floats("timeDelayOneCartrigdeInTurn", {0, kTimeRange.max, true});
    const std::vector<int> shots = r.Ints("numberCartrigdeOfTurnEachLevel", kShotsPerTurn);
    // The shot counts are read as whole numbers but stored as floats, the type of the field;
    // values up to 1000 convert exactly.
    t.numberCartrigdeOfTurnEachLevel.assign(shots.begin(), shots.end());
  } else {
    t.heightCartrigde = r.Float("heightCartrigde", kSizeRange, 1.0f);
  }
  if (t.kind == "FireCrackerRocket") {
    t.speedMoveCartrigde = r.Float("speedMoveCartrigde", kSpeedRange, 1.2468f);
    t.rocketCount = r.Int("rocketCount", kRockets, t.rocketCount);
  }
  if (t.kind == "FireCrackerLightning") {
    t.numberCartrigdeLightEachLevel = r.Ints("numberCartrigdeLightEachLevel", kLightRays);
    t.sphereCartrideLight = r.Floats("sphereCartrideLight", kRadiusRange);
  }
  // Must stay after the last read of this object, optional fields included.
  r.RefuseUnknownFields();
  return t;
}

TowerData ParseDocument(const Json& j) {
  Reader r(j, "");
  TowerData data;
  const Json& list = r.Array("towers");
  std::set<std::string> seen;
  for (size_t i = 0; i < list.size(); ++i) {
    const std::string at = "/towers/" + std::to_string(i);
    TowerKindData t = ParseKind(list[i], at);
    if (!seen.insert(t.kind).second) Fail(at + "/kind", "tower kind \"" + t.kind + "\" listed twice");
    data.kinds.push_back(std::move(t));
  }
  // Unknown and repeated kinds are already refused, so with this check the list holds each of the
  // six exactly once.
  for (std::string_view k : kTowerKinds)
    if (!seen.count(std::string(k))) Fail("/towers", "tower kind \"" + std::string(k) + "\" missing");

  const Json& buy = r.Array("buyButtons");
  // Six entries, all known and none repeated, means that every kind has exactly one button.
  if (buy.size() != kTowerKinds.size())
    Fail("/buyButtons", "expected 6 entries (buy buttons 0 to 5), got " + std::to_string(buy.size()));
  std::set<std::string> bought;
  for (size_t i = 0; i < buy.size(); ++i) {
    const std::string at = "/buyButtons/" + std::to_string(i);
    std::string k = ReadString(buy[i], at);
    if (!IsKind(k)) Fail(at, "unknown tower kind \"" + k + "\"");
    if (!bought.insert(k).second) Fail(at, "tower kind \"" + k + "\" listed twice");
    data.buyButtons.push_back(std::move(k));
  }
  r.RefuseUnknownFields();
  return data;
}

}  // namespace

// The pointer refers into kinds, so it is valid only while this TowerData lives and that vector is
// unchanged; an unknown kind gives null.
const TowerKindData* TowerData::Find(std::string_view kind) const {
  for (const TowerKindData& t : kinds)
    if (t.kind == kind) return &t;
  return nullptr;
}

std::vector<int> TowerData::BuyPrices() const {
  std::vector<int> out;
  for (const std::string& k : buyButtons) {
    const TowerKindData* t = Find(k);
    // A button without a matching kind or price still gets an entry, 0, so that positions keep
    // matching the button indices.
    out.push_back(t && !t->moneyUpEachLevel.empty() ? t->moneyUpEachLevel[0] : 0);
  }
  return out;
}

std::optional<TowerData> ParseTowers(const std::string& text, const std::string& file, std::string& error) {
  return ReadDataText<TowerData>(text, file, error, ParseDocument);
}

std::optional<TowerData> LoadTowerData(const std::string& dataDir, std::string& error) {
  const std::string file = dataDir + "/towers.json";
  std::optional<std::string> text = ReadDataFile(file, error);
  // If the read fails, the parser is not run and the result is empty.
  return text ? ParseTowers(*text, file, error) : std::nullopt;
}

}  // namespace bm

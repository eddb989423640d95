// Loads and checks data/towers.json: the six tower kinds' per-level values and the buy-button order.
#include "scenes/tower_data.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <nlohmann/json.hpp>
#include <set>
#include <utility>

namespace bm {
namespace {

using Json = nlohmann::json;

constexpr size_t kLevels = 5;
constexpr int kMaxLightRays = 10;
constexpr int kMaxRockets = 32;

struct DataError {
  std::string pointer;
  std::string reason;
};

[[noreturn]] void Fail(const std::string& pointer, std::string reason) { throw DataError{pointer, std::move(reason)}; }

std::string Num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

const char* TypeName(const Json& j) { return j.is_number() ? "number" : j.type_name(); }

float ToFloat(const Json& v, const std::string& at) {
  if (!v.is_number()) Fail(at, std::string("expected a number, got ") + TypeName(v));
  const double d = v.get<double>();
  const float f = static_cast<float>(d);
  if (!std::isfinite(d) || !std::isfinite(f)) Fail(at, "not a finite number");
  return f;
}

int ToInt(const Json& v, const std::string& at) {
  if (!v.is_number()) Fail(at, std::string("expected an integer, got ") + TypeName(v));
  const double d = v.get<double>();
  if (!std::isfinite(d) || std::trunc(d) != d) Fail(at, "expected an integer, got " + Num(d));
  if (d < -2147483648.0 || d > 2147483647.0) Fail(at, "integer out of range");
  return static_cast<int>(d);
}

// One JSON object: typed getters refusing bad values with the field's pointer, and a final
// check that no unknown (usually misspelt) field was left unread.
class Reader {
 public:
  Reader(const Json& j, std::string pointer) : j_(j), pointer_(std::move(pointer)) {
    if (!j_.is_object()) Fail(Where(), std::string("expected an object, got ") + TypeName(j_));
  }
  std::string Where() const { return pointer_.empty() ? "(root)" : pointer_; }
  std::string Child(const std::string& key) const { return pointer_ + "/" + key; }
  bool Has(const std::string& key) const { return j_.contains(key); }
  const Json& Get(const std::string& key) {
    seen_.insert(key);
    auto it = j_.find(key);
    if (it == j_.end()) Fail(Child(key), "missing");
    return *it;
  }
  std::string String(const std::string& key) {
    const Json& v = Get(key);
    if (!v.is_string()) Fail(Child(key), std::string("expected a string, got ") + TypeName(v));
    return v.get<std::string>();
  }
  const Json& Array(const std::string& key) {
    const Json& v = Get(key);
    if (!v.is_array()) Fail(Child(key), std::string("expected an array, got ") + TypeName(v));
    return v;
  }
  // A number greater than min (or at least min when inclusive); fallback when absent.
  float Float(const std::string& key, float min, bool inclusive, std::optional<float> fallback = std::nullopt) {
    if (!Has(key) && fallback) {
      seen_.insert(key);
      return *fallback;
    }
    const float f = ToFloat(Get(key), Child(key));
    CheckMin(f, min, inclusive, Child(key));
    return f;
  }
  std::vector<float> Floats(const std::string& key, float min, bool inclusive) {
    const Json& a = Levels(key);
    std::vector<float> out;
    for (size_t i = 0; i < a.size(); ++i) {
      const std::string at = Child(key) + "/" + std::to_string(i);
      out.push_back(ToFloat(a[i], at));
      CheckMin(out.back(), min, inclusive, at);
    }
    return out;
  }
  std::vector<int> Ints(const std::string& key, int min, int max) {
    const Json& a = Levels(key);
    std::vector<int> out;
    for (size_t i = 0; i < a.size(); ++i) {
      const std::string at = Child(key) + "/" + std::to_string(i);
      out.push_back(ToInt(a[i], at));
      if (out.back() < min || out.back() > max)
        Fail(at, "must be between " + std::to_string(min) + " and " + std::to_string(max));
    }
    return out;
  }
  void RefuseUnknownFields() const {
    for (auto it = j_.begin(); it != j_.end(); ++it)
      if (!seen_.count(it.key())) Fail(Child(it.key()), "unknown field");
  }

 private:
  const Json& Levels(const std::string& key) {
    const Json& a = Array(key);
    if (a.size() != kLevels) Fail(Child(key), "expected 5 entries (levels 0 to 4), got " + std::to_string(a.size()));
    return a;
  }
  static void CheckMin(float f, float min, bool inclusive, const std::string& at) {
    if (inclusive ? f < min : f <= min) Fail(at, std::string("must be ") + (inclusive ? "at least " : "above ") + Num(min));
  }
  const Json& j_;
  std::string pointer_;
  std::set<std::string> seen_;
};

Color ReadColor(Reader& r, const std::string& key, Color fallback) {
  if (!r.Has(key)) return fallback;
  const std::string s = r.String(key);
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  bool ok = s.size() == 7 && s[0] == '#';
  int v[6] = {};
  for (size_t i = 0; ok && i < 6; ++i) ok = (v[i] = hex(s[i + 1])) >= 0;
  if (!ok) Fail(r.Child(key), "expected a colour \"#rrggbb\", got \"" + s + "\"");
  return {(v[0] * 16 + v[1]) / 255.0f, (v[2] * 16 + v[3]) / 255.0f, (v[4] * 16 + v[5]) / 255.0f, 1};
}

bool IsKind(const std::string& k) { return std::find(kTowerKinds.begin(), kTowerKinds.end(), k) != kTowerKinds.end(); }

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

  t.moneyUpEachLevel = r.Ints("moneyUpEachLevel", 0, 1000000000);
  t.priceSellEachLevel = r.Ints("priceSellEachLevel", 0, 1000000000);
  // Placing pays entry 0 and an upgrade from level L pays entry L, so at level L the player has paid
  // entry 0 plus entries 0 to L - 1. A sale never returns more than 60 % of that.
  long long paid = t.moneyUpEachLevel[0];
  for (size_t l = 0; l < kLevels; ++l) {
    if (l > 0) paid += t.moneyUpEachLevel[l - 1];
    const long long sell = t.priceSellEachLevel[l];
    if (sell * 100 > paid * kMaxSellPercent)
      Fail(r.Child("priceSellEachLevel") + "/" + std::to_string(l),
           "sell price " + std::to_string(sell) + " is more than " + std::to_string(kMaxSellPercent) + " % of the " +
               std::to_string(paid) + " paid up to level " + std::to_string(l));
  }
  t.damagePerLevel = r.Floats("damagePerLevel", 0, true);
  t.sphereGunPerLevel = r.Floats("sphereGunPerLevel", 0, false);
  t.timeUpEachLevel = r.Floats("timeUpEachLevel", 0, false);
  t.timeHellfire = r.Floats("timeHellfire", 0, false);
  t.speedRotation = r.Float("speedRotation", 0, false);
  t.multiDamageHellfire = r.Float("multiDamageHellfire", 0, false, 2.0f);
  t.timeHoldHellfire = r.Float("timeHoldHellfire", 0, false, 10.0f);
  if (r.Has("clipFire")) t.clipFire = r.String("clipFire");
  t.color = ReadColor(r, "color", t.color);
  t.turretColor = ReadColor(r, "turretColor", t.turretColor);

  const bool burst = t.kind == "FireCrackerNormal" || t.kind == "FireCrackerRocket";
  if (burst) {
    t.timeDelayTurnGunEachLevel = r.Floats("timeDelayTurnGunEachLevel", 0.001f, false);
    t.timeDelayOneCartrigdeInTurn = r.Floats("timeDelayOneCartrigdeInTurn", 0, false);
    const std::vector<int> shots = r.Ints("numberCartrigdeOfTurnEachLevel", 1, 1000);
    t.numberCartrigdeOfTurnEachLevel.assign(shots.begin(), shots.end());
  } else {
    t.heightCartrigde = r.Float("heightCartrigde", 0, false, 1.0f);
  }
  if (t.kind == "FireCrackerRocket") {
    t.speedMoveCartrigde = r.Float("speedMoveCartrigde", 0, false, 1.2468f);
    if (r.Has("rocketCount")) {
      t.rocketCount = ToInt(r.Get("rocketCount"), r.Child("rocketCount"));
      if (t.rocketCount < 1 || t.rocketCount > kMaxRockets)
        Fail(r.Child("rocketCount"), "must be between 1 and " + std::to_string(kMaxRockets));
    }
  }
  if (t.kind == "FireCrackerLightning") {
    t.numberCartrigdeLightEachLevel = r.Ints("numberCartrigdeLightEachLevel", 1, kMaxLightRays);
    t.sphereCartrideLight = r.Floats("sphereCartrideLight", 0, false);
  }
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
  for (std::string_view k : kTowerKinds)
    if (!seen.count(std::string(k))) Fail("/towers", "tower kind \"" + std::string(k) + "\" missing");

  const Json& buy = r.Array("buyButtons");
  if (buy.size() != kTowerKinds.size())
    Fail("/buyButtons", "expected 6 entries (buy buttons 0 to 5), got " + std::to_string(buy.size()));
  std::set<std::string> bought;
  for (size_t i = 0; i < buy.size(); ++i) {
    const std::string at = "/buyButtons/" + std::to_string(i);
    if (!buy[i].is_string()) Fail(at, std::string("expected a string, got ") + TypeName(buy[i]));
    std::string k = buy[i].get<std::string>();
    if (!IsKind(k)) Fail(at, "unknown tower kind \"" + k + "\"");
    if (!bought.insert(k).second) Fail(at, "tower kind \"" + k + "\" listed twice");
    data.buyButtons.push_back(std::move(k));
  }
  r.RefuseUnknownFields();
  return data;
}

}  // namespace

const TowerKindData* TowerData::Find(std::string_view kind) const {
  for (const TowerKindData& t : kinds)
    if (t.kind == kind) return &t;
  return nullptr;
}

std::vector<int> TowerData::BuyPrices() const {
  std::vector<int> out;
  for (const std::string& k : buyButtons) {
    const TowerKindData* t = Find(k);
    out.push_back(t && !t->moneyUpEachLevel.empty() ? t->moneyUpEachLevel[0] : 0);
  }
  return out;
}

std::optional<TowerData> ParseTowers(const std::string& text, const std::string& file, std::string& error) {
  error.clear();
  try {
    Json j;
    try {
      j = Json::parse(text);
    } catch (const Json::exception& e) {
      std::string detail = e.what();
      const size_t colon = detail.find(": ", detail.find("column"));
      if (colon != std::string::npos) detail = detail.substr(colon + 2);
      Fail("", "not JSON: " + detail);
    }
    return ParseDocument(j);
  } catch (const DataError& e) {
    error = file + ": " + (e.pointer.empty() ? "(root)" : e.pointer) + ": " + e.reason;
  } catch (const std::exception& e) {
    error = file + ": (root): " + e.what();
  }
  return std::nullopt;
}

std::optional<TowerData> LoadTowerData(const std::string& dataDir, std::string& error) {
  const std::string file = dataDir + "/towers.json";
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = file + ": (root): cannot open the file";
    return std::nullopt;
  }
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return ParseTowers(text, file, error);
}

}  // namespace bm

// Loads and checks data/items.json: the bomb, the air strike and the two item charges.
#include "scenes/item_data.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <set>
#include <utility>

namespace bm {
namespace {

using Json = nlohmann::json;

constexpr int kMaxCartridges = 64;
constexpr int kMaxMap = 1000;

struct DataError {
  std::string pointer;
  std::string reason;
};

[[noreturn]] void Fail(const std::string& pointer, std::string reason) { throw DataError{pointer, std::move(reason)}; }

const char* TypeName(const Json& j) { return j.is_number() ? "number" : j.type_name(); }

// One JSON object: every field required, numbers checked against their range, unknown fields refused.
class Reader {
 public:
  Reader(const Json& j, std::string pointer) : j_(j), pointer_(std::move(pointer)) {
    if (!j_.is_object()) Fail(pointer_.empty() ? "(root)" : pointer_, std::string("expected an object, got ") + TypeName(j_));
  }
  std::string Child(const std::string& key) const { return pointer_ + "/" + key; }
  const Json& Get(const std::string& key) {
    seen_.insert(key);
    auto it = j_.find(key);
    if (it == j_.end()) Fail(Child(key), "missing");
    return *it;
  }
  Reader Object(const std::string& key) { return Reader(Get(key), Child(key)); }
  // A finite number above zero.
  float Positive(const std::string& key) {
    const Json& v = Get(key);
    if (!v.is_number()) Fail(Child(key), std::string("expected a number, got ") + TypeName(v));
    const double d = v.get<double>();
    if (!std::isfinite(d) || !std::isfinite(static_cast<float>(d))) Fail(Child(key), "not a finite number");
    if (d <= 0) Fail(Child(key), "must be above 0");
    return static_cast<float>(d);
  }
  int Int(const std::string& key, int min, int max) {
    const Json& v = Get(key);
    if (!v.is_number()) Fail(Child(key), std::string("expected an integer, got ") + TypeName(v));
    const double d = v.get<double>();
    if (!std::isfinite(d) || std::trunc(d) != d) Fail(Child(key), "expected an integer");
    if (d < min || d > max) Fail(Child(key), "must be between " + std::to_string(min) + " and " + std::to_string(max));
    return static_cast<int>(d);
  }
  void RefuseUnknownFields() const {
    for (auto it = j_.begin(); it != j_.end(); ++it)
      if (!seen_.count(it.key())) Fail(Child(it.key()), "unknown field");
  }

 private:
  const Json& j_;
  std::string pointer_;
  std::set<std::string> seen_;
};

ItemData Read(const Json& root) {
  ItemData d;
  Reader r(root, "");
  {
    Reader b = r.Object("bomb");
    d.bomb.radius = b.Positive("radius");
    d.bomb.damage = b.Positive("damage");
    d.bomb.fallSeconds = b.Positive("fallSeconds");
    b.RefuseUnknownFields();
  }
  {
    Reader a = r.Object("airStrike");
    d.airStrike.speedMoveFlight = a.Positive("speedMoveFlight");
    d.airStrike.sphereFireFlight = a.Positive("sphereFireFlight");
    d.airStrike.speedMoveCartrigdeFlight = a.Positive("speedMoveCartrigdeFlight");
    d.airStrike.damageCartrigdeFlight = a.Positive("damageCartrigdeFlight");
    d.airStrike.timePluseCartrige = a.Positive("timePluseCartrige");
    d.airStrike.cartridgeCount = a.Int("cartridgeCount", 1, kMaxCartridges);
    d.airStrike.cartridgeRadius = a.Positive("cartridgeRadius");
    a.RefuseUnknownFields();
  }
  {
    Reader c = r.Object("charges");
    d.charges.time100FireCreacker7 = c.Positive("time100FireCreacker7");
    d.charges.time100FireCreacker8 = c.Positive("time100FireCreacker8");
    d.charges.mapUnlockFireCracker7 = c.Int("mapUnlockFireCracker7", 1, kMaxMap);
    c.RefuseUnknownFields();
  }
  r.RefuseUnknownFields();
  return d;
}

}  // namespace

std::optional<ItemData> ParseItems(const std::string& text, const std::string& file, std::string& error) {
  Json root;
  try {
    root = Json::parse(text);
  } catch (const Json::parse_error& e) {
    error = file + ": (root): not valid JSON: " + e.what();
    return std::nullopt;
  }
  try {
    return Read(root);
  } catch (const DataError& e) {
    error = file + ": " + e.pointer + ": " + e.reason;
    return std::nullopt;
  }
}

std::optional<ItemData> LoadItemData(const std::string& dataDir, std::string& error) {
  const std::string file = dataDir + "/items.json";
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = file + ": (root): cannot open the file";
    return std::nullopt;
  }
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return ParseItems(text, file, error);
}

}  // namespace bm

// Loads and checks the designer data of a battle: data/enemies.json and data/maps/mapNN.json.
#include "scenes/game_data.h"

#include "battle/wave_text.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <utility>
#include <filesystem>

#include "platform/asset_dir.h"

namespace bm {
namespace {

using Json = nlohmann::json;

// The enemy pool holds 20 kinds of 500 copies each.
constexpr int kPoolKinds = 20;
constexpr int kPoolCopies = 500;
// Road control points must lie in this generous box around the 13.66 x 10.24 map.
constexpr float kPointLimitX = 12;
constexpr float kPointLimitY = 10;

// A refusal found while walking a document: where (a JSON pointer) and why.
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

std::string PointText(Vec2 p) { return "(" + Num(p.x) + ", " + Num(p.y) + ")"; }

const char* TypeName(const Json& j) {
  if (j.is_number()) return "number";
  return j.type_name();
}

// One JSON object being read: typed getters that refuse bad values with the field's pointer,
// and a final check that no unknown field (usually a misspelt one) was left unread.
class ObjectReader {
 public:
  ObjectReader(const Json& j, std::string pointer) : j_(j), pointer_(std::move(pointer)) {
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

  float Float(const std::string& key) { return ToFloat(Get(key), Child(key)); }
  float Float(const std::string& key, float fallback) { return Has(key) ? Float(key) : Touch(key, fallback); }
  int Int(const std::string& key) { return ToInt(Get(key), Child(key)); }
  int Int(const std::string& key, int fallback) { return Has(key) ? Int(key) : Touch(key, fallback); }
  bool Bool(const std::string& key, bool fallback) {
    if (!Has(key)) return Touch(key, fallback);
    const Json& v = Get(key);
    if (!v.is_boolean()) Fail(Child(key), std::string("expected a boolean, got ") + TypeName(v));
    return v.get<bool>();
  }
  std::string String(const std::string& key) {
    const Json& v = Get(key);
    if (!v.is_string()) Fail(Child(key), std::string("expected a string, got ") + TypeName(v));
    return v.get<std::string>();
  }
  std::string String(const std::string& key, const std::string& fallback) {
    return Has(key) ? String(key) : Touch(key, fallback);
  }
  const Json& Array(const std::string& key) {
    const Json& v = Get(key);
    if (!v.is_array()) Fail(Child(key), std::string("expected an array, got ") + TypeName(v));
    return v;
  }

  void RefuseUnknownFields() const {
    for (auto it = j_.begin(); it != j_.end(); ++it)
      if (!seen_.count(it.key())) Fail(Child(it.key()), "unknown field");
  }

  static float ToFloat(const Json& v, const std::string& pointer) {
    if (!v.is_number()) Fail(pointer, std::string("expected a number, got ") + TypeName(v));
    double d = v.get<double>();
    float f = static_cast<float>(d);
    if (!std::isfinite(d) || !std::isfinite(f)) Fail(pointer, "not a finite number");
    return f;
  }

  static int ToInt(const Json& v, const std::string& pointer) {
    if (!v.is_number()) Fail(pointer, std::string("expected an integer, got ") + TypeName(v));
    double d = v.get<double>();
    if (v.is_number_float() && (!std::isfinite(d) || std::trunc(d) != d))
      Fail(pointer, "expected an integer, got " + Num(d));
    if (v.is_number_unsigned() ? v.get<std::uint64_t>() > static_cast<std::uint64_t>(INT32_MAX)
                               : (d < INT32_MIN || d > INT32_MAX))
      Fail(pointer, "integer out of range");
    return v.is_number_float() ? static_cast<int>(d) : static_cast<int>(v.get<std::int64_t>());
  }

 private:
  template <typename T>
  T Touch(const std::string& key, T value) {
    seen_.insert(key);
    return value;
  }

  const Json& j_;
  std::string pointer_;
  std::set<std::string> seen_;
};

const Json& ArrayAt(const Json& v, const std::string& pointer) {
  if (!v.is_array()) Fail(pointer, std::string("expected an array, got ") + TypeName(v));
  return v;
}

// [x, y] or, where allowed, [x, y, z].
std::vector<float> ReadNumbers(const Json& v, const std::string& pointer, size_t minCount, size_t maxCount,
                               const char* shape) {
  if (!v.is_array() || v.size() < minCount || v.size() > maxCount) Fail(pointer, std::string("expected ") + shape);
  std::vector<float> out;
  for (size_t i = 0; i < v.size(); ++i) out.push_back(ObjectReader::ToFloat(v[i], pointer + "/" + std::to_string(i)));
  return out;
}

Vec2 ReadVec2(const Json& v, const std::string& pointer) {
  std::vector<float> n = ReadNumbers(v, pointer, 2, 2, "[x, y]");
  return {n[0], n[1]};
}

// Walks a text only to learn where parsing stops; used for faults that the parser reports
// without a position (a number too large for a double).
class ErrorPositionFinder : public nlohmann::json_sax<Json> {
 public:
  size_t byte = 0;
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return true; }
  bool key(string_t&) override { return true; }
  bool end_object() override { return true; }
  bool start_array(std::size_t) override { return true; }
  bool end_array() override { return true; }
  bool parse_error(std::size_t position, const std::string&, const Json::exception&) override {
    byte = position;
    return false;
  }
};

Json ParseText(const std::string& text) {
  try {
    return Json::parse(text);
  } catch (const Json::parse_error& e) {
    // what() reads "[json.exception.parse_error.101] parse error at line L, column C: detail".
    std::string detail = e.what();
    size_t colon = detail.find(": ", detail.find("column"));
    if (colon != std::string::npos) detail = detail.substr(colon + 2);
    Fail("", "not JSON: error at byte " + std::to_string(e.byte) + ": " + detail);
  } catch (const Json::out_of_range& e) {
    ErrorPositionFinder finder;
    Json::sax_parse(text, &finder);
    std::string detail = e.what();
    size_t bracket = detail.find("] ");
    if (bracket != std::string::npos) detail = detail.substr(bracket + 2);
    Fail("", "not JSON: error at byte " + std::to_string(finder.byte) + ": " + detail);
  }
}

bool ParseColor(const std::string& text, Color& out) {
  if (text.size() != 7 || text[0] != '#') return false;
  for (size_t i = 1; i < 7; ++i)
    if (!std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
  auto channel = [&](size_t at) { return static_cast<float>(std::stoi(text.substr(at, 2), nullptr, 16)) / 255.0f; };
  out = Color{channel(1), channel(3), channel(5), 1};
  return true;
}

EnemyKindData ReadEnemy(const Json& j, const std::string& pointer, int expectedKind) {
  ObjectReader r(j, pointer);
  EnemyKindData e;
  e.kind = r.Int("kind");
  if (e.kind != expectedKind)
    Fail(r.Child("kind"), "expected kind " + std::to_string(expectedKind) + " (kinds run 1..N in order), got " +
                              std::to_string(e.kind));
  e.name = r.String("name");
  if (e.name.empty()) Fail(r.Child("name"), "must not be empty");
  e.heart = r.Float("heart");
  if (e.heart <= 0) Fail(r.Child("heart"), "must be above 0, got " + Num(e.heart));
  e.getMoney = r.Int("getMoney");
  if (e.getMoney < 0) Fail(r.Child("getMoney"), "must not be negative, got " + std::to_string(e.getMoney));
  e.speedMove = r.Float("speedMove", e.speedMove);
  if (e.speedMove <= 0) Fail(r.Child("speedMove"), "must be above 0, got " + Num(e.speedMove));
  e.speedRotation = r.Float("speedRotation", e.speedRotation);
  if (e.speedRotation < 0) Fail(r.Child("speedRotation"), "must not be negative, got " + Num(e.speedRotation));
  e.isBoat = r.Bool("isBoat", e.isBoat);
  e.timeWaiteBoat = r.Float("timeWaiteBoat", e.timeWaiteBoat);
  if (e.timeWaiteBoat < 0) Fail(r.Child("timeWaiteBoat"), "must not be negative, got " + Num(e.timeWaiteBoat));
  e.timeBurn = r.Float("timeBurn", e.timeBurn);
  if (e.timeBurn < 0) Fail(r.Child("timeBurn"), "must not be negative, got " + Num(e.timeBurn));
  if (r.Has("posShadow")) {
    std::vector<float> n = ReadNumbers(r.Get("posShadow"), r.Child("posShadow"), 2, 3, "[x, y] or [x, y, z]");
    e.posShadow = Vec3(n[0], n[1], n.size() > 2 ? n[2] : 0.0f);
  }
  e.size = r.Float("size", e.size);
  if (e.size <= 0) Fail(r.Child("size"), "must be above 0, got " + Num(e.size));
  if (r.Has("color")) {
    std::string text = r.String("color");
    if (!ParseColor(text, e.color)) Fail(r.Child("color"), "expected a colour \"#rrggbb\", got \"" + text + "\"");
  }
  r.RefuseUnknownFields();
  return e;
}

// A land area or tunnel: {"box": {"center", "size", "angle"}} or {"circle": {"center", "radius"}}.
AreaData ReadArea(const Json& j, const std::string& pointer) {
  ObjectReader outer(j, pointer);
  bool box = outer.Has("box"), circle = outer.Has("circle");
  if (box == circle) Fail(pointer, "expected exactly one of \"box\" or \"circle\"");
  AreaData a;
  a.circle = circle;
  const std::string key = circle ? "circle" : "box";
  ObjectReader r(outer.Get(key), outer.Child(key));
  outer.RefuseUnknownFields();
  a.center = ReadVec2(r.Get("center"), r.Child("center"));
  if (circle) {
    a.radius = r.Float("radius");
    if (a.radius <= 0) Fail(r.Child("radius"), "must be above 0, got " + Num(a.radius));
  } else {
    a.size = ReadVec2(r.Get("size"), r.Child("size"));
    if (a.size.x <= 0 || a.size.y <= 0) Fail(r.Child("size"), "width and height must be above 0");
    a.angle = r.Float("angle", 0);
  }
  r.RefuseUnknownFields();
  return a;
}

std::vector<AreaData> ReadAreas(const Json& list, const std::string& pointer) {
  std::vector<AreaData> out;
  for (size_t i = 0; i < list.size(); ++i) out.push_back(ReadArea(list[i], pointer + "/" + std::to_string(i)));
  return out;
}

RoadData ReadRoad(const Json& j, const std::string& pointer) {
  ObjectReader r(j, pointer);
  RoadData road;
  const Json& points = r.Array("points");
  if (points.size() < 2)
    Fail(r.Child("points"), "needs at least 2 points, has " + std::to_string(points.size()));
  for (size_t i = 0; i < points.size(); ++i) {
    std::string at = r.Child("points") + "/" + std::to_string(i);
    Vec2 p = ReadVec2(points[i], at);
    if (std::fabs(p.x) > kPointLimitX || std::fabs(p.y) > kPointLimitY)
      Fail(at, "point " + PointText(p) + " lies outside the map's bounds (|x| <= 12, |y| <= 10)");
    road.points.push_back(p);
  }
  road.water = r.Bool("water", false);
  r.RefuseUnknownFields();
  return road;
}

CrateDataMap ReadWaves(const Json& list, const std::string& pointer, int enemyKinds) {
  if (list.empty()) Fail(pointer, "needs at least 1 wave");
  CrateDataMap data;
  std::map<int, std::int64_t> totals;  // kind -> enemies over the whole map
  std::map<int, std::string> firstUse;  // kind -> where it first appears
  for (size_t w = 0; w < list.size(); ++w) {
    std::string wavePointer = pointer + "/" + std::to_string(w);
    const Json& entries = ArrayAt(list[w], wavePointer);
    if (entries.empty()) Fail(wavePointer, "a wave needs at least 1 entry");
    LisParaInWave wave;
    std::set<int> kindsInWave;
    for (size_t e = 0; e < entries.size(); ++e) {
      ObjectReader r(entries[e], wavePointer + "/" + std::to_string(e));
      ParameterSortEnemy entry;
      entry.enemySort = r.Int("kind");
      if (entry.enemySort < 1 || entry.enemySort > enemyKinds)
        Fail(r.Child("kind"), "kind " + std::to_string(entry.enemySort) + " has no enemy template (" +
                                  std::to_string(enemyKinds) + " kinds)");
      if (!kindsInWave.insert(entry.enemySort).second)
        Fail(r.Child("kind"), "kind " + std::to_string(entry.enemySort) + " is listed twice in this wave");
      entry.numberEnemy = r.Int("count");
      if (entry.numberEnemy <= 0) Fail(r.Child("count"), "must be above 0, got " + std::to_string(entry.numberEnemy));
      entry.timeAppearEnemy = r.Float("spacing", entry.timeAppearEnemy);
      if (entry.timeAppearEnemy <= 0 || entry.timeAppearEnemy > 30)
        Fail(r.Child("spacing"), "must be above 0 and at most 30, got " + Num(entry.timeAppearEnemy));
      r.RefuseUnknownFields();
      totals[entry.enemySort] += entry.numberEnemy;
      firstUse.emplace(entry.enemySort, r.Child("kind"));
      wave.lisEnemySortInWave.push_back(entry);
    }
    data.parameterMap.push_back(std::move(wave));
  }
  // The pool is a grid of 20 kinds (row = kind - 1) by 500 copies, made before the battle.
  if (totals.size() > static_cast<size_t>(kPoolKinds)) Fail(pointer, "more than 20 enemy kinds");
  for (const auto& [kind, total] : totals) {
    if (kind > kPoolKinds)
      Fail(firstUse[kind], "kind " + std::to_string(kind) + " is beyond the pool's 20 kinds");
    if (total > kPoolCopies)
      Fail(pointer, "kind " + std::to_string(kind) + ": " + std::to_string(total) +
                        " enemies, the pool holds at most 500");
  }
  return data;
}

// A point that must lie on the map.
Vec2 ReadMapPoint(const Json& v, const std::string& pointer, Vec2 size) {
  Vec2 p = ReadVec2(v, pointer);
  if (std::abs(p.x) > size.x / 2 || std::abs(p.y) > size.y / 2) Fail(pointer, "point " + PointText(p) + " lies off the map");
  return p;
}

TutorialData ReadTutorial(const Json& j, const std::string& pointer, Vec2 mapSize) {
  ObjectReader r(j, pointer);
  TutorialData t;
  t.position = ReadMapPoint(r.Get("position"), r.Child("position"), mapSize);
  const Json& watch = r.Array("watch");
  if (watch.size() != 3) Fail(r.Child("watch"), "expected 3 markers (the third is watched), got " + std::to_string(watch.size()));
  for (size_t i = 0; i < watch.size(); ++i)
    t.watch.push_back(ReadMapPoint(watch[i], r.Child("watch") + "/" + std::to_string(i), mapSize));
  t.radiusCheckEnemy = r.Float("radiusCheckEnemy", t.radiusCheckEnemy);
  if (t.radiusCheckEnemy <= 0 || t.radiusCheckEnemy > 10) Fail(r.Child("radiusCheckEnemy"), "must be in (0, 10], got " + Num(t.radiusCheckEnemy));
  t.speedMoveHand = r.Float("speedMoveHand", t.speedMoveHand);
  if (t.speedMoveHand <= 0 || t.speedMoveHand > 100) Fail(r.Child("speedMoveHand"), "must be in (0, 100], got " + Num(t.speedMoveHand));
  r.RefuseUnknownFields();
  return t;
}

// {"arrows": {...}, "movers": [{...}]}: both optional, the arrows on with their usual timings by default.
DecorationData ReadDecorations(const Json& j, const std::string& pointer) {
  ObjectReader r(j, pointer);
  DecorationData d;
  if (r.Has("arrows")) {
    ObjectReader a(r.Get("arrows"), r.Child("arrows"));
    RoadArrowData& arrows = d.arrows;
    arrows.numberRowInOneRoad = a.Int("numberRowInOneRoad", arrows.numberRowInOneRoad);
    if (arrows.numberRowInOneRoad < 0 || arrows.numberRowInOneRoad > 10)
      Fail(a.Child("numberRowInOneRoad"), "must be in 0..10, got " + std::to_string(arrows.numberRowInOneRoad));
    arrows.speedMove = a.Int("speedMove", arrows.speedMove);
    if (arrows.speedMove < 1 || arrows.speedMove > 40)
      Fail(a.Child("speedMove"), "must be in 1..40, got " + std::to_string(arrows.speedMove));
    arrows.speedRotation = a.Float("speedRotation", arrows.speedRotation);
    if (arrows.speedRotation < 0) Fail(a.Child("speedRotation"), "must not be negative, got " + Num(arrows.speedRotation));
    a.RefuseUnknownFields();
  }
  if (r.Has("movers")) {
    const Json& list = r.Array("movers");
    for (size_t i = 0; i < list.size(); ++i) {
      ObjectReader m(list[i], r.Child("movers") + "/" + std::to_string(i));
      RoadMoverData mover;
      mover.sprite = m.String("sprite");
      const bool plain = !mover.sprite.empty() && std::all_of(mover.sprite.begin(), mover.sprite.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
      });
      if (!plain) Fail(m.Child("sprite"), "expected a picture name of a-z, 0-9 and _, got \"" + mover.sprite + "\"");
      mover.count = m.Int("count", mover.count);
      if (mover.count < 0 || mover.count > 20) Fail(m.Child("count"), "must be in 0..20, got " + std::to_string(mover.count));
      mover.speedMove = m.Float("speedMove", mover.speedMove);
      if (mover.speedMove < 0 || mover.speedMove > 50)
        Fail(m.Child("speedMove"), "must be in [0, 50], got " + Num(mover.speedMove));
      mover.speedRotate = m.Float("speedRotate", mover.speedRotate);
      if (mover.speedRotate < 0) Fail(m.Child("speedRotate"), "must not be negative, got " + Num(mover.speedRotate));
      mover.scale = m.Float("scale", mover.scale);
      if (mover.scale <= 0 || mover.scale > 5) Fail(m.Child("scale"), "must be above 0 and at most 5, got " + Num(mover.scale));
      m.RefuseUnknownFields();
      d.movers.push_back(mover);
    }
  }
  r.RefuseUnknownFields();
  return d;
}

// The waves as a JSON list, or as the wave generator's text form pasted in as one string.
CrateDataMap ReadMapWaves(const Json& v, const std::string& pointer, int enemyKinds) {
  if (!v.is_string()) return ReadWaves(ArrayAt(v, pointer), pointer, enemyKinds);
  std::string error;
  std::optional<CrateDataMap> text = ReadWaveText(v.get<std::string>(), error);
  if (!text) Fail(pointer, "wave text: " + error);
  Json list = Json::array();
  for (const LisParaInWave& w : text->parameterMap) {
    Json wave = Json::array();
    for (const ParameterSortEnemy& e : w.lisEnemySortInWave)
      wave.push_back({{"kind", e.enemySort}, {"count", e.numberEnemy}, {"spacing", e.timeAppearEnemy}});
    list.push_back(std::move(wave));
  }
  return ReadWaves(list, pointer, enemyKinds);
}

MapData ReadMap(const Json& j, const std::string& file, int index, int enemyKinds) {
  ObjectReader r(j, "");
  MapData m;
  m.index = index;
  m.file = file;
  m.name = r.String("name");
  m.ground = r.String("ground", m.ground);
  if (m.ground != "grass" && m.ground != "sand" && m.ground != "snow")
    Fail(r.Child("ground"), "expected \"grass\", \"sand\" or \"snow\", got \"" + m.ground + "\"");
  if (r.Has("size")) {
    m.size = ReadVec2(r.Get("size"), r.Child("size"));
    if (m.size.x <= 0 || m.size.y <= 0) Fail(r.Child("size"), "width and height must be above 0");
  }
  m.setMoney = r.Int("setMoney", m.setMoney);
  if (m.setMoney < 0) Fail(r.Child("setMoney"), "must not be negative, got " + std::to_string(m.setMoney));
  m.helth = r.Int("helth", m.helth);
  if (m.helth <= 0) Fail(r.Child("helth"), "must be above 0, got " + std::to_string(m.helth));
  m.timeEndGame = r.Float("timeEndGame", m.timeEndGame);
  if (m.timeEndGame < 0) Fail(r.Child("timeEndGame"), "must not be negative, got " + Num(m.timeEndGame));
  m.isTurnAutomatic = r.Bool("isTurnAutomatic", m.isTurnAutomatic);
  m.numberRoadRandom = r.Int("numberRoadRandom", m.numberRoadRandom);
  if (m.numberRoadRandom < 0 || m.numberRoadRandom > 20)
    Fail(r.Child("numberRoadRandom"), "must be in 0..20, got " + std::to_string(m.numberRoadRandom));
  m.widthRoad = r.Float("widthRoad", m.widthRoad);
  if (m.widthRoad < 0 || m.widthRoad > 1) Fail(r.Child("widthRoad"), "must be in [0, 1], got " + Num(m.widthRoad));

  const Json& roads = r.Array("roads");
  if (roads.empty()) Fail(r.Child("roads"), "needs at least 1 road");
  for (size_t i = 0; i < roads.size(); ++i) m.roads.push_back(ReadRoad(roads[i], r.Child("roads") + "/" + std::to_string(i)));

  m.land = ReadAreas(r.Array("land"), r.Child("land"));
  if (r.Has("tunnels")) m.tunnels = ReadAreas(r.Array("tunnels"), r.Child("tunnels"));

  const Json& spots = r.Array("spots");
  if (spots.empty()) Fail(r.Child("spots"), "needs at least 1 spot");
  for (size_t i = 0; i < spots.size(); ++i) {
    std::string at = r.Child("spots") + "/" + std::to_string(i);
    Vec2 p = ReadVec2(spots[i], at);
    bool onLand = std::any_of(m.land.begin(), m.land.end(), [&](const AreaData& a) { return AreaContains(a, p); });
    if (!onLand) Fail(at, "spot " + PointText(p) + " lies on no land area");
    m.spots.push_back(p);
  }

  if (r.Has("tutorial")) m.tutorial = ReadTutorial(r.Get("tutorial"), r.Child("tutorial"), m.size);

  m.waves = ReadMapWaves(r.Get("waves"), r.Child("waves"), enemyKinds);
  if (r.Has("decorations")) m.decorations = ReadDecorations(r.Get("decorations"), r.Child("decorations"));
  r.RefuseUnknownFields();
  return m;
}

std::string ErrorText(const std::string& file, const DataError& e) {
  return file + ": " + (e.pointer.empty() ? "(root)" : e.pointer) + ": " + e.reason;
}

// Whole file as text; nothing when it cannot be opened.
std::optional<std::string> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string MapPath(const std::string& dataDir, int number) {
  char name[32];
  std::snprintf(name, sizeof name, "/maps/map%02d.json", number);
  return dataDir + name;
}

}  // namespace

float AreaDistance(const AreaData& area, Vec2 p) {
  Vec2 d = p - area.center;
  if (area.circle) return std::max(0.0f, d.Length() - area.radius);
  // Into the box's own frame, then the distance to an axis-aligned box.
  float a = -area.angle * kDeg2Rad;
  Vec2 local{d.x * std::cos(a) - d.y * std::sin(a), d.x * std::sin(a) + d.y * std::cos(a)};
  float ox = std::max(0.0f, std::fabs(local.x) - area.size.x / 2);
  float oy = std::max(0.0f, std::fabs(local.y) - area.size.y / 2);
  return std::sqrt(ox * ox + oy * oy);
}

bool AreaContains(const AreaData& area, Vec2 p, float margin) { return AreaDistance(area, p) <= margin; }

std::optional<std::vector<EnemyKindData>> ParseEnemies(const std::string& text, const std::string& file,
                                                       std::string& error) {
  error.clear();
  try {
    Json j = ParseText(text);
    ObjectReader r(j, "");
    const Json& list = r.Array("enemies");
    if (list.empty()) Fail(r.Child("enemies"), "needs at least 1 enemy kind");
    if (list.size() > static_cast<size_t>(kPoolKinds)) Fail(r.Child("enemies"), "more than 20 enemy kinds");
    std::vector<EnemyKindData> out;
    for (size_t i = 0; i < list.size(); ++i)
      out.push_back(ReadEnemy(list[i], r.Child("enemies") + "/" + std::to_string(i), static_cast<int>(i) + 1));
    r.RefuseUnknownFields();
    return out;
  } catch (const DataError& e) {
    error = ErrorText(file, e);
  } catch (const std::exception& e) {
    error = file + ": (root): " + e.what();
  }
  return std::nullopt;
}

std::optional<MapData> ParseMap(const std::string& text, const std::string& file, int index, int enemyKinds,
                                std::string& error) {
  error.clear();
  try {
    return ReadMap(ParseText(text), file, index, enemyKinds);
  } catch (const DataError& e) {
    error = ErrorText(file, e);
  } catch (const std::exception& e) {
    error = file + ": (root): " + e.what();
  }
  return std::nullopt;
}

GameData LoadGameData(const std::string& dataDir) {
  GameData data;
  data.dataDir = dataDir;
  std::string enemiesFile = dataDir + "/enemies.json";
  if (std::optional<std::string> text = ReadFile(enemiesFile)) {
    if (auto enemies = ParseEnemies(*text, enemiesFile, data.enemiesError)) data.enemies = std::move(*enemies);
  } else {
    data.enemiesError = enemiesFile + ": (root): cannot open the file";
  }
  // Without enemy kinds every wave would be refused, which is the right outcome: no map is playable.
  int kinds = static_cast<int>(data.enemies.size());
  for (int number = 1;; ++number) {
    std::string file = MapPath(dataDir, number);
    std::optional<std::string> text = ReadFile(file);
    if (!text) break;
    std::string error;
    data.maps.push_back(ParseMap(*text, file, number, kinds, error));
    data.mapErrors.push_back(error);
  }
  return data;
}

std::string DefaultDataDir() {
  const char* env = std::getenv("BRAKMOOR_DATA");
  if (env && *env) return env;
  // An installed game reads the data it was installed with, never a source tree.
  if (std::filesystem::path share = InstalledShareDir(); !share.empty()) return (share / "data").string();
  return BRAKMOOR_SOURCE_DIR "/data";
}

}  // namespace bm

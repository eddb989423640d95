// Loads and checks the designer data of a battle: data/enemies.json and data/maps/mapNN.json.
#include "scenes/game_data.h"

#include "battle/wave_text.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <system_error>
#include <thread>
#include <utility>
#include <filesystem>

#include "platform/asset_dir.h"

#include "engine/data_reader.h"

namespace bm {
namespace {

// The enemy pool holds 20 kinds of 500 copies each.
constexpr int kPoolKinds = 20;
// Applies twice in ReadWaves: to the count of a single entry and to a kind's total over the whole
// map.
constexpr int kPoolCopies = 500;
// Road control points must lie in this generous box around the 13.66 x 10.24 map.
constexpr float kPointLimitX = 12;
// Half the map is 6.83 by 5.12, so roads may begin and end well outside the picture. ReadRoad's
// message spells both limits out as text and has to follow any change here.
constexpr float kPointLimitY = 10;
// A road's control points may not all sit closer together than this (world units).
constexpr float kMinRoadLength = 0.01f;
// Entries a map may list: each is built into objects (and roads into thousands of path points).
constexpr size_t kMaxRoads = 20;
// These caps go to the array reads, so an oversized list is refused before its entries are
// converted.
constexpr size_t kMaxRoadPoints = 200;
constexpr size_t kMaxAreas = 500;
constexpr size_t kMaxSpots = 100;
constexpr size_t kMaxWaves = 500;
constexpr size_t kMaxMovers = 50;

// Does not return, so code after a check can rely on the checked condition without an else branch.
// The pointer names the place in the JSON that the message is about.
[[noreturn]] void Fail(const std::string& pointer, std::string reason) { DataFail(pointer, std::move(reason)); }
std::string Num(double v) { return DataNum(v); }
std::string PointText(Vec2 p) { return "(" + Num(p.x) + ", " + Num(p.y) + ")"; }

// The list position fixes the kind number, because waves refer to enemies by it: an entry with
// kind 3 in second place is refused with "expected kind 2". Optional fields pass the struct's
// current value as the default, so the defaults live in EnemyKindData alone.
EnemyKindData ReadEnemy(const Json& j, const std::string& pointer, int expectedKind) {
  DataObject r(j, pointer);
  EnemyKindData e;
  // The whole int range is accepted here so that a wrong number reaches the more helpful message
  // below.
  e.kind = r.Int("kind", {INT32_MIN, INT32_MAX});
  if (e.kind != expectedKind)
    Fail(r.Child("kind"), "expected kind " + std::to_string(expectedKind) + " (kinds run 1..N in order), got " +
                              std::to_string(e.kind));
  e.name = r.String("name");
  if (e.name.empty()) Fail(r.Child("name"), "must not be empty");
  e.heart = r.Float("heart", kHealthRange);
  e.getMoney = r.Int("getMoney", kMoneyRange);
  e.speedMove = r.Float("speedMove", kSpeedRange, e.speedMove);
  e.speedRotation = r.Float("speedRotation", kTurnRange, e.speedRotation);
  e.isBoat = r.Bool("isBoat", e.isBoat);
  e.timeWaiteBoat = r.Float("timeWaiteBoat", kTimeRange, e.timeWaiteBoat);
  e.timeBurn = r.Float("timeBurn", kTimeRange, e.timeBurn);
  if (r.Has("posShadow")) {
    const std::string at = r.Child("posShadow");
    const Json& v = r.Get("posShadow");
    if (!v.is_array() || v.size() < 2 || v.size() > 3) Fail(at, "expected [x, y] or [x, y, z]");
    std::vector<float> n = ReadFloats(v, at, 2, 3, kWorldRange);
    // A two-number offset gets z = 0.
    e.posShadow = Vec3(n[0], n[1], n.size() > 2 ? n[2] : 0.0f);
  }
  e.size = r.Float("size", kRadiusRange, e.size);
  if (r.Has("color")) e.color = ReadHexColor(r.Get("color"), r.Child("color"));
  // Comes after all the reads, so that a misspelt optional field is reported instead of quietly
  // leaving its default in force.
  r.RefuseUnknownFields();
  return e;
}

// A land area or tunnel: {"box": {"center", "size", "angle"}} or {"circle": {"center", "radius"}}.
AreaData ReadArea(const Json& j, const std::string& pointer) {
  DataObject outer(j, pointer);
  bool box = outer.Has("box"), circle = outer.Has("circle");
  // Equal flags mean that both shapes were given or neither was; each case is ambiguous and
  // refused.
  if (box == circle) Fail(pointer, "expected exactly one of \"box\" or \"circle\"");
  AreaData a;
  a.circle = circle;
  const std::string key = circle ? "circle" : "box";
  DataObject r = outer.Object(key);
  outer.RefuseUnknownFields();
  a.center = ReadVec2(r.Get("center"), r.Child("center"));
  if (circle) {
    a.radius = r.Float("radius", kRadiusRange);
  } else {
    a.size = ReadVec2(r.Get("size"), r.Child("size"), kSizeRange);
    // The angle is in degrees, as AreaDistance converts it to radians, and may cover up to ten
    // full turns either way.
    a.angle = r.Float("angle", {-3600, 3600}, 0);
  }
  r.RefuseUnknownFields();
  return a;
}

// The index is added to the pointer so that a message names the exact entry. An empty list gives
// no areas and is no error here.
std::vector<AreaData> ReadAreas(const Json& list, const std::string& pointer) {
  std::vector<AreaData> out;
  for (size_t i = 0; i < list.size(); ++i) out.push_back(ReadArea(list[i], pointer + "/" + std::to_string(i)));
  return out;
}

// The length is the sum of the distances between neighbouring points. Repeated points are
// therefore fine as long as some pair differs: (0,0), (0,0), (1,0) has length 1, while three equal
// points have length 0 and are refused.
RoadData ReadRoad(const Json& j, const std::string& pointer) {
  DataObject r(j, pointer);
  RoadData road;
  const Json& points = r.Array("points", kMaxRoadPoints);
  if (points.size() < 2)
    Fail(r.Child("points"), "needs at least 2 points, has " + std::to_string(points.size()));
  float length = 0;
  for (size_t i = 0; i < points.size(); ++i) {
    std::string at = r.Child("points") + "/" + std::to_string(i);
    Vec2 p = ReadVec2(points[i], at);
    // Points exactly on a limit are accepted.
    if (std::fabs(p.x) > kPointLimitX || std::fabs(p.y) > kPointLimitY)
      Fail(at, "point " + PointText(p) + " lies outside the map's bounds (|x| <= 12, |y| <= 10)");
    if (!road.points.empty()) length += Vec2::Distance(road.points.back(), p);
    road.points.push_back(p);
  }
  // Enemies on a road of no length would leave the map the moment they appear.
  if (length < kMinRoadLength) Fail(r.Child("points"), "needs at least 2 distinct points (the road has no length)");
  road.water = r.Bool("water", false);
  r.RefuseUnknownFields();
  return road;
}

// Builds the waves in order while adding up each kind's enemies, then checks the sums against the
// pool once the whole list is known. With enemyKinds at 0 every entry is refused.
CrateDataMap ReadWaves(const Json& list, const std::string& pointer, int enemyKinds) {
  if (list.empty()) Fail(pointer, "needs at least 1 wave");
  if (list.size() > kMaxWaves)
    Fail(pointer, "has " + std::to_string(list.size()) + " waves, at most " + std::to_string(kMaxWaves) + " allowed");
  CrateDataMap data;
  std::map<int, std::int64_t> totals;  // kind -> enemies over the whole map
  std::map<int, std::string> firstUse;  // kind -> where it first appears
  for (size_t w = 0; w < list.size(); ++w) {
    std::string wavePointer = pointer + "/" + std::to_string(w);
    const Json& entries = ReadArray(list[w], wavePointer);
    if (entries.empty()) Fail(wavePointer, "a wave needs at least 1 entry");
    LisParaInWave wave;
    std::set<int> kindsInWave;
    for (size_t e = 0; e < entries.size(); ++e) {
      DataObject r(entries[e], wavePointer + "/" + std::to_string(e));
      ParameterSortEnemy entry;
      entry.enemySort = r.Int("kind", {INT32_MIN, INT32_MAX});
      if (entry.enemySort < 1 || entry.enemySort > enemyKinds)
        Fail(r.Child("kind"), "kind " + std::to_string(entry.enemySort) + " has no enemy template (" +
                                  std::to_string(enemyKinds) + " kinds)");
      // A kind may come back in later waves but only once within one, since the set starts empty
      // for each wave.
      if (!kindsInWave.insert(entry.enemySort).second)
        Fail(r.Child("kind"), "kind " + std::to_string(entry.enemySort) + " is listed twice in this wave");
      // This limits one entry only. Two waves with 300 of the same kind both pass here and are
      // caught by the total of 600 below.
      entry.numberEnemy = r.Int("count", {1, kPoolCopies});
      entry.timeAppearEnemy = r.Float("spacing", {0, 30, true}, entry.timeAppearEnemy);
      r.RefuseUnknownFields();
      totals[entry.enemySort] += entry.numberEnemy;
      // emplace leaves an existing entry alone, so the pointer keeps naming the first use.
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
    // The message points at the whole list, as no single entry is to blame for a sum.
    if (total > kPoolCopies)
      Fail(pointer, "kind " + std::to_string(kind) + ": " + std::to_string(total) +
                        " enemies, the pool holds at most 500");
  }
  return data;
}

// A point that must lie on the map.
Vec2 ReadMapPoint(const Json& v, const std::string& pointer, Vec2 size) {
  // The map is centred on the origin, so a width of 13.66 allows x from -6.83 to 6.83, edges
  // included.
  Vec2 p = ReadVec2(v, pointer);
  if (std::abs(p.x) > size.x / 2 || std::abs(p.y) > size.y / 2) Fail(pointer, "point " + PointText(p) + " lies off the map");
  return p;
}

// Needs the map's final size, so ReadMap calls it after reading "size".
TutorialData ReadTutorial(const Json& j, const std::string& pointer, Vec2 mapSize) {
  DataObject r(j, pointer);
  TutorialData t;
  t.position = ReadMapPoint(r.Get("position"), r.Child("position"), mapSize);
  const Json& watch = r.Array("watch");
  if (watch.size() != 3) Fail(r.Child("watch"), "expected 3 markers (the third is watched), got " + std::to_string(watch.size()));
  for (size_t i = 0; i < watch.size(); ++i)
    t.watch.push_back(ReadMapPoint(watch[i], r.Child("watch") + "/" + std::to_string(i), mapSize));
  t.radiusCheckEnemy = r.Float("radiusCheckEnemy", {0, 10, true}, t.radiusCheckEnemy);
  t.speedMoveHand = r.Float("speedMoveHand", kSpeedRange, t.speedMoveHand);
  if (r.Has("captions")) {
    DataObject c = r.Object("captions");
    TutorialData::Captions& k = t.captions;
    // Each pair ties a JSON key to the caption it fills. The current text is passed as the
    // default, so a caption that is not given keeps its standard wording.
    for (auto [key, field] : {std::pair{"place", &k.place}, {"tapTower", &k.tapTower}, {"upgrade", &k.upgrade},
                              {"hellFire", &k.hellFire}, {"weakest", &k.weakest}, {"airStrike", &k.airStrike}})
      *field = c.String(key, *field);
    c.RefuseUnknownFields();
  }
  r.RefuseUnknownFields();
  return t;
}

// {"arrows": {...}, "movers": [{...}]}: both optional, the arrows on with their usual timings by default.
DecorationData ReadDecorations(const Json& j, const std::string& pointer) {
  DataObject r(j, pointer);
  DecorationData d;
  if (r.Has("arrows")) {
    DataObject a = r.Object("arrows");
    RoadArrowData& arrows = d.arrows;
    // Zero is a valid value and turns the arrows off, since BuildDecorations places a row only for
    // counts above 0.
    arrows.numberRowInOneRoad = a.Int("numberRowInOneRoad", {0, 10}, arrows.numberRowInOneRoad);
    arrows.speedMove = a.Int("speedMove", {1, 40}, arrows.speedMove);
    arrows.speedRotation = a.Float("speedRotation", kTurnRange, arrows.speedRotation);
    a.RefuseUnknownFields();
  }
  if (r.Has("movers")) {
    const Json& list = r.Array("movers", kMaxMovers);
    for (size_t i = 0; i < list.size(); ++i) {
      DataObject m(list[i], r.Child("movers") + "/" + std::to_string(i));
      RoadMoverData mover;
      mover.sprite = m.String("sprite");
      // The empty check is needed because all_of is true for an empty string. "car_2" passes;
      // "Car.png" fails on the capital letter and the dot.
      const bool plain = !mover.sprite.empty() && std::all_of(mover.sprite.begin(), mover.sprite.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
      });
      if (!plain) Fail(m.Child("sprite"), "expected a picture name of a-z, 0-9 and _, got \"" + mover.sprite + "\"");
      // A count of 0 keeps the entry in the data but places no mover.
      mover.count = m.Int("count", {0, 20}, mover.count);
      mover.speedMove = m.Float("speedMove", {0, 50}, mover.speedMove);
      mover.speedRotate = m.Float("speedRotate", kTurnRange, mover.speedRotate);
      mover.scale = m.Float("scale", {0, 5, true}, mover.scale);
      mover.water = m.Bool("water", mover.water);
      m.RefuseUnknownFields();
      d.movers.push_back(mover);
    }
  }
  r.RefuseUnknownFields();
  return d;
}

// The waves as a JSON list, or as the wave generator's text form pasted in as one string.
CrateDataMap ReadMapWaves(const Json& v, const std::string& pointer, int enemyKinds) {
  // Text waves are turned into the same JSON shape and sent through ReadWaves, so both forms obey
  // the same limits. For the text form, the pointers in messages then count waves and entries of
  // the converted list.
  if (!v.is_string()) return ReadWaves(ReadArray(v, pointer), pointer, enemyKinds);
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

// The order of reads matters: the size comes before the tutorial, whose points are checked against
// it, and the land before the spots. The first failed check ends the reading of this map.
MapData ReadMap(const Json& j, const std::string& file, int index, int enemyKinds) {
  DataObject r(j, "");
  MapData m;
  m.index = index;
  m.file = file;
  m.name = r.String("name");
  m.ground = r.String("ground", m.ground);
  if (m.ground != "grass" && m.ground != "sand" && m.ground != "snow")
    Fail(r.Child("ground"), "expected \"grass\", \"sand\" or \"snow\", got \"" + m.ground + "\"");
  if (r.Has("size")) m.size = ReadVec2(r.Get("size"), r.Child("size"), kSizeRange);
  m.setMoney = r.Int("setMoney", kMoneyRange, m.setMoney);
  m.helth = r.Int("helth", kPlayerHealthRange, m.helth);
  m.enemyHealth = r.Float("enemyHealth", kFactorRange, m.enemyHealth);
  m.timeEndGame = r.Float("timeEndGame", kTimeRange, m.timeEndGame);
  m.isTurnAutomatic = r.Bool("isTurnAutomatic", m.isTurnAutomatic);
  m.numberRoadRandom = r.Int("numberRoadRandom", {0, 20}, m.numberRoadRandom);
  m.widthRoad = r.Float("widthRoad", {0, 1}, m.widthRoad);

  const Json& roads = r.Array("roads", kMaxRoads);
  if (roads.empty()) Fail(r.Child("roads"), "needs at least 1 road");
  for (size_t i = 0; i < roads.size(); ++i) m.roads.push_back(ReadRoad(roads[i], r.Child("roads") + "/" + std::to_string(i)));

  // Land is read without a presence check because the spots depend on it; tunnels may be left out.
  m.land = ReadAreas(r.Array("land", kMaxAreas), r.Child("land"));
  if (r.Has("tunnels")) m.tunnels = ReadAreas(r.Array("tunnels", kMaxAreas), r.Child("tunnels"));

  const Json& spots = r.Array("spots", kMaxSpots);
  if (spots.empty()) Fail(r.Child("spots"), "needs at least 1 spot");
  for (size_t i = 0; i < spots.size(); ++i) {
    std::string at = r.Child("spots") + "/" + std::to_string(i);
    Vec2 p = ReadVec2(spots[i], at);
    // One matching area is enough, so spots may lie where several land areas overlap.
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

// Numbers are padded to two digits: 3 gives "/maps/map03.json" and 12 gives "/maps/map12.json".
std::string MapPath(const std::string& dataDir, int number) {
  char name[32];
  std::snprintf(name, sizeof name, "/maps/map%02d.json", number);
  return dataDir + name;
}

}  // namespace

// Gives 0 for a point inside or on the edge, otherwise the shortest distance to the outline.
float AreaDistance(const AreaData& area, Vec2 p) {
  Vec2 d = p - area.center;
  if (area.circle) return std::max(0.0f, d.Length() - area.radius);
  // Into the box's own frame, then the distance to an axis-aligned box.
  float a = -area.angle * kDeg2Rad;
  // Rotating by the negative angle undoes the box's turn. For a box of 4 by 2 at the origin turned
  // 90 degrees, the point (0, 3) becomes (3, 0); it is 3 - 2 = 1 past the half width and within
  // the half height, so the distance is 1.
  Vec2 local{d.x * std::cos(a) - d.y * std::sin(a), d.x * std::sin(a) + d.y * std::cos(a)};
  float ox = std::max(0.0f, std::fabs(local.x) - area.size.x / 2);
  float oy = std::max(0.0f, std::fabs(local.y) - area.size.y / 2);
  return std::sqrt(ox * ox + oy * oy);
}

// The margin widens the area on all sides: with 0.5, a point half a unit outside still counts.
// Around a box's corners the widened outline is round, because the test uses true distance.
bool AreaContains(const AreaData& area, Vec2 p, float margin) { return AreaDistance(area, p) <= margin; }

std::optional<std::vector<EnemyKindData>> ParseEnemies(const std::string& text, const std::string& file,
                                                       std::string& error) {
  return ReadDataText<std::vector<EnemyKindData>>(text, file, error, [](const Json& j) {
    DataObject r(j, "");
    const Json& list = r.Array("enemies");
    if (list.empty()) Fail(r.Child("enemies"), "needs at least 1 enemy kind");
    // The pool has one row per kind, so more kinds than rows could not be held.
    if (list.size() > static_cast<size_t>(kPoolKinds)) Fail(r.Child("enemies"), "more than 20 enemy kinds");
    std::vector<EnemyKindData> out;
    for (size_t i = 0; i < list.size(); ++i)
      out.push_back(ReadEnemy(list[i], r.Child("enemies") + "/" + std::to_string(i), static_cast<int>(i) + 1));
    r.RefuseUnknownFields();
    return out;
  });
}

// enemyKinds must be the number of kinds actually loaded, as wave entries are checked against it.
std::optional<MapData> ParseMap(const std::string& text, const std::string& file, int index, int enemyKinds,
                                std::string& error) {
  return ReadDataText<MapData>(text, file, error,
                               [&](const Json& j) { return ReadMap(j, file, index, enemyKinds); });
}

// Works in three steps: enemies first, because the maps are checked against their count, then all
// map files read one after another, then parsing shared between threads. Problems are collected in
// the error fields, so one bad map does not stop the others from loading.
GameData LoadGameData(const std::string& dataDir) {
  GameData data;
  data.dataDir = dataDir;
  std::string enemiesFile = dataDir + "/enemies.json";
  if (std::optional<std::string> text = ReadDataFile(enemiesFile, data.enemiesError)) {
    if (auto enemies = ParseEnemies(*text, enemiesFile, data.enemiesError)) data.enemies = std::move(*enemies);
  }
  // Without enemy kinds every wave would be refused, which is the right outcome: no map is playable.
  int kinds = static_cast<int>(data.enemies.size());
  // Map numbers are consecutive; the first one that does not exist ends the list. One that exists
  // but cannot be read (not a regular file, too large) keeps its slot with its error.
  std::vector<std::optional<std::string>> texts;
  for (int number = 1; number <= kMaxMapFiles; ++number) {
    std::string error;
    bool missing = false;
    std::optional<std::string> text = ReadDataFile(MapPath(dataDir, number), error, &missing);
    // Leaves before anything is stored, so the missing number gets no slot. Otherwise text and
    // error are added together, which keeps index i standing for map i + 1 in both lists.
    if (missing) break;
    texts.push_back(std::move(text));
    data.mapErrors.push_back(error);
  }
  // Each map is parsed and checked on its own, so a few threads share them; every result keeps its
  // slot, so the list and its messages are the same as one thread's.
  data.maps.resize(texts.size());
  // The lists have their full length before any thread starts and do not grow afterwards, so
  // threads writing to different slots need no lock.
  std::atomic<size_t> next{0};
  auto work = [&] {
    // The atomic increment hands out each index once, whichever thread asks. A thread stops when
    // it draws an index past the end.
    for (size_t i = next++; i < texts.size(); i = next++) {
      const int number = static_cast<int>(i) + 1;
      // A file that could not be read is skipped: its map slot stays empty and the read error
      // stored earlier remains.
      if (texts[i]) data.maps[i] = ParseMap(*texts[i], MapPath(dataDir, number), number, kinds, data.mapErrors[i]);
    }
  };
  const unsigned cores = std::thread::hardware_concurrency();
  // One helper per four maps, at most three, with one core left for this thread. Ten maps on eight
  // cores give min(2, 3) = 2 helpers; three maps give none. A core count reported as 0, meaning
  // unknown, also gives none.
  const size_t helpers = std::min<size_t>(texts.size() / 4, cores > 1 ? std::min(cores - 1, 3u) : 0u);
  std::vector<std::thread> threads;
  try {
    for (size_t t = 0; t < helpers; ++t) threads.emplace_back(work);
  } catch (const std::system_error&) {
    // No threads to be had: this one parses the rest.
  }
  // This thread takes part as well, so every map is parsed even when no helper was started.
  work();
  // The helpers use this function's local variables by reference, so all of them must finish
  // before it returns. Destroying a thread that was not joined would also end the program.
  for (std::thread& t : threads) t.join();
  return data;
}

// The environment variable wins, then the installed share folder, then the source tree. A variable
// that is set but empty counts as not set.
std::string DefaultDataDir() {
  const char* env = std::getenv("BRAKMOOR_DATA");
  if (env && *env) return env;
  // An installed game reads the data it was installed with, never a source tree.
  if (std::filesystem::path share = InstalledShareDir(); !share.empty()) return (share / "data").string();
  return BRAKMOOR_SOURCE_DIR "/data";
}

}  // namespace bm

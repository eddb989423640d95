// Tests for the battle's designer data: the shipped files, the loader's refusals and the folder walk.
#include "scenes/game_data.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <tuple>

namespace bm {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// Half the map's width and height around the origin. Road ends may lie beyond these limits, as in
// the base map below, where a road starts at x = -7.
constexpr float kHalfWidth = 6.83f, kHalfHeight = 5.12f;
// Land keeps this much room from a road's control polyline: the road's own width, its random
// variants and the spline's bulge between control points all fit inside it.
constexpr float kLandClearance = 0.45f;

// The data is loaded on the first call and then shared by the shipped-data tests. It is const, so
// no test can change what another one reads.
const GameData& Shipped() {
  static const GameData data = LoadGameData(BRAKMOOR_SOURCE_DIR "/data");
  return data;
}

// Projects p onto the line through a and b and clamps the result to the segment. With a = (0, 0),
// b = (4, 0) and p = (6, 0), t is 24 / 16 = 1.5, clamped to 1, so the distance is 2, measured from
// b. The two ends must differ, because the division is by the squared length.
float SegmentDistance(Vec2 p, Vec2 a, Vec2 b) {
  Vec2 ab = b - a;
  float t = std::clamp(Vec2::Dot(p - a, ab) / ab.SqrLength(), 0.0f, 1.0f);
  return Vec2::Distance(p, a + ab * t);
}

// Takes the smallest distance over the road's segments. A road with fewer than two points has no
// segment and gives the starting value 1e9.
float RoadDistance(Vec2 p, const RoadData& road) {
  float best = 1e9f;
  // Writing i + 1 < size instead of i < size - 1 matters for an empty list, where the unsigned
  // subtraction would wrap to a huge count.
  for (size_t i = 0; i + 1 < road.points.size(); ++i)
    best = std::min(best, SegmentDistance(p, road.points[i], road.points[i + 1]));
  return best;
}

// Points along a road's control polyline, about 0.02 units apart.
std::vector<Vec2> SampleRoad(const RoadData& road) {
  // Both ends of each segment are included, so an inner control point appears twice. That does not
  // matter to the callers, which only ask whether some point lies in an area.
  std::vector<Vec2> out;
  for (size_t i = 0; i + 1 < road.points.size(); ++i) {
    Vec2 a = road.points[i], b = road.points[i + 1];
    // The division is cut to a whole number: a segment 0.05 long gives n = 2 and three points
    // 0.025 apart. The minimum of 1 keeps both ends of a very short segment and prevents a
    // division by zero below.
    int n = std::max(1, static_cast<int>(Vec2::Distance(a, b) / 0.02f));
    for (int k = 0; k <= n; ++k) out.push_back(a + (b - a) * (static_cast<float>(k) / static_cast<float>(n)));
  }
  return out;
}

// One coordinate at or past its limit is enough, so points outside the map count as well.
bool AtEdge(Vec2 p) { return std::fabs(p.x) >= kHalfWidth || std::fabs(p.y) >= kHalfHeight; }

TEST(ShippedDataTest, LoadsWithTheEnemyTableAndTheFirstThreeMaps) {
  const GameData& d = Shipped();
  ASSERT_EQ(d.enemiesError, "");
  ASSERT_EQ(d.enemies.size(), 17u);
  // Expected heart and getMoney; row i belongs to kind i + 1.
  const std::pair<float, int> table[17] = {{50, 2},      {250, 4},     {500, 8},      {1000, 16},    {2000, 30},
                                           {400, 8},     {4000, 40},   {7000, 60},    {13000, 90},   {23000, 130},
                                           {35000, 180}, {68000, 240}, {105000, 300}, {200000, 350}, {400000, 410},
                                           {680000, 500}, {1000000, 500}};
  // Equal colours collapse into one entry, so a final size of 17 proves that no two kinds share
  // one.
  std::set<std::tuple<float, float, float>> colours;
  int boats = 0;
  for (size_t i = 0; i < 17; ++i) {
    const EnemyKindData& e = d.enemies[i];
    // Kind k must sit at index k - 1, because the tests below look up a wave's kind as
    // enemies[enemySort - 1].
    EXPECT_EQ(e.kind, static_cast<int>(i) + 1);
    EXPECT_EQ(e.heart, table[i].first) << "kind " << e.kind;
    EXPECT_EQ(e.getMoney, table[i].second) << "kind " << e.kind;
    // Solved for the speed, this asks for a speedMove of at least 2.3 / 1.36, about 1.69.
    EXPECT_GE(e.speedMove * 1.36f / 2.3f, 1.0f) << "kind " << e.kind << " would never step forward";
    colours.insert({e.color.r, e.color.g, e.color.b});
    if (e.isBoat) {
      ++boats;
      EXPECT_GE(e.timeWaiteBoat, 0.5f);
      EXPECT_LE(e.timeWaiteBoat, 1.5f);
    }
  }
  EXPECT_EQ(colours.size(), 17u) << "every kind has its own colour";
  EXPECT_GE(boats, 4);
  EXPECT_LE(boats, 5);

  // Only a lower bound, since this test looks at the first three maps; the campaign test below
  // checks the full count.
  ASSERT_GE(d.maps.size(), 3u);
  struct Expect { const char* name; const char* ground; int money; size_t waves; int maxKind; };
  const Expect expect[3] = {{"Green Meadow", "grass", 120, 10, 3},
                            {"Twin Fords", "sand", 260, 14, 6},
                            {"Harbour Tunnel", "grass", 600, 16, 8}};
  for (size_t i = 0; i < 3; ++i) {
    ASSERT_EQ(d.mapErrors[i], "");
    // This must stop the test on failure, because the slot is dereferenced on the next line.
    ASSERT_TRUE(d.maps[i].has_value());
    const MapData& m = *d.maps[i];
    EXPECT_EQ(m.index, static_cast<int>(i) + 1);
    EXPECT_EQ(m.name, expect[i].name);
    EXPECT_EQ(m.ground, expect[i].ground);
    EXPECT_EQ(m.setMoney, expect[i].money);
    EXPECT_EQ(m.waves.parameterMap.size(), expect[i].waves);
    // The highest kind number sent by any wave, which pins how strong the map's enemies get.
    int maxKind = 0;
    for (const LisParaInWave& w : m.waves.parameterMap)
      for (const ParameterSortEnemy& e : w.lisEnemySortInWave) maxKind = std::max(maxKind, e.enemySort);
    EXPECT_EQ(maxKind, expect[i].maxKind) << m.name;
  }
}

// The campaign: every file loads, health goes down, stronger land kinds first come on later maps
// (never before a lower-numbered one), boats sail exactly where there is water, and the maps differ in
// ground and in their one to four road groups.
TEST(ShippedDataTest, TwentyTwoMapsMakeARisingCampaign) {
  const GameData& d = Shipped();
  ASSERT_EQ(d.maps.size(), 22u);
  std::set<std::string> grounds, names;
  std::set<size_t> groupCounts;
  // Boats are left out of this table, as their first appearance depends on where the water roads
  // are.
  std::map<int, int> firstMap;  // land kind -> the first map that sends it
  // Starts high so that the first map's health passes the comparison with its predecessor;
  // afterwards it holds the health of the map before.
  int lastHelth = 1000;
  for (size_t i = 0; i < d.maps.size(); ++i) {
    SCOPED_TRACE("map " + std::to_string(i + 1));
    ASSERT_EQ(d.mapErrors[i], "");
    ASSERT_TRUE(d.maps[i].has_value());
    const MapData& m = *d.maps[i];
    grounds.insert(m.ground);
    names.insert(m.name);
    groupCounts.insert(m.roads.size());
    // One water road is enough to call for boats. The flag is compared with whether any wave of
    // the same map sends a boat kind, so water without boats fails just as boats without water do.
    const bool water = std::any_of(m.roads.begin(), m.roads.end(), [](const RoadData& r) { return r.water; });
    bool boats = false;
    for (const LisParaInWave& w : m.waves.parameterMap)
      for (const ParameterSortEnemy& e : w.lisEnemySortInWave) {
        const bool boat = d.enemies[static_cast<size_t>(e.enemySort - 1)].isBoat;
        // emplace leaves an existing entry alone. As the maps are visited in order, the number
        // that stays is the earliest map for that kind.
        if (!boat) firstMap.emplace(e.enemySort, static_cast<int>(i) + 1);
        boats = boats || boat;
      }
    EXPECT_EQ(boats, water) << "boats come exactly where a water road runs";
    EXPECT_LE(m.helth, lastHelth);
    lastHelth = m.helth;
  }
  // The loop allows neighbouring maps to have equal health, so this adds that the last map must
  // really have less than the first.
  EXPECT_LT(lastHelth, d.maps[0]->helth);
  int lastFirst = 0;  // kinds are numbered by strength: each first comes no earlier than the one before
  // The map iterates by rising kind number. If kind 3 first came on map 2 and kind 4 on map 1,
  // kind 4 would fail here; two kinds that start on the same map pass.
  for (const auto& [kind, first] : firstMap) {
    EXPECT_GE(first, lastFirst) << "kind " << kind;
    lastFirst = first;
  }
  EXPECT_GE(firstMap.size(), 7u);
  // Compares the entries by the map number they hold, not by the kind, and takes the latest debut.
  EXPECT_GT(std::max_element(firstMap.begin(), firstMap.end(), [](auto x, auto y) { return x.second < y.second; })->second, 3)
      << "some kind is new after the first maps";
  EXPECT_EQ(grounds.size(), 3u);
  EXPECT_EQ(names.size(), 22u);
  // Comparing whole sets demands that each of the four counts occurs somewhere and that no other
  // count does.
  EXPECT_EQ(groupCounts, (std::set<size_t>{1, 2, 3, 4}));
}

// Every enemy kind of the table marches somewhere in the campaign, and every map has waves of its own:
// no two maps share a wave list, nor more than two waves at the same place in it.
TEST(ShippedDataTest, EveryEnemyKindAppearsAndNoTwoMapsShareTheirWaves) {
  const GameData& d = Shipped();
  std::set<int> kinds;
  for (const auto& m : d.maps)
    for (const LisParaInWave& w : m->waves.parameterMap)
      for (const ParameterSortEnemy& e : w.lisEnemySortInWave) kinds.insert(e.enemySort);
  for (int k = 1; k <= 17; ++k) EXPECT_TRUE(kinds.count(k)) << "kind " << k << " never appears";
  // Two waves are the same when they list the same entries in the same order; the same entries in
  // another order count as a different wave.
  auto same = [](const LisParaInWave& a, const LisParaInWave& b) {
    if (a.lisEnemySortInWave.size() != b.lisEnemySortInWave.size()) return false;
    for (size_t i = 0; i < a.lisEnemySortInWave.size(); ++i) {
      const ParameterSortEnemy &x = a.lisEnemySortInWave[i], &y = b.lisEnemySortInWave[i];
      if (x.enemySort != y.enemySort || x.numberEnemy != y.numberEnemy || x.timeAppearEnemy != y.timeAppearEnemy) return false;
    }
    return true;
  };
  // Starting j after i compares each pair of maps once and never a map with itself.
  for (size_t i = 0; i < d.maps.size(); ++i)
    for (size_t j = i + 1; j < d.maps.size(); ++j) {
      const auto &a = d.maps[i]->waves.parameterMap, &b = d.maps[j]->waves.parameterMap;
      int shared = 0;
      // Compares place by place up to the end of the shorter list, so a map of 10 waves and one of
      // 14 are compared over their first 10. Each match adds 1, since true converts to 1.
      for (size_t w = 0; w < std::min(a.size(), b.size()); ++w) shared += same(a[w], b[w]);
      EXPECT_LE(shared, 2) << "maps " << i + 1 << " and " << j + 1 << " share " << shared << " waves";
      // Matters for lists of only one or two waves, which could be identical and still stay within
      // the limit of 2 above.
      EXPECT_FALSE(shared == static_cast<int>(a.size()) && a.size() == b.size()) << "maps " << i + 1 << " and " << j + 1;
    }
}

// Roads enter and leave at the map's edges and keep away from them in between; land never
// covers a road; suggested spots stand on land well clear of every road.
TEST(ShippedDataTest, MapsKeepLandAndSpotsOffTheRoads) {
  for (const auto& slot : Shipped().maps) {
    ASSERT_TRUE(slot.has_value());
    const MapData& m = *slot;
    SCOPED_TRACE(m.name);
    for (size_t r = 0; r < m.roads.size(); ++r) {
      // front and back need a point to exist. The loader refuses a road with fewer than two
      // points, so a map that loaded has both.
      const std::vector<Vec2>& pts = m.roads[r].points;
      EXPECT_TRUE(AtEdge(pts.front()) && AtEdge(pts.back())) << "road " << r;
      // Leaves out the first and last points, which have to be at the edge. The inner ones must
      // keep within |x| <= 6.23 and |y| <= 4.52.
      for (size_t i = 1; i + 1 < pts.size(); ++i)
        EXPECT_TRUE(std::fabs(pts[i].x) <= kHalfWidth - 0.6f && std::fabs(pts[i].y) <= kHalfHeight - 0.6f)
            << "road " << r << " point " << i;
      // Areas are tested against points, so the road is sampled. The fatal assertion ends the test
      // at the first hit, where a plain expectation could report hundreds of neighbouring samples.
      for (Vec2 s : SampleRoad(m.roads[r]))
        for (size_t a = 0; a < m.land.size(); ++a)
          ASSERT_FALSE(AreaContains(m.land[a], s, kLandClearance))
              << "land " << a << " reaches road " << r << " at (" << s.x << ", " << s.y << ")";
    }
    EXPECT_GE(m.spots.size(), 4u);
    EXPECT_LE(m.spots.size(), 6u);
    for (size_t i = 0; i < m.spots.size(); ++i) {
      Vec2 s = m.spots[i];
      // It does not matter which area holds the spot, as long as at least one does.
      EXPECT_TRUE(std::any_of(m.land.begin(), m.land.end(), [&](const AreaData& a) { return AreaContains(a, s); }))
          << "spot " << i;
      // 0.6 is stricter than the 0.45 kept by the land itself, so a spot may not stand right at
      // the road side of its area.
      for (const RoadData& road : m.roads) EXPECT_GE(RoadDistance(s, road), 0.6f) << "spot " << i;
    }
  }
}

// The first spot in the list has to be the one nearest to the halfway point of the road, so the
// order of the spots in the file matters.
TEST(ShippedDataTest, MapOnePointsTheHelpHandAtTheRoadsMiddleFirst) {
  const MapData& m = *Shipped().maps[0];
  ASSERT_EQ(m.roads.size(), 1u);
  // The point halfway along the road by length.
  const std::vector<Vec2>& pts = m.roads[0].points;
  float total = 0;
  for (size_t i = 0; i + 1 < pts.size(); ++i) total += Vec2::Distance(pts[i], pts[i + 1]);
  Vec2 middle = pts.front();
  float left = total / 2;
  // Walks along the road, using up half its length. With segments of 2 and 6, left starts at 4,
  // the first segment reduces it to 2, and the middle lies 2 / 6 = one third along the second.
  for (size_t i = 0; i + 1 < pts.size(); ++i) {
    float len = Vec2::Distance(pts[i], pts[i + 1]);
    if (left <= len) {
      middle = pts[i] + (pts[i + 1] - pts[i]) * (left / len);
      break;
    }
    left -= len;
  }
  // The comparison is strict, so another spot at the same distance as the first one fails too.
  for (size_t i = 1; i < m.spots.size(); ++i)
    EXPECT_LT(Vec2::Distance(m.spots[0], middle), Vec2::Distance(m.spots[i], middle)) << "spot " << i;
  EXPECT_LT(Vec2::Distance(m.spots[0], middle), 2.0f);
}

// Map 3 carries boats: a water road beside a land road, the tunnel on the land road only,
// and the boat kinds in its waves.
TEST(ShippedDataTest, HarbourMapHasWaterAndLandRoadsATunnelAndBoats) {
  const GameData& d = Shipped();
  const MapData& m = *d.maps[2];
  const RoadData* land = nullptr;
  const RoadData* water = nullptr;
  // The conditional picks which of the two pointers is assigned. With several roads of one sort
  // the last one would stay.
  for (const RoadData& r : m.roads) (r.water ? water : land) = &r;
  // Both pointers are dereferenced below, so a map lacking either sort of road must end the test
  // here.
  ASSERT_TRUE(land && water);
  ASSERT_EQ(m.tunnels.size(), 1u);
  const AreaData& tunnel = m.tunnels[0];
  EXPECT_FALSE(tunnel.circle);
  EXPECT_NEAR(tunnel.size.x, 1.2f, 0.01f);
  EXPECT_NEAR(tunnel.size.y, 0.8f, 0.01f);
  // A road crosses the tunnel when one of its samples lies inside. The samples are about 0.02
  // apart, far less than the tunnel's 0.8 by 1.2, so a road through its middle cannot slip between
  // them.
  auto crosses = [&](const RoadData& r) {
    std::vector<Vec2> s = SampleRoad(r);
    return std::any_of(s.begin(), s.end(), [&](Vec2 p) { return AreaContains(tunnel, p); });
  };
  EXPECT_TRUE(crosses(*land));
  EXPECT_FALSE(crosses(*water));

  std::set<int> boatKindsUsed;
  for (const LisParaInWave& w : m.waves.parameterMap)
    for (const ParameterSortEnemy& e : w.lisEnemySortInWave)
      if (d.enemies[static_cast<size_t>(e.enemySort - 1)].isBoat) boatKindsUsed.insert(e.enemySort);
  EXPECT_GE(boatKindsUsed.size(), 2u);
  // Water must not appear before the third map.
  for (int map = 0; map < 2; ++map)
    for (const RoadData& r : d.maps[static_cast<size_t>(map)]->roads) EXPECT_FALSE(r.water);
}

TEST(AreaDistanceTest, MeasuresRotatedBoxesAndCircles) {
  AreaData box;
  box.center = {1, 1};
  box.size = {4, 2};
  box.angle = 30;
  // A point given in the box's own frame: x along its 4-unit side, turned 30 degrees counter-clockwise.
  const float c = std::cos(30 * kDeg2Rad), s = std::sin(30 * kDeg2Rad);
  // Turns a point from the box's own frame by 30 degrees and moves it to the box's centre. For
  // example (0, 1.5) becomes (1 - 0.75, 1 + 1.299) = (0.25, 2.299).
  auto at = [&](float lx, float ly) { return box.center + Vec2{lx * c - ly * s, lx * s + ly * c}; };
  AreaData circle;
  circle.circle = true;
  circle.center = {-2, 0};
  circle.radius = 1;
  // The expected distance is measured from the area's border and is 0 inside. The box reaches 2 by
  // 1 from its centre, so the local point (0, 1.5) is 0.5 away, and (3, -2) is 1 past both sides,
  // which gives the square root of 2.
  struct Case { const AreaData* area; Vec2 p; float distance; };
  const Case cases[] = {
      {&box, at(1.9f, 0.9f), 0},               // inside near a corner
      {&box, at(0, 1.5f), 0.5f},               // beyond the long side
      {&box, at(-3, 0), 1},                    // beyond the short side
      {&box, at(3, -2), std::sqrt(2.0f)},      // off a corner
      {&circle, {-2.5f, 0}, 0},
      {&circle, {-2, 3}, 2},
  };
  for (const Case& k : cases) {
    EXPECT_NEAR(AreaDistance(*k.area, k.p), k.distance, 1e-4f) << k.p.x << ", " << k.p.y;
    // Containment with a margin has to agree with the distance. None of the cases lies at exactly
    // 0.25, so rounding cannot tip the answer.
    EXPECT_EQ(AreaContains(*k.area, k.p, 0.25f), k.distance <= 0.25f) << k.p.x << ", " << k.p.y;
  }
}

// A small valid map; the broken cases below each change one thing in it.
const char* const kBaseMap = R"({
  "name": "Test Field",
  "roads": [{"points": [[-7, 0], [7, 0]]}, {"points": [[0, 6], [0, 1]], "water": true}],
  "land": [{"box": {"center": [-3, 2], "size": [2, 2]}}, {"circle": {"center": [3, -2], "radius": 1}}],
  "spots": [[-3, 2], [3, -2]],
  "waves": [[{"kind": 1, "count": 5}], [{"kind": 2, "count": 3, "spacing": 1.5}],
            [{"kind": 1, "count": 2}, {"kind": 3, "count": 1}], [{"kind": 4, "count": 1}]]
})";

// Dumps a document, turning string values "RAW:<text>" into the bare text (for numbers that
// fit a double but not a float, such as 1e39).
std::string DumpWithRaw(const Json& j) {
  // The JSON library would write such a number from a double in its own form, so the marker
  // carries the text through the dump unchanged.
  std::string text = j.dump();
  // Each pass removes one marker, and the loop ends when none is left. The search for the closing
  // quote starts at at + 1, just after the opening one, so the raw text itself must not contain a
  // quote.
  for (size_t at; (at = text.find("\"RAW:")) != std::string::npos;) {
    size_t end = text.find('"', at + 1);
    // Cuts out the five characters of the opening quote and RAW: as well as the closing quote. The
    // string "RAW:1e39" becomes the bare number 1e39.
    text = text.substr(0, at) + text.substr(at + 5, end - at - 5) + text.substr(end + 1);
  }
  return text;
}

TEST(ParseMapTest, FillsTheDefaultsOfOptionalFields) {
  std::string error;
  // The index and the file name come from the caller, not from the text, and are expected back
  // unchanged in the result.
  auto m = ParseMap(kBaseMap, "maps/map07.json", 7, 17, error);
  ASSERT_TRUE(m.has_value()) << error;
  EXPECT_EQ(error, "");
  EXPECT_EQ(m->index, 7);
  EXPECT_EQ(m->file, "maps/map07.json");
  // Comparing with a default-constructed object keeps the test valid when a default is changed in
  // the struct.
  MapData defaults;
  EXPECT_EQ(m->ground, defaults.ground);
  EXPECT_EQ(m->size, defaults.size);
  EXPECT_EQ(m->setMoney, defaults.setMoney);
  EXPECT_EQ(m->helth, defaults.helth);
  EXPECT_EQ(m->enemyHealth, 1.0f);
  EXPECT_EQ(m->timeEndGame, defaults.timeEndGame);
  EXPECT_EQ(m->isTurnAutomatic, defaults.isTurnAutomatic);
  EXPECT_EQ(m->numberRoadRandom, defaults.numberRoadRandom);
  EXPECT_EQ(m->widthRoad, defaults.widthRoad);
  EXPECT_TRUE(m->tunnels.empty());
  ASSERT_EQ(m->roads.size(), 2u);
  EXPECT_FALSE(m->roads[0].water);
  EXPECT_TRUE(m->roads[1].water);
  const auto& waves = m->waves.parameterMap;
  ASSERT_EQ(waves.size(), 4u);
  // The first wave gives no spacing and must get the default, while the second gives 1.5 and must
  // keep it.
  EXPECT_EQ(waves[0].lisEnemySortInWave[0].timeAppearEnemy, ParameterSortEnemy{}.timeAppearEnemy);
  EXPECT_EQ(waves[1].lisEnemySortInWave[0].timeAppearEnemy, 1.5f);
  ASSERT_EQ(waves[2].lisEnemySortInWave.size(), 2u);
  EXPECT_EQ(waves[2].lisEnemySortInWave[1].enemySort, 3);
  EXPECT_EQ(waves[2].lisEnemySortInWave[1].numberEnemy, 1);
}

TEST(ParseMapTest, RefusesBrokenMapsWithPathAndReason) {
  using Edit = std::function<void(Json&)>;
  // Captures by value, since the returned edit runs long after the parameters are gone. Writing
  // through a pointer whose last key does not exist adds that key, which is how the unknown-field
  // cases put their extra names in.
  auto set = [](const char* pointer, Json value) -> Edit {
    return [=](Json& j) { j[Json::json_pointer(pointer)] = value; };
  };
  // An empty parent names the document's root, so erase("", "name") removes a top-level field.
  auto erase = [](const char* parent, const char* key) -> Edit {
    return [=](Json& j) { j[Json::json_pointer(parent)].erase(key); };
  };
  // A single wave listing kinds 1..n once each.
  auto manyKinds = [](int kinds) -> Edit {
    // Replaces all the waves, so the kinds counted are exactly 1 to n. The row with 21 kinds
    // declares 25 as known, which makes the limit of 20 fail rather than the lookup of a kind.
    return [=](Json& j) {
      Json wave = Json::array();
      for (int k = 1; k <= kinds; ++k) wave.push_back({{"kind", k}, {"count", 1}});
      j["waves"] = Json::array({wave});
    };
  };
  // expected leaves out the file name, and an empty text means that the map must be accepted. Many
  // rows sit just past a limit: the land box centred on x = -3 with width 2 ends at x = -4, so the
  // spot at -4.05 misses it by 0.05.
  struct Case { Edit edit; int enemyKinds; const char* expected; };
  const Case cases[] = {
      {erase("", "name"), 17, "/name: missing"},
      {set("/name", 5), 17, "/name: expected a string, got number"},
      {set("/ground", "lava"), 17, "/ground: expected \"grass\", \"sand\" or \"snow\", got \"lava\""},
      {set("/helht", 20), 17, "/helht: unknown field"},
      {set("/setMoney", -1), 17, "/setMoney: must be between 0 and 1000000, got -1"},
      {set("/setMoney", 2.5), 17, "/setMoney: expected an integer, got 2.5"},
      {set("/setMoney", 1e10), 17, "/setMoney: must be between 0 and 1000000, got 1e+10"},
      {set("/helth", 0), 17, "/helth: must be between 1 and 1000000, got 0"},
      {set("/enemyHealth", 0), 17, "/enemyHealth: must be above 0 and at most 100, got 0"},
      {set("/enemyHealth", 101), 17, "/enemyHealth: must be above 0 and at most 100, got 101"},
      {set("/enemyHealth", "x2"), 17, "/enemyHealth: expected a number, got string"},
      {set("/timeEndGame", -0.5), 17, "/timeEndGame: must be at least 0 and at most 600, got -0.5"},
      {set("/timeEndGame", "RAW:-1e39"), 17, "/timeEndGame: must be at least 0 and at most 600, got -1e+39"},
      {set("/widthRoad", "RAW:1e39"), 17, "/widthRoad: must be at least 0 and at most 1, got 1e+39"},
      {set("/widthRoad", 1.5), 17, "/widthRoad: must be at least 0 and at most 1, got 1.5"},
      {set("/numberRoadRandom", 21), 17, "/numberRoadRandom: must be between 0 and 20, got 21"},
      {set("/numberRoadRandom", -1), 17, "/numberRoadRandom: must be between 0 and 20, got -1"},
      {set("/isTurnAutomatic", 1), 17, "/isTurnAutomatic: expected a boolean, got number"},
      {erase("", "roads"), 17, "/roads: missing"},
      {set("/roads", Json::array()), 17, "/roads: needs at least 1 road"},
      {set("/roads", Json::object()), 17, "/roads: expected an array, got object"},
      {set("/roads/1/points", Json::parse("[[0, 1]]")), 17, "/roads/1/points: needs at least 2 points, has 1"},
      {set("/roads/0/points/1", Json::parse("[12.5, 0]")), 17,
       "/roads/0/points/1: point (12.5, 0) lies outside the map's bounds (|x| <= 12, |y| <= 10)"},
      {set("/roads/0/points/0", Json::parse("[0, -10.5]")), 17,
       "/roads/0/points/0: point (0, -10.5) lies outside the map's bounds (|x| <= 12, |y| <= 10)"},
      {set("/roads/0/points/1", Json::parse("[1]")), 17, "/roads/0/points/1: expected [x, y]"},
      {set("/roads/0/points/1/1", "up"), 17, "/roads/0/points/1/1: expected a number, got string"},
      {set("/roads/1/water", "yes"), 17, "/roads/1/water: expected a boolean, got string"},
      {set("/land/0/circle", Json::parse(R"({"center": [0, 0], "radius": 1})")), 17,
       "/land/0: expected exactly one of \"box\" or \"circle\""},
      {set("/land/1/circle/radius", 0), 17, "/land/1/circle/radius: must be above 0 and at most 50, got 0"},
      {set("/land/0/box/size", Json::parse("[2, -1]")), 17, "/land/0/box/size/1: must be above 0 and at most 1000, got -1"},
      {set("/tunnels", Json::parse(R"([{"box": {"size": [1, 1]}}])")), 17, "/tunnels/0/box/center: missing"},
      {erase("", "spots"), 17, "/spots: missing"},
      {set("/spots", Json::array()), 17, "/spots: needs at least 1 spot"},
      {set("/spots/1", Json::parse("[6, 4]")), 17, "/spots/1: spot (6, 4) lies on no land area"},
      {set("/spots/0", Json::parse("[-4.05, 2]")), 17, "/spots/0: spot (-4.05, 2) lies on no land area"},
      {set("/waves", Json::array()), 17, "/waves: needs at least 1 wave"},
      {set("/waves/2", Json::array()), 17, "/waves/2: a wave needs at least 1 entry"},
      {set("/waves/2", Json::object()), 17, "/waves/2: expected an array, got object"},
      {set("/waves/2/1/kind", 1), 17, "/waves/2/1/kind: kind 1 is listed twice in this wave"},
      {set("/waves/3/0/kind", 19), 17, "/waves/3/0/kind: kind 19 has no enemy template (17 kinds)"},
      {set("/waves/3/0/kind", 0), 17, "/waves/3/0/kind: kind 0 has no enemy template (17 kinds)"},
      {erase("/waves/1/0", "count"), 17, "/waves/1/0/count: missing"},
      {set("/waves/1/0/count", 0), 17, "/waves/1/0/count: must be between 1 and 500, got 0"},
      {set("/waves/1/0/spacing", 0), 17, "/waves/1/0/spacing: must be above 0 and at most 30, got 0"},
      {set("/waves/1/0/spacing", 30.5), 17, "/waves/1/0/spacing: must be above 0 and at most 30, got 30.5"},
      {set("/waves/1/0/delay", 1), 17, "/waves/1/0/delay: unknown field"},
      // 500 of one kind fits; 540 over several waves does not.
      {set("/waves/1/0/count", 500), 17, ""},
      {[](Json& j) {
         // Each count is within the limit of 500 for one entry, and only the sum over the waves,
         // 270 + 270 = 540, is too high. Wave 4 is replaced because it sent kind 4 before.
         j["waves"][1][0]["count"] = 270;
         j["waves"][3] = Json::parse(R"([{"kind": 2, "count": 270}])");
       },
       17, "/waves: kind 2: 540 enemies, the pool holds at most 500"},
      {manyKinds(20), 20, ""},
      {manyKinds(21), 25, "/waves: more than 20 enemy kinds"},
      {set("/waves/3/0/kind", 21), 25, "/waves/3/0/kind: kind 21 is beyond the pool's 20 kinds"},
  };
  for (const Case& c : cases) {
    // The base map is parsed anew for each case, so one edit never carries over into the next.
    Json j = Json::parse(kBaseMap);
    c.edit(j);
    // Filled beforehand to prove that a successful parse clears the message instead of leaving the
    // caller's old text.
    std::string error = "stale";
    auto m = ParseMap(DumpWithRaw(j), "data/maps/map03.json", 3, c.enemyKinds, error);
    if (*c.expected == '\0') {
      EXPECT_TRUE(m.has_value()) << error;
      EXPECT_EQ(error, "");
    } else {
      EXPECT_FALSE(m.has_value()) << c.expected;
      // The whole message is compared, so the file name, the path to the field and the reason are
      // all fixed by the table.
      EXPECT_EQ(error, std::string("data/maps/map03.json: ") + c.expected);
    }
  }
}

TEST(ParseMapTest, RefusesTextThatIsNotAJsonObject) {
  std::string error;
  // The second comma is the 14th byte, which is the position the message has to give.
  EXPECT_FALSE(ParseMap("{\"name\": \"x\",, }", "m.json", 1, 17, error));
  // rfind with position 0 can match only at the start, so this checks the prefix and leaves the
  // rest, the JSON library's own wording, open.
  EXPECT_EQ(error.rfind("m.json: (root): not JSON: error at byte 14: ", 0), 0u) << error;
  // A number beyond a double's range is refused where it stands.
  EXPECT_FALSE(ParseMap("{\"helth\": 1e999}", "m.json", 1, 17, error));
  // Unlike the syntax errors around it, which are reported at the root, this one names the field
  // whose number could not be held.
  EXPECT_EQ(error, "m.json: /helth: number overflow parsing '1e999'");
  EXPECT_FALSE(ParseMap("", "m.json", 1, 17, error));
  EXPECT_EQ(error.rfind("m.json: (root): not JSON: error at byte 1: ", 0), 0u) << error;
  // Valid JSON, so it gets past the parser and is refused for its type.
  EXPECT_FALSE(ParseMap("[1, 2]", "m.json", 1, 17, error));
  EXPECT_EQ(error, "m.json: (root): expected an object, got array");
}

// Kind 1 has only the fields that must be there, so it shows the defaults; kind 2 sets optional
// ones. The error cases change or remove single values of this text.
const char* const kBaseEnemies = R"({"enemies": [
  {"kind": 1, "name": "A", "heart": 50, "getMoney": 2},
  {"kind": 2, "name": "B", "heart": 250, "getMoney": 4, "speedMove": 9, "speedRotation": 8, "isBoat": true,
   "timeWaiteBoat": 0.8, "timeBurn": 2.5, "posShadow": [0.1, 0.2], "size": 0.5, "color": "#FF8000"}
]})";

TEST(ParseEnemiesTest, ReadsKindsWithDefaultsAndColours) {
  std::string error;
  auto list = ParseEnemies(kBaseEnemies, "e.json", error);
  ASSERT_TRUE(list.has_value()) << error;
  ASSERT_EQ(list->size(), 2u);
  const EnemyKindData& a = (*list)[0];
  // As with the maps, the expected values are read from a default-constructed object, so they
  // follow the struct.
  const EnemyKindData defaults;
  EXPECT_EQ(a.name, "A");
  EXPECT_EQ(a.speedMove, defaults.speedMove);
  EXPECT_EQ(a.size, defaults.size);
  EXPECT_EQ(a.color, defaults.color);
  EXPECT_EQ(a.posShadow, defaults.posShadow);
  const EnemyKindData& b = (*list)[1];
  EXPECT_TRUE(b.isBoat);
  EXPECT_EQ(b.timeWaiteBoat, 0.8f);
  // The file gives two numbers, and the missing z becomes 0.
  EXPECT_EQ(b.posShadow, Vec3(0.1f, 0.2f, 0));
  // The hex pair 80 is 128, hence 128 / 255 for green. The text has no alpha, which becomes 1, and
  // capital hex digits are accepted.
  EXPECT_EQ(b.color, (Color{1, 128.0f / 255.0f, 0, 1}));
}

TEST(ParseEnemiesTest, RefusesBrokenKindsWithPathAndReason) {
  // The pointer says which value is replaced. It usually matches the path in the message, since
  // the reason has to be reported where the value stands.
  struct Case { const char* pointer; Json value; const char* expected; };
  const Case cases[] = {
      {"/enemies/0/heart", 0, "/enemies/0/heart: must be above 0 and at most 1e+08, got 0"},
      {"/enemies/1/getMoney", -1, "/enemies/1/getMoney: must be between 0 and 1000000, got -1"},
      {"/enemies/1/speedMove", 0, "/enemies/1/speedMove: must be above 0 and at most 100, got 0"},
      {"/enemies/1/speedMove", "RAW:1e39", "/enemies/1/speedMove: must be above 0 and at most 100, got 1e+39"},
      {"/enemies/1/color", "#ff80", "/enemies/1/color: expected a colour \"#rrggbb\", got \"#ff80\""},
      {"/enemies/1/color", "#ff80zz", "/enemies/1/color: expected a colour \"#rrggbb\", got \"#ff80zz\""},
      {"/enemies/1/kind", 3, "/enemies/1/kind: expected kind 2 (kinds run 1..N in order), got 3"},
      {"/enemies/0/kind", "1", "/enemies/0/kind: expected an integer, got string"},
      {"/enemies/1/posShadow", Json::parse("[1]"), "/enemies/1/posShadow: expected [x, y] or [x, y, z]"},
      {"/enemies/1/size", 0, "/enemies/1/size: must be above 0 and at most 50, got 0"},
      {"/enemies/0/name", "", "/enemies/0/name: must not be empty"},
      {"/enemies/0/hp", 5, "/enemies/0/hp: unknown field"},
      {"/enemies", Json::array(), "/enemies: needs at least 1 enemy kind"},
      {"/enemies/0", "Scout", "/enemies/0: expected an object, got string"},
  };
  for (const Case& c : cases) {
    Json j = Json::parse(kBaseEnemies);
    // Assigning through the pointer either replaces a value or adds a new key, as in the case of
    // the unknown field hp.
    j[Json::json_pointer(c.pointer)] = c.value;
    std::string error;
    EXPECT_FALSE(ParseEnemies(DumpWithRaw(j), "data/enemies.json", error)) << c.expected;
    EXPECT_EQ(error, std::string("data/enemies.json: ") + c.expected);
  }

  // The table above can only set values, so a missing field needs a case of its own.
  Json missing = Json::parse(kBaseEnemies);
  missing["enemies"][0].erase("heart");
  std::string error;
  EXPECT_FALSE(ParseEnemies(missing.dump(), "e.json", error));
  EXPECT_EQ(error, "e.json: /enemies/0/heart: missing");

  Json tooMany = {{"enemies", Json::array()}};
  // The kinds are complete and numbered in order, so nothing but their number, 21, can be refused.
  for (int k = 1; k <= 21; ++k) tooMany["enemies"].push_back({{"kind", k}, {"name", "K"}, {"heart", 1}, {"getMoney", 0}});
  EXPECT_FALSE(ParseEnemies(tooMany.dump(), "e.json", error));
  EXPECT_EQ(error, "e.json: /enemies: more than 20 enemy kinds");
}

// A scratch data folder: the shipped enemies and maps copied in, then broken or removed per test.
class LoadGameDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X characters in place, which is why the pattern is a modifiable
    // string. The unique name keeps tests that run at the same time out of each other's folders.
    std::string pattern = (fs::temp_directory_path() / "brakmoor-data-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    // Set only after the folder exists, and after mkdtemp has written the final name into pattern.
    dir = pattern;
    fs::create_directories(dir / "maps");
    const fs::path source = fs::path(BRAKMOOR_SOURCE_DIR) / "data";
    fs::copy_file(source / "enemies.json", dir / "enemies.json");
    // Just these three maps are copied, so the tests start from a list of three slots however many
    // maps the campaign has.
    for (const char* name : {"map01.json", "map02.json", "map03.json"})
      fs::copy_file(source / "maps" / name, dir / "maps" / name);
  }
  void TearDown() override {
    std::error_code ec;
    // The overload with an error code does not throw, so a failed cleanup cannot turn into an
    // exception during teardown.
    fs::remove_all(dir, ec);
  }
  // Replaces the whole file. Binary mode keeps the bytes as given, so the byte positions in error
  // messages can be foreseen. The stream is closed on return, before the loader reads the file.
  // The parent folder must already exist.
  void Write(const fs::path& relative, const std::string& text) {
    std::ofstream out(dir / relative, std::ios::binary | std::ios::trunc);
    out << text;
  }

  fs::path dir;
};

TEST_F(LoadGameDataTest, ABrokenMapKeepsItsSlotWhileTheOthersLoad) {
  // Nine bytes that stop where a value is due, so the parser reports its error at byte 10, just
  // past the end.
  Write("maps/map02.json", "{\"name\": ");
  fs::copy_file(dir / "maps/map01.json", dir / "maps/map05.json");  // after a gap: never read
  GameData d = LoadGameData(dir.string());
  EXPECT_EQ(d.enemiesError, "");
  // The missing map04.json ends the walk, so there are three slots, and the broken map 2 takes up
  // one of them.
  ASSERT_EQ(d.maps.size(), 3u);
  ASSERT_EQ(d.mapErrors.size(), 3u);
  ASSERT_TRUE(d.maps[0] && d.maps[2]);
  EXPECT_FALSE(d.maps[1]);
  EXPECT_EQ(d.mapErrors[0], "");
  EXPECT_EQ(d.mapErrors[2], "");
  EXPECT_EQ(d.mapErrors[1].rfind(dir.string() + "/maps/map02.json: (root): not JSON: error at byte 10", 0), 0u)
      << d.mapErrors[1];
  // The index follows the file's number even though the map before it failed to load.
  EXPECT_EQ(d.maps[2]->index, 3);
  EXPECT_EQ(d.maps[2]->file, dir.string() + "/maps/map03.json");
}

// Many maps are parsed on several threads: each result and message still sits in its own slot.
TEST_F(LoadGameDataTest, ManyMapsKeepTheirSlotsAndMessages) {
  // Fills numbers 4 to 20 without a gap, since a gap would end the list. Files 6, 9, 12, 15 and 18
  // are copies of map 3, the others of map 1.
  for (int n = 4; n <= 20; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "maps/map%02d.json", n);
    fs::copy_file(dir / "maps" / (n % 3 == 0 ? "map03.json" : "map01.json"), dir / name);
  }
  // Two different failures: an array is valid JSON but not an object, while the other text is cut
  // short.
  Write("maps/map07.json", "[]");
  Write("maps/map16.json", "{\"name\": ");
  GameData d = LoadGameData(dir.string());
  ASSERT_EQ(d.maps.size(), 20u);
  ASSERT_EQ(d.mapErrors.size(), 20u);
  for (int i = 0; i < 20; ++i) {
    // File n sits at index n - 1, so the broken files 7 and 16 are slots 6 and 15.
    const bool broken = i == 6 || i == 15;
    EXPECT_EQ(d.maps[i].has_value(), !broken) << "map " << i + 1;
    EXPECT_EQ(d.mapErrors[i].empty(), !broken) << "map " << i + 1 << ": " << d.mapErrors[i];
    if (d.maps[i]) {
      EXPECT_EQ(d.maps[i]->index, i + 1);
    }
  }
  EXPECT_EQ(d.mapErrors[6].rfind(dir.string() + "/maps/map07.json: ", 0), 0u) << d.mapErrors[6];
  EXPECT_EQ(d.mapErrors[15].rfind(dir.string() + "/maps/map16.json: (root): not JSON", 0), 0u) << d.mapErrors[15];
  // The shipped maps 1 and 3 have 10 and 16 waves, so the count shows whether slot 8 got the
  // content of its own file or of a neighbour copied from map 1.
  EXPECT_EQ(d.maps[8]->waves.parameterMap.size(), d.maps[2]->waves.parameterMap.size()) << "map 9 is a copy of map 3";
}

TEST_F(LoadGameDataTest, AMissingMapEndsTheList) {
  // map03.json is still in the folder, but the walk stops at the gap before it, and no error slot
  // is made for the missing file.
  fs::remove(dir / "maps/map02.json");
  GameData d = LoadGameData(dir.string());
  ASSERT_EQ(d.maps.size(), 1u);
  EXPECT_EQ(d.mapErrors.size(), 1u);
  EXPECT_TRUE(d.maps[0]);
}

TEST_F(LoadGameDataTest, WithoutEnemiesNoMapIsPlayable) {
  fs::remove(dir / "enemies.json");
  GameData d = LoadGameData(dir.string());
  EXPECT_EQ(d.enemiesError, dir.string() + "/enemies.json: (root): cannot open the file");
  EXPECT_TRUE(d.enemies.empty());
  // The maps are still read and keep their slots, so each one can carry its own message.
  ASSERT_EQ(d.maps.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_FALSE(d.maps[i]);
    // With no enemy kinds loaded, even kind 1 is out of range. Only part of the message is
    // compared, because the path before it depends on the file and the wave entry.
    EXPECT_NE(d.mapErrors[i].find("has no enemy template (0 kinds)"), std::string::npos) << d.mapErrors[i];
  }
}

TEST(DefaultDataDirTest, PrefersANonEmptyEnvironmentSetting) {
  const char* old = std::getenv("BRAKMOOR_DATA");
  // Copied at once, because the setenv calls below may invalidate the pointer returned by getenv.
  std::string saved = old ? old : "";
  // The last argument 1 makes setenv overwrite a value that is already there.
  setenv("BRAKMOOR_DATA", "/tmp/somewhere", 1);
  EXPECT_EQ(DefaultDataDir(), "/tmp/somewhere");
  // A variable that is set but empty is a different state from one that is not set, so both are
  // checked, and both must lead to the source folder.
  setenv("BRAKMOOR_DATA", "", 1);
  EXPECT_EQ(DefaultDataDir(), std::string(BRAKMOOR_SOURCE_DIR) + "/data");
  unsetenv("BRAKMOOR_DATA");
  EXPECT_EQ(DefaultDataDir(), std::string(BRAKMOOR_SOURCE_DIR) + "/data");
  // Puts back the value found at the start. If there was none, the unsetenv above has already
  // restored that state, so tests run later in this process see the same environment.
  if (old) setenv("BRAKMOOR_DATA", saved.c_str(), 1);
}

}  // namespace
}  // namespace bm

// Tests for brakmoor-mapart: the picture's frame, determinism, decoration clearances and the command line.
#include "tools/map_art.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace bm {
namespace {

namespace fs = std::filesystem;

// Takes the angle last with a default of 0, so the axis-aligned strips read as centre and size,
// and the fixture passes an angle just for its one tilted strip.
AreaData Box(Vec2 center, Vec2 size, float angle = 0) {
  AreaData a;
  a.center = center;
  a.size = size;
  a.angle = angle;
  return a;
}

// Two land roads that share their first stretch, a river, a tunnel on the upper road and land strips.
MapData FixtureMap(const std::string& ground = "grass") {
  MapData m;
  m.index = 7;
  m.name = "Fixture Vale";
  m.ground = ground;
  // Both land roads start with the same three control points, down to (0, 1.5), and then part, one
  // rising to y = 3 and the other falling to y = -0.5. The tests index the smoothed roads by this
  // order: 0 is a land road and 2 is the river, so a new road belongs at the end.
  m.roads.push_back({{{-7.4f, 2.5f}, {-3, 2.5f}, {0, 1.5f}, {3, 3}, {7.4f, 3}}, false});
  m.roads.push_back({{{-7.4f, 2.5f}, {-3, 2.5f}, {0, 1.5f}, {2, -0.5f}, {7.4f, -0.5f}}, false});
  m.roads.push_back({{{-7.4f, -3}, {-2, -2.6f}, {2, -3.2f}, {7.4f, -2.8f}}, true});
  m.land = {Box({-3, 0.5f}, {4, 0.5f}), Box({-3, 1}, {3, 0.5f}), Box({4, 1.25f}, {3, 0.5f}),
            Box({0, -4.5f}, {8, 0.5f}, 10)};
  m.tunnels = {Box({-3, 2.5f}, {1.2f, 0.8f})};
  return m;
}

// Projects p onto the line through a and b and clamps the result to the segment, so a point past
// an end is measured to that end. For a = (-7.4, 2.5), b = (-3, 2.5) and p = (0, 2.5), t comes to
// about 1.68, is clamped to 1 and gives a distance of 3. The points a and b must differ, or the
// division is by zero.
float SegmentDistance(Vec2 p, Vec2 a, Vec2 b) {
  const Vec2 ab = b - a;
  const float t = std::clamp(Vec2::Dot(p - a, ab) / ab.SqrLength(), 0.0f, 1.0f);
  return Vec2::Distance(p, a + ab * t);
}

TEST(MapArt, SvgHasTheMapFrameAndIsDeterministic) {
  for (const auto& [ground, colour] : std::vector<std::pair<std::string, std::string>>{
           {"grass", "#6fa64a"}, {"sand", "#e0c17f"}, {"snow", "#e8eef2"}}) {
    const MapData map = FixtureMap(ground);
    const std::string svg = DrawMapSvg(map);
    // Searching backwards from position 0 can match only at the very start, so this is a
    // starts-with test.
    ASSERT_EQ(svg.rfind("<svg ", 0), 0u) << ground;
    // Cutting at the first '>' leaves just the root tag, so a width or height on some inner
    // element cannot satisfy the checks below.
    const std::string head = svg.substr(0, svg.find('>'));
    EXPECT_NE(head.find("width=\"1366\""), std::string::npos) << head;
    EXPECT_NE(head.find("height=\"1024\""), std::string::npos) << head;
    EXPECT_NE(head.find("viewBox=\"0 0 1366 1024\""), std::string::npos) << head;
    EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
    EXPECT_NE(svg.find("fill=\"" + colour + "\""), std::string::npos) << ground;
    // Every group opened is closed, and nothing stray (a NaN from a degenerate normal) slipped in.
    size_t opened = 0, closed = 0;
    // The character after "<g" must be a space or '>', which keeps other elements whose names
    // begin with g out of the count. Reading two characters ahead stays inside the string because
    // the text ends in the closing svg tag.
    for (size_t at = svg.find("<g"); at != std::string::npos; at = svg.find("<g", at + 1)) opened += svg[at + 2] == ' ' || svg[at + 2] == '>';
    for (size_t at = svg.find("</g>"); at != std::string::npos; at = svg.find("</g>", at + 1)) ++closed;
    EXPECT_EQ(opened, closed) << ground;
    // These searches cover the whole text, labels included, so a fixture name that reaches the
    // picture must not contain "nan" or "inf" itself.
    EXPECT_EQ(svg.find("nan"), std::string::npos) << ground;
    EXPECT_EQ(svg.find("inf"), std::string::npos) << ground;
    EXPECT_EQ(svg, DrawMapSvg(map)) << ground;
  }
  // Index, ground and geometry stay the same here; the name alone sets the two maps apart.
  MapData other = FixtureMap();
  other.name = "Another Vale";
  EXPECT_NE(DrawMapSvg(other), DrawMapSvg(FixtureMap())) << "the seed follows the map";
}

TEST(MapArt, DecorationsKeepOffRoadsLandAndTunnels) {
  for (const std::string ground : {"grass", "sand", "snow"}) {
    const MapData map = FixtureMap(ground);
    const std::vector<MapArtRoad> roads = SmoothMapRoads(map);
    ASSERT_EQ(roads.size(), 3u);
    const std::vector<MapDecoration> decorations = PlaceDecorations(map, roads, 1234);
    // A minimum count keeps the clearance loops below from passing just because there was nothing
    // to check.
    EXPECT_GE(decorations.size(), 20u) << ground;
    for (const MapDecoration& d : decorations) {
      const Vec2 p = d.position;
      // Map coordinates have their origin at the centre, so the limit on each side is half the
      // size.
      EXPECT_LE(std::fabs(p.x), map.size.x / 2) << ground;
      EXPECT_LE(std::fabs(p.y), map.size.y / 2) << ground;
      for (const MapArtRoad& r : roads)
        for (Vec2 q : r.points) ASSERT_GE(Vec2::Distance(p, q), kMapArtRoadClearance) << ground << " at " << p.x << "," << p.y;
      // The control polylines too: the battle's road variants stay near them.
      for (const RoadData& r : map.roads)
        for (size_t i = 0; i + 1 < r.points.size(); ++i)
          ASSERT_GE(SegmentDistance(p, r.points[i], r.points[i + 1]), kMapArtRoadClearance) << ground;
      // A distance of 0 or less counts as on the area, hence the strict comparison.
      for (const AreaData& a : map.land) ASSERT_GT(AreaDistance(a, p), 0) << ground << " on placeable land";
      for (const AreaData& a : map.tunnels) ASSERT_GT(AreaDistance(a, p), 0) << ground << " on a tunnel";
    }
    const std::vector<MapDecoration> again = PlaceDecorations(map, roads, 1234);
    ASSERT_EQ(again.size(), decorations.size());
    for (size_t i = 0; i < again.size(); ++i) EXPECT_EQ(again[i].position, decorations[i].position);
    // Another seed has to move the first decoration; an empty placement is accepted as well.
    const std::vector<MapDecoration> reseeded = PlaceDecorations(map, roads, 99);
    EXPECT_FALSE(!reseeded.empty() && reseeded[0].position == decorations[0].position);
  }
}

TEST(MapArt, RiverKeepsToItsWidthRangeAndOffPlaceableLand) {
  MapData map = FixtureMap();
  // A land strip right by the river squeezes it locally.
  map.land.push_back(Box({0, -1.9f}, {2, 0.5f}));
  const std::vector<MapArtRoad> roads = SmoothMapRoads(map);
  const MapArtRoad& river = roads[2];
  ASSERT_TRUE(river.water);
  // Widths run parallel to the points, one half width for each, and the loop below reads both with
  // the same index.
  ASSERT_EQ(river.halfWidth.size(), river.points.size());
  float narrowest = 1e9f, widest = 0;
  for (size_t i = 0; i < river.points.size(); ++i) {
    const float w = river.halfWidth[i];
    narrowest = std::min(narrowest, w);
    widest = std::max(widest, w);
    // The small tolerance allows for float rounding when a width sits exactly on a limit.
    ASSERT_GE(w, kMapArtRiverMinHalf - 1e-4f);
    ASSERT_LE(w, kMapArtRiverMaxHalf + 1e-4f);
    float land = 1e9f;
    for (const AreaData& a : map.land) land = std::min(land, AreaDistance(a, river.points[i]));
    // Where there is room, the water and its shore stay clear of the land.
    if (land > kMapArtRiverMinHalf + 0.3f) {
      // With the land 1.0 away the half width may be at most 0.8. The condition asks for 0.3
      // beyond the minimum while the gap is 0.2, so a river at its minimum width always meets this
      // bound with 0.1 to spare. Closer to the land the minimum width wins, and the gap is not
      // checked.
      EXPECT_LE(w, land - 0.2f) << "at point " << i;
    }
  }
  EXPECT_LT(narrowest, widest - 0.1f) << "the squeeze shows";
  // Unlike the river, a land road has the same half width at all its points.
  for (float w : roads[0].halfWidth) EXPECT_FLOAT_EQ(w, kMapArtRoadWidth / 2);
}

TEST(MapArt, CommandLineWritesTheFileOrSaysWhyNot) {
  std::string pattern = (fs::temp_directory_path() / "brakmoor-mapart-XXXXXX").string();
  // mkdtemp replaces the X's in the buffer it is given, so the pattern must be a writable string,
  // and the directory path is taken from it after the call.
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const fs::path dir = pattern;
  const std::string shipped = BRAKMOOR_SOURCE_DIR "/data/maps/map03.json";
  const std::string out = (dir / "map_ground_03.svg").string();
  std::ostringstream err;
  ASSERT_EQ(RunMapArt({shipped, out}, err), 0) << err.str();
  std::ifstream in(out);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str().rfind("<svg ", 0), 0u);
  EXPECT_NE(text.str().find("Ground of map 03"), std::string::npos) << "the number comes from the file name";

  const std::string broken = (dir / "map09.json").string();
  // The temporary stream closes at the end of this statement, so the cut-off JSON is on disk
  // before the tool reads it.
  std::ofstream(broken) << "{\"name\": ";
  struct Case {
    std::vector<std::string> args;
    std::string mentions;
  };
  // One case for each way to fail: a missing argument, an input that cannot be opened, an input
  // that does not parse, and an output in a folder that does not exist. The expected text includes
  // the path concerned, so the user can tell which file to look at.
  for (const Case& c : std::vector<Case>{{{shipped}, "usage"},
                                          {{(dir / "none.json").string(), out}, "none.json: cannot open"},
                                          {{broken, out}, broken + ": (root): not JSON"},
                                          {{shipped, (dir / "no" / "dir.svg").string()}, "dir.svg: cannot write"}}) {
    std::ostringstream e;
    EXPECT_EQ(RunMapArt(c.args, e), 2);
    const std::string text = e.str();
    EXPECT_NE(text.find(c.mentions), std::string::npos) << text;
    // Exactly one newline means the whole complaint is a single line.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
  }
  // The error_code overload reports a failed cleanup through ec instead of throwing, so leftovers
  // in the temporary folder do not fail the test.
  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace
}  // namespace bm

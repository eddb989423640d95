// brakmoor-mapart: draws a map's ground picture (terrain, water, roads, tunnels, land pads, decorations) as SVG.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "engine/math.h"
#include "scenes/game_data.h"

namespace bm {

// Road and river sizes in world units.
constexpr float kMapArtRoadWidth = 0.55f;
constexpr float kMapArtRiverMinHalf = 0.5f;   // a river is never narrower than a boat lane
constexpr float kMapArtRiverMaxHalf = 0.85f;
// No decoration centre comes closer than this to any road's centre line, land or water.
constexpr float kMapArtRoadClearance = 0.45f;

struct MapArtRoad {
  bool water = false;
  std::vector<Vec2> points;     // smoothed centre line, about 0.05 units apart
  std::vector<float> halfWidth;  // per point: half the drawn width (rivers narrow near placeable land)
};

struct MapDecoration {
  enum class Kind { Tree, Bush, House, Crate, Rock, Cactus, Palm, Pine, IceRock, Flowers };
  Kind kind = Kind::Tree;
  Vec2 position;      // world units
  float radius = 0.2f;  // world units, the footprint kept clear of roads and land
  float angle = 0;    // degrees
  int variant = 0;
};

// The map's roads as drawn: the game's own Catmull-Rom smoothing, and river widths that keep off
// placeable land.
std::vector<MapArtRoad> SmoothMapRoads(const MapData& map);

// Decorations scattered by a seeded generator: the same map and seed always give the same list.
// None lies on placeable land or a tunnel, or within kMapArtRoadClearance (plus its own footprint
// and the road's half width) of any road.
std::vector<MapDecoration> PlaceDecorations(const MapData& map, const std::vector<MapArtRoad>& roads, std::uint32_t seed);

// The whole picture: map.size * 100 reference pixels, y down (svg y = (size.y / 2 - world y) * 100).
std::string DrawMapSvg(const MapData& map);

// The seed a map's art uses: from its number and name, so every map looks different but stable.
std::uint32_t MapArtSeed(const MapData& map);

// The command line: `brakmoor-mapart <mapNN.json> <out.svg>`. Returns 0 on success, 2 with one line on err.
int RunMapArt(const std::vector<std::string>& args, std::ostream& err);

}  // namespace bm

// Fuzz target: the map loader (data/maps/mapNN.json), then the road smoothing the battle runs on
// every road it accepts.
#include "fuzz/fuzz_text.h"
#include "roads/draw_path.h"
#include "scenes/game_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  auto map = bm::ParseMap(bm::fuzz::Text(data, size), "map01.json", 1, 17, error);
  if (map.has_value() != error.empty()) __builtin_trap();  // a result comes without a message, a refusal with one
  if (!map) return 0;
  for (const bm::RoadData& road : map->roads) {
    std::vector<bm::Vec3> points;
    for (bm::Vec2 p : road.points) points.push_back({p.x, p.y, 0});
    bm::DrawPath path;
    path.DrawPathHelper(points);
    if (path.lisPointSmoot.size() < 2) __builtin_trap();  // an accepted road has somewhere to walk
  }
  return 0;
}

// Map ground art: turns a map's data into one SVG picture, procedural and seeded so every build matches.
#include "tools/map_art.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>

#include "roads/draw_path.h"

namespace bm {

namespace {

// Turns parsed map data into an SVG ground picture and writes it when it differs from the file on
// disk. RunMapArt reads and parses the map; DrawMapSvg smooths the roads, places decorations clear
// of them and appends layer after layer to one string. Later layers cover earlier ones, so call
// order is stacking order. One Rng, seeded from the map's name and number, runs through the
// drawing steps, so an extra draw in an early step shifts the random details of the later ones.
// PlaceDecorations keeps its own generator, so its layout does not depend on those steps.
constexpr float kPx = 100;            // reference pixels per world unit
// River windows and drawing strides count points, not distance, so changing this spacing also
// changes how far they reach.
constexpr float kSmoothStep = 0.05f;  // spacing of the smoothed road points
constexpr const char* kOutline = "#2a1a10";
// Map files are read without the enemy list: the art ignores waves, so any kind up to the pool size passes.
constexpr int kAnyEnemyKinds = 20;

// SplitMix64: tiny, fast and the same on every platform (std distributions are not).
class Rng {
 public:
  explicit Rng(std::uint64_t seed) : state_(seed) {}
  // The state steps by an odd constant, so it visits all 2^64 values before repeating; the shifts
  // and multiplications only mix a copy. Unsigned wraparound is intended here.
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
  }
  // Keeps the top 24 bits, as many as a float holds exactly. The largest result is
  // 16777215/16777216, so rounding cannot produce 1.
  float Unit() { return static_cast<float>(Next() >> 40) / static_cast<float>(1ull << 24); }  // [0, 1)
  // Takes one draw whatever the limits are, so changing a range leaves the position in the stream
  // alone.
  float Range(float a, float b) { return a + (b - a) * Unit(); }
  // b must be greater than a: equal limits would divide by zero. Int(0, 4) gives 0 to 3, which
  // suits an index into a table of four.
  int Int(int a, int b) { return a + static_cast<int>(Next() % static_cast<std::uint64_t>(b - a)); }  // [a, b)
  bool Chance(float p) { return Unit() < p; }

 private:
  std::uint64_t state_;
};

// PaletteFor fills these by position, so a new or moved field needs the same change in each of its
// rows. The pointers refer to string literals and stay valid for the whole run.
struct Palette {
  const char* ground;
  const char* groundDark;
  const char* groundLight;
  const char* tuft;
  const char* tuftLight;
  const char* padTop;
  const char* padRim;
  const char* shore;
  const char* verge;
};

// Any name other than "sand" and "snow" gets the green set. PlaceDecorations and DrawGround split
// on the same names, so a new ground needs a branch there too.
Palette PaletteFor(const std::string& ground) {
  if (ground == "sand")
    return {"#e0c17f", "#c9a664", "#ecd39a", "#b8955a", "#f2dfae", "#ead09a", "#b39462", "#c7a56a", "#b99a62"};
  if (ground == "snow")
    return {"#e8eef2", "#cfdbe4", "#f6f9fb", "#b4c6d3", "#ffffff", "#f4f8fa", "#9fb2c0", "#b9c7cf", "#c6d3dc"};
  return {"#6fa64a", "#5b8f3c", "#84b95c", "#4e8233", "#8cc264", "#80b458", "#52843a", "#a08a5c", "#5e8a3e"};
}

// printf into a growing string; the C locale keeps decimal points as dots.
#if defined(__GNUC__)
__attribute__((format(printf, 2, 3)))
#endif
void Put(std::string& out, const char* fmt, ...) {
  // Short pieces fit this stack buffer. vsnprintf reports the full length even when it cuts the
  // text, so long path data is detected and formatted again at its exact size.
  char buf[1024];
  va_list args;
  va_start(args, fmt);
  const int n = std::vsnprintf(buf, sizeof buf, fmt, args);
  va_end(args);
  // A formatting error leaves the string as it was.
  if (n < 0) return;
  // The comparison is strict because the terminating zero needs a byte: 1023 characters fit, 1024
  // take the longer way.
  if (static_cast<size_t>(n) < sizeof buf) {
    out.append(buf, static_cast<size_t>(n));
    return;
  }
  // One byte extra for the terminating zero, which is not appended below.
  std::string big(static_cast<size_t>(n) + 1, '\0');
  // The first pass used up the argument list, so it has to be started afresh.
  va_start(args, fmt);
  std::vsnprintf(big.data(), big.size(), fmt, args);
  va_end(args);
  out.append(big.data(), static_cast<size_t>(n));
}

// A vector too short to have a direction becomes the unit x axis, which saves callers a division
// by zero. Offset relies on this for a road of a single point, where both neighbours are the point
// itself.
Vec2 Normalised(Vec2 v) {
  const float len = v.Length();
  return len > 1e-6f ? v / len : Vec2{1, 0};
}

// Projects p onto the line through a and b and clamps to the segment. For p (3, 1), a (0, 0), b
// (2, 0), t is 6 / 4 = 1.5, clamped to 1, so the result is the distance to b, about 1.41. A
// zero-length segment counts as the point a.
float SegmentDistance(Vec2 p, Vec2 a, Vec2 b) {
  const Vec2 ab = b - a;
  const float len2 = ab.SqrLength();
  const float t = len2 > 0 ? std::clamp(Vec2::Dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
  return Vec2::Distance(p, a + ab * t);
}

// World to picture coordinates.
struct Frame {
  float halfX, halfY;
  // SVG's y grows downwards, hence the flip. On a 10 by 6 map the world point (0, 0) lands at
  // (500, 300) and the corner (-5, 3) at (0, 0). Angles change sense with the flip, which is why
  // the drawing code negates world angles.
  Vec2 operator()(Vec2 w) const { return {(w.x + halfX) * kPx, (halfY - w.y) * kPx}; }
};

// Writes every stride-th point, starting with the first; stride must not be zero. One decimal is a
// tenth of a pixel, which keeps long paths compact.
std::string PathData(const Frame& f, const std::vector<Vec2>& pts, bool close, size_t stride = 1) {
  std::string d;
  for (size_t i = 0; i < pts.size(); i += stride) {
    const Vec2 p = f(pts[i]);
    Put(d, "%s%.1f %.1f", i == 0 ? "M" : "L", p.x, p.y);
  }
  // Adds the last point when the stride stepped over it, so a thinned road still reaches its end.
  // Eight points at stride 3 give 0, 3, 6 and then 7. A closed band has an even number of points,
  // so at stride 2 its last point is added here.
  if (stride > 1 && !pts.empty() && (pts.size() - 1) % stride != 0) {
    const Vec2 p = f(pts.back());
    Put(d, "L%.1f %.1f", p.x, p.y);
  }
  if (close) d += "Z";
  return d;
}

// Centre line pushed sideways by `scale` times the local half width: one bank of a river.
std::vector<Vec2> Offset(const MapArtRoad& road, float scale, float extra) {
  std::vector<Vec2> out;
  const size_t n = road.points.size();
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    // The direction comes from the points on both sides, which gives smoother banks than a single
    // segment would. The two ends fall back to the one neighbour they have.
    const Vec2 a = road.points[i > 0 ? i - 1 : i], b = road.points[i + 1 < n ? i + 1 : i];
    const Vec2 t = Normalised(b - a);
    // A quarter turn to the left of the direction of travel in world space, so a positive scale
    // gives the left bank and a negative one the right.
    const Vec2 normal{-t.y, t.x};
    // halfWidth must hold one entry per point, as SmoothMapRoads arranges. `extra` is a fixed
    // distance in world units, added after the width is scaled.
    out.push_back(road.points[i] + normal * (road.halfWidth[i] * scale + extra));
  }
  return out;
}

// Closed outline of a river band: one bank forwards, the other back.
std::vector<Vec2> Band(const MapArtRoad& road, float scale, float extra) {
  // Both scale and extra change sign for the right bank, so the band grows evenly. With a half
  // width of 0.4, scale 1 and extra 0.16 the banks lie 0.56 to either side of the centre line.
  std::vector<Vec2> left = Offset(road, scale, extra), right = Offset(road, -scale, -extra);
  // The right bank is appended backwards so the outline runs round the river; in forward order it
  // would cross itself.
  left.insert(left.end(), right.rbegin(), right.rend());
  return left;
}

// Without any land the result stays at 1e9, so a river's width is then limited by its wobble
// alone.
float MinDistanceToLand(const MapData& map, Vec2 p) {
  float d = 1e9f;
  for (const AreaData& a : map.land) d = std::min(d, AreaDistance(a, p));
  return d;
}

// An area's outline as an SVG element in picture pixels (boxes rotate about their centre).
std::string AreaShape(const Frame& f, const AreaData& a, float grow, Vec2 shift, const char* attrs) {
  std::string s;
  // The shift is added after the conversion, so it is in picture pixels and a positive y moves the
  // shape down.
  const Vec2 c = f(a.center) + shift;
  if (a.circle) {
    Put(s, "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"%.1f\" %s/>", c.x, c.y, a.radius * kPx + grow, attrs);
  } else {
    // `grow` applies to each side, hence twice: a box 2 units wide with grow 2 becomes 204 pixels.
    const float w = a.size.x * kPx + 2 * grow, h = a.size.y * kPx + 2 * grow;
    Put(s, "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\"", c.x - w / 2, c.y - h / 2, w, h);
    // The flipped y axis reverses the sense of rotation, so the angle is negated.
    if (a.angle != 0) Put(s, " transform=\"rotate(%.2f %.1f %.1f)\"", -a.angle, c.x, c.y);
    Put(s, " %s/>", attrs);
  }
  return s;
}

}  // namespace

// Gives each returned road one half width per point, which Offset, DrawWater and PlaceDecorations
// index without a check. A road that smooths to nothing is dropped, so positions in the result can
// differ from those in map.roads.
std::vector<MapArtRoad> SmoothMapRoads(const MapData& map) {
  std::vector<MapArtRoad> out;
  for (size_t r = 0; r < map.roads.size(); ++r) {
    const RoadData& road = map.roads[r];
    DrawPath path;
    path.smootPoitMove = kSmoothStep;
    std::vector<Vec3> control;
    for (Vec2 p : road.points) control.emplace_back(p, 0);
    path.DrawPathHelper(control);
    MapArtRoad art;
    art.water = road.water;
    for (const Vec3& p : path.lisPointSmoot) art.points.push_back(p.xy());
    if (art.points.empty()) continue;
    const size_t n = art.points.size();
    if (!road.water) {
      // Land roads have one constant width; only rivers go through the fitting below.
      art.halfWidth.assign(n, kMapArtRoadWidth / 2);
    } else {
      // A river swells and narrows gently, but never over placeable land: the widest it may be at a
      // point is the room to the nearest land, and a sliding minimum then average smooths that.
      std::vector<float> room(n);
      // Distance travelled drives the wobble, so the swelling follows the river's length and not
      // the number of points.
      float along = 0;
      for (size_t i = 0; i < n; ++i) {
        if (i > 0) along += Vec2::Distance(art.points[i - 1], art.points[i]);
        // Swings between 0.72 and 1.0 of the maximum half width. The road's index shifts the
        // phase, so several rivers do not swell in step.
        const float wobble = kMapArtRiverMaxHalf * (0.86f + 0.14f * std::sin(along * 0.9f + static_cast<float>(r)));
        // Of the 0.26 kept from land, DrawWater's muddy shore takes 0.16 and 0.10 remains. Land
        // 0.6 away leaves room for 0.34 before the clamp. The clamp's lower limit wins where land
        // is closer than that limit plus the margin.
        room[i] = std::clamp(std::min(MinDistanceToLand(map, art.points[i]) - 0.26f, wobble), kMapArtRiverMinHalf,
                             kMapArtRiverMaxHalf);
      }
      // The minimum window must be at least as wide as the average window. Each value averaged for
      // a point then comes from at most 10 points away, and its own minimum reaches 14, so it
      // already includes that point's room. The average can therefore not exceed the room, which a
      // wider average window would break.
      const int minWindow = 14, avgWindow = 10;
      std::vector<float> lowest(n);
      for (size_t i = 0; i < n; ++i) {
        float m = room[i];
        for (int k = -minWindow; k <= minWindow; ++k) {
          // Signed arithmetic, so a window hanging over the start gives a negative index that can
          // be tested instead of wrapping round.
          const long j = static_cast<long>(i) + k;
          if (j >= 0 && j < static_cast<long>(n)) m = std::min(m, room[static_cast<size_t>(j)]);
        }
        lowest[i] = m;
      }
      art.halfWidth.resize(n);
      for (size_t i = 0; i < n; ++i) {
        float sum = 0;
        int count = 0;
        for (int k = -avgWindow; k <= avgWindow; ++k) {
          const long j = static_cast<long>(i) + k;
          if (j < 0 || j >= static_cast<long>(n)) continue;
          sum += lowest[static_cast<size_t>(j)];
          ++count;
        }
        // Near the ends the window holds fewer samples: point 0 of a long river averages 11, not
        // 21. The count cannot be zero because k = 0 is in range.
        art.halfWidth[i] = sum / static_cast<float>(count);
      }
    }
    out.push_back(std::move(art));
  }
  return out;
}

// FNV-1a over the name, so the seed depends on the map's identity and not on its contents: moving
// a road keeps the same random sequence.
std::uint32_t MapArtSeed(const MapData& map) {
  std::uint32_t h = 2166136261u;
  // The cast makes bytes above 127 hash alike whether plain char is signed or not.
  for (char c : map.name) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  // Mixes in the number so that maps sharing a name still get different seeds.
  return h ^ (static_cast<std::uint32_t>(map.index) * 0x9e3779b9u);
}

// Works by trial: each attempt proposes a kind, size and place, and is dropped if it collides with
// a road, area or earlier decoration. The roads must be the smoothed ones that get drawn. A
// crowded map ends with fewer decorations than wanted, possibly none.
std::vector<MapDecoration> PlaceDecorations(const MapData& map, const std::vector<MapArtRoad>& roads,
                                            std::uint32_t seed) {
  using Kind = MapDecoration::Kind;
  struct Choice {
    Kind kind;
    float weight, rMin, rMax;
  };
  // Weights are relative and need not add up to 100: the snow row comes to 97. The radii are world
  // units.
  std::vector<Choice> choices;
  if (map.ground == "sand") {
    choices = {{Kind::Rock, 32, 0.1f, 0.22f}, {Kind::Cactus, 28, 0.12f, 0.18f}, {Kind::Palm, 22, 0.3f, 0.4f},
               {Kind::Crate, 8, 0.1f, 0.13f}, {Kind::Bush, 10, 0.12f, 0.18f}};
  } else if (map.ground == "snow") {
    choices = {{Kind::Pine, 50, 0.25f, 0.38f}, {Kind::IceRock, 26, 0.12f, 0.24f}, {Kind::Rock, 10, 0.1f, 0.2f},
               {Kind::House, 5, 0.36f, 0.44f}, {Kind::Crate, 6, 0.1f, 0.13f}};
  } else {
    choices = {{Kind::Tree, 40, 0.28f, 0.4f}, {Kind::Bush, 26, 0.14f, 0.22f}, {Kind::Flowers, 12, 0.1f, 0.15f},
               {Kind::Rock, 10, 0.1f, 0.2f}, {Kind::House, 5, 0.36f, 0.44f}, {Kind::Crate, 6, 0.1f, 0.13f}};
  }
  float total = 0;
  for (const Choice& c : choices) total += c.weight;

  // The constant separates this stream from the one DrawMapSvg starts from the same seed;
  // otherwise placement and drawing would use the same numbers.
  Rng rng(0x5eedull * 0x100000001b3ull ^ seed);
  const float halfX = map.size.x / 2, halfY = map.size.y / 2;
  std::vector<MapDecoration> out;
  int houses = 0;
  // The attempt limit ends the loop on maps with too little free ground for 90 pieces.
  const int attempts = 2400, wanted = 90;
  for (int attempt = 0; attempt < attempts && static_cast<int>(out.size()) < wanted; ++attempt) {
    float pick = rng.Range(0, total);
    // The last kind is the fallback in case rounding leaves `pick` at or above the final weight.
    const Choice* choice = &choices.back();
    for (const Choice& c : choices) {
      // Walks the weights, subtracting each one passed. On grass a pick of 45 passes Tree (40),
      // leaving 5, which is below 26, so Bush is chosen.
      if (pick < c.weight) {
        choice = &c;
        break;
      }
      pick -= c.weight;
    }
    // A fourth house uses up the attempt instead of choosing again, so the other kinds keep their
    // proportions.
    if (choice->kind == Kind::House && houses >= 3) continue;
    MapDecoration d;
    d.kind = choice->kind;
    d.radius = rng.Range(choice->rMin, choice->rMax);
    d.angle = rng.Range(0, 360);
    d.variant = rng.Int(0, 4);
    // Groves: most tries land near something already placed, the rest anywhere.
    if (!out.empty() && rng.Chance(0.5f)) {
      // This reference points into `out` and must not be used after the push_back at the end of
      // the loop, which may move the elements.
      const MapDecoration& near = out[static_cast<size_t>(rng.Int(0, static_cast<int>(out.size())))];
      // The pair at least touches, up to 0.35 units apart, so the overlap test below, which asks
      // for only 0.85 of the two radii, does not reject it because of its chosen neighbour.
      const float a = rng.Range(0, 2 * kPi), dist = near.radius + d.radius + rng.Range(0.0f, 0.35f);
      d.position = near.position + Vec2{std::cos(a), std::sin(a)} * dist;
    } else {
      d.position = {rng.Range(-halfX, halfX), rng.Range(-halfY, halfY)};
    }
    // Grove positions can fall outside the map. Only the centre is tested, so a large piece may
    // still be cut by the picture's edge.
    if (std::fabs(d.position.x) > halfX - 0.05f || std::fabs(d.position.y) > halfY - 0.05f) continue;

    bool clear = true;
    for (const MapArtRoad& road : roads) {
      for (size_t i = 0; clear && i < road.points.size(); ++i) {
        // The larger of a fixed clearance and the drawn width plus a margin. For a river of half
        // width 0.4 and a piece of radius 0.3 the second term is 0.4 + 0.18 + 0.24 = 0.82. Rivers
        // get the wider margin because their shore is painted 0.16 beyond the bank.
        const float need = std::max(kMapArtRoadClearance, road.halfWidth[i] + (road.water ? 0.18f : 0.06f) + d.radius * 0.8f);
        // Measures to the segment, so the gaps between points are covered too. The last point has
        // no segment after it and is measured by itself.
        const float dist = i + 1 < road.points.size() ? SegmentDistance(d.position, road.points[i], road.points[i + 1])
                                                      : Vec2::Distance(d.position, road.points[i]);
        if (dist < need) clear = false;
      }
    }
    // The control polylines as well: the battle's random road variants wander around them.
    for (const RoadData& road : map.roads)
      for (size_t i = 0; clear && i + 1 < road.points.size(); ++i)
        clear = SegmentDistance(d.position, road.points[i], road.points[i + 1]) >= kMapArtRoadClearance;
    for (const AreaData& a : map.land) clear = clear && AreaDistance(a, d.position) >= d.radius + 0.03f;
    for (const AreaData& a : map.tunnels) clear = clear && AreaDistance(a, d.position) >= d.radius + 0.15f;
    // Lets neighbours overlap by 15 percent of their radii, so groves close up: two trees of
    // radius 0.3 may stand 0.51 apart.
    for (const MapDecoration& o : out) clear = clear && Vec2::Distance(o.position, d.position) >= (o.radius + d.radius) * 0.85f;
    if (!clear) continue;
    // Counted only once placed, so rejected tries do not use up the limit of three.
    if (d.kind == Kind::House) ++houses;
    out.push_back(d);
  }
  return out;
}

namespace {

// ---- Drawing pieces. All sizes below are picture pixels (100 per world unit). ----

void DrawGround(std::string& s, const MapData& map, const Palette& pal, Rng& rng, float w, float h) {
  Put(s, "<rect width=\"%.0f\" height=\"%.0f\" fill=\"%s\"/>\n", w, h, pal.ground);
  // Broad soft blotches of lighter and darker ground break up the flat colour.
  s += "<g filter=\"url(#blurBig)\">\n";
  // Centres lie inside the picture but the ellipses may hang over its edge, so the mottling does
  // not fade out towards the border.
  for (int i = 0; i < 46; ++i) {
    const bool light = rng.Chance(0.5f);
    Put(s, "<ellipse cx=\"%.0f\" cy=\"%.0f\" rx=\"%.0f\" ry=\"%.0f\" fill=\"%s\" opacity=\"%.2f\"/>\n", rng.Range(0, w),
        rng.Range(0, h), rng.Range(50, 150), rng.Range(35, 110), light ? pal.groundLight : pal.groundDark,
        rng.Range(0.35f, 0.6f));
  }
  // A few darker patches with ragged edges.
  for (int i = 0; i < 7; ++i) {
    const Vec2 c{rng.Range(0, w), rng.Range(0, h)};
    const float r = rng.Range(45, 90);
    std::string d;
    for (int k = 0; k < 10; ++k) {
      // Ten corners, one every 36 degrees, each with its own radius between 0.65 and 1.15 of r.
      // The 0.75 on y below flattens the patch.
      const float a = static_cast<float>(k) / 10 * 2 * kPi, rr = r * rng.Range(0.65f, 1.15f);
      Put(d, "%s%.0f %.0f", k == 0 ? "M" : "L", c.x + std::cos(a) * rr, c.y + std::sin(a) * rr * 0.75f);
    }
    Put(s, "<path d=\"%sZ\" fill=\"%s\" opacity=\"0.55\"/>\n", d.c_str(), pal.groundDark);
  }
  s += "</g>\n";
  // Fine grain over everything.
  Put(s, "<rect width=\"%.0f\" height=\"%.0f\" filter=\"url(#grain)\" opacity=\"0.16\"/>\n", w, h);

  // Small details: grass tufts, sand ripples and pebbles, snow drifts and glints.
  if (map.ground == "sand") {
    // Stroke settings sit on the group, so the many small paths inside need only their
    // coordinates.
    Put(s, "<g fill=\"none\" stroke=\"%s\" stroke-width=\"2.5\" stroke-linecap=\"round\" opacity=\"0.8\">\n", pal.tuft);
    for (int i = 0; i < 170; ++i) {
      const float x = rng.Range(0, w), y = rng.Range(0, h), l = rng.Range(10, 24);
      // Relative curve commands: each ripple ends l pixels to the right at the same height, with
      // its control point 5 pixels above the middle.
      Put(s, "<path d=\"M%.0f %.0fq%.0f -5 %.0f 0\"/>\n", x, y, l / 2, l);
    }
    s += "</g>\n";
    Put(s, "<g fill=\"%s\" opacity=\"0.6\">\n", pal.tuft);
    for (int i = 0; i < 160; ++i)
      Put(s, "<ellipse cx=\"%.0f\" cy=\"%.0f\" rx=\"%.1f\" ry=\"%.1f\"/>\n", rng.Range(0, w), rng.Range(0, h),
          rng.Range(1.5f, 3.5f), rng.Range(1.2f, 2.5f));
    s += "</g>\n";
  } else if (map.ground == "snow") {
    Put(s, "<g fill=\"none\" stroke=\"%s\" stroke-width=\"2.5\" stroke-linecap=\"round\" opacity=\"0.5\">\n", pal.tuft);
    for (int i = 0; i < 110; ++i) {
      const float x = rng.Range(0, w), y = rng.Range(0, h), l = rng.Range(16, 40);
      Put(s, "<path d=\"M%.0f %.0fq%.0f -8 %.0f 0\"/>\n", x, y, l / 2, l);
    }
    s += "</g>\n<g fill=\"#ffffff\">\n";
    for (int i = 0; i < 140; ++i)
      Put(s, "<circle cx=\"%.0f\" cy=\"%.0f\" r=\"%.1f\"/>\n", rng.Range(0, w), rng.Range(0, h), rng.Range(1, 2.2f));
    s += "</g>\n";
  } else {
    // Dark tufts go first and a smaller number of light ones over them, which gives the grass some
    // depth.
    for (int pass = 0; pass < 2; ++pass) {
      Put(s, "<g fill=\"none\" stroke=\"%s\" stroke-width=\"2\" stroke-linecap=\"round\" opacity=\"%s\">\n",
          pass == 0 ? pal.tuft : pal.tuftLight, pass == 0 ? "0.75" : "0.6");
      for (int i = 0; i < (pass == 0 ? 360 : 160); ++i) {
        const float x = rng.Range(0, w), y = rng.Range(0, h), t = rng.Range(5, 9);
        // Three blades from one root; the outer two reach 0.8 of the middle one's height. The
        // lengths are negative because up is negative y.
        Put(s, "<path d=\"M%.0f %.0fl-3 %.0fM%.0f %.0fl0 %.0fM%.0f %.0fl3 %.0f\"/>\n", x, y, -t * 0.8f, x, y, -t, x, y,
            -t * 0.8f);
      }
      s += "</g>\n";
    }
  }
}

// Paints each river from the outside in: shore, wet sand, shallows, then two deeper tones, so each
// narrower band leaves a rim of the one before. Runs before DrawRoads because bridges have to
// cover the water.
void DrawWater(std::string& s, const Frame& f, const std::vector<MapArtRoad>& roads, const Palette& pal, Rng& rng) {
  std::vector<const MapArtRoad*> rivers;
  for (const MapArtRoad& r : roads)
    if (r.water && r.points.size() >= 2) rivers.push_back(&r);
  if (rivers.empty()) return;
  // Each layer for every river before the next, so channels that meet merge into one body of water.
  s += "<g>\n";
  for (const MapArtRoad* r : rivers)  // muddy shore with a dark outline
    Put(s, "<path d=\"%s\" fill=\"%s\" stroke=\"%s\" stroke-width=\"3\" stroke-linejoin=\"round\"/>\n",
        PathData(f, Band(*r, 1, 0.16f), true, 2).c_str(), pal.shore, kOutline);
  for (const MapArtRoad* r : rivers)  // wet sand line
    Put(s, "<path d=\"%s\" fill=\"#8a7650\" opacity=\"0.5\"/>\n", PathData(f, Band(*r, 1, 0.07f), true, 2).c_str());
  for (const MapArtRoad* r : rivers)  // shallows
    Put(s, "<path d=\"%s\" fill=\"#5aa6d6\" stroke=\"%s\" stroke-width=\"2\" stroke-opacity=\"0.6\"/>\n",
        PathData(f, Band(*r, 1, 0), true, 2).c_str(), kOutline);
  s += "<g filter=\"url(#blurSoft)\">\n";
  // Fractions of the width, not fixed distances, so the deep channel narrows along with the river.
  for (const MapArtRoad* r : rivers)
    Put(s, "<path d=\"%s\" fill=\"#3f8fc0\"/>\n", PathData(f, Band(*r, 0.72f, 0), true, 2).c_str());
  for (const MapArtRoad* r : rivers)
    Put(s, "<path d=\"%s\" fill=\"#2f78a8\"/>\n", PathData(f, Band(*r, 0.38f, 0), true, 2).c_str());
  s += "</g>\n";
  // Foam along the banks and short wave strokes following the flow.
  for (const MapArtRoad* r : rivers) {
    // At 0.9 of the half width the foam stays just inside the bank; the sign picks the side.
    for (float side : {1.0f, -1.0f})
      Put(s,
          "<path d=\"%s\" fill=\"none\" stroke=\"#ffffff\" stroke-width=\"3\" stroke-opacity=\"0.45\" "
          "stroke-dasharray=\"26 10 8 12\" stroke-linecap=\"round\"/>\n",
          PathData(f, Offset(*r, side * 0.9f, 0), false, 2).c_str());
  }
  s += "<g fill=\"none\" stroke=\"#e8f6ff\" stroke-width=\"2.5\" stroke-linecap=\"round\" opacity=\"0.7\">\n";
  for (const MapArtRoad* r : rivers) {
    // Starts six points in and stops six before the end, so i - 2 and i + 2 exist and strokes keep
    // away from the river's ends. Adding to i avoids the wraparound that subtracting from a small
    // size would cause. The gap between strokes is 9 to 15 points.
    for (size_t i = 6; i + 6 < r->points.size(); i += static_cast<size_t>(rng.Int(9, 16))) {
      const Vec2 t = Normalised(r->points[i + 2] - r->points[i - 2]);
      const Vec2 n{-t.y, t.x};
      // Keeps stroke centres within 60 percent of the half width, away from the foam.
      const Vec2 c = r->points[i] + n * (r->halfWidth[i] * rng.Range(-0.6f, 0.6f));
      const float len = rng.Range(0.12f, 0.22f);
      // Computed in world space and then converted. The control point is pushed 0.05 sideways,
      // which bends the stroke slightly.
      const Vec2 a = f(c - t * len), b = f(c + t * len), m = f(c + n * 0.05f);
      Put(s, "<path d=\"M%.1f %.1fQ%.1f %.1f %.1f %.1f\"/>\n", a.x, a.y, m.x, m.y, b.x, b.y);
    }
  }
  s += "</g>\n</g>\n";
}

// Draws the land roads as stacked strokes of one centre line and then adds bridges on top. Rivers
// are needed only to find where a road is over water. The collected pointers refer into `roads`,
// which must stay unchanged during the call.
void DrawRoads(std::string& s, const Frame& f, const MapData& map, const std::vector<MapArtRoad>& roads,
               const Palette& pal, Rng& rng) {
  std::vector<const MapArtRoad*> land;
  std::vector<const MapArtRoad*> rivers;
  for (const MapArtRoad& r : roads) (r.water ? rivers : land).push_back(&r);
  if (land.empty()) return;
  const float width = kMapArtRoadWidth * kPx;
  std::vector<std::string> paths;
  // The path text is built once and reused by all five layers.
  for (const MapArtRoad* r : land) paths.push_back(PathData(f, r->points, false, 2));

  // `extra` is inserted as raw SVG attributes, so it must be well-formed text.
  auto layer = [&](const char* colour, float strokeWidth, const char* extra) {
    for (const std::string& d : paths)
      Put(s, "<path d=\"%s\" fill=\"none\" stroke=\"%s\" stroke-width=\"%.1f\" %s/>\n", d.c_str(), colour, strokeWidth,
          extra);
  };
  // Roads of one group share stretches of route: each layer is drawn for every road before the next,
  // so shared stretches blend into one road.
  s += "<g stroke-linecap=\"round\" stroke-linejoin=\"round\">\n";
  s += "<g filter=\"url(#blurSoft)\" opacity=\"0.55\">\n";
  // Stroke widths count both sides: + 26 shows 13 pixels of verge beyond each edge, and the + 6
  // below leaves an outline of 3.
  layer(pal.verge, width + 26, "");  // worn verge
  s += "</g>\n";
  layer(kOutline, width + 6, "opacity=\"0.85\"");
  layer("#8f6b43", width, "");
  layer("#b08a5a", width - 12, "");
  layer("#c8a272", width * 0.3f, "opacity=\"0.75\"");  // lighter centre track
  s += "</g>\n";

  // Wheel ruts and loose cobbles.
  s += "<g fill=\"none\" stroke=\"#8f6b43\" stroke-width=\"2.5\" stroke-linecap=\"round\" opacity=\"0.6\" "
       "stroke-dasharray=\"18 7\">\n";
  // Ruts run halfway between the centre line and each edge.
  for (const MapArtRoad* r : land)
    for (float side : {0.5f, -0.5f}) Put(s, "<path d=\"%s\"/>\n", PathData(f, Offset(*r, side, 0), false, 2).c_str());
  s += "</g>\n<g stroke=\"#6e5232\" stroke-width=\"1.2\">\n";
  for (const MapArtRoad* r : land) {
    // A cobble every 3 to 7 points. The loop stops one short because the direction needs the next
    // point.
    for (size_t i = 0; i + 1 < r->points.size(); i += static_cast<size_t>(rng.Int(3, 8))) {
      const Vec2 t = Normalised(r->points[i + 1] - r->points[i]);
      const Vec2 n{-t.y, t.x};
      const Vec2 p = f(r->points[i] + n * (r->halfWidth[i] * rng.Range(-0.85f, 0.85f)));
      Put(s, "<ellipse cx=\"%.1f\" cy=\"%.1f\" rx=\"%.1f\" ry=\"%.1f\" fill=\"%s\"/>\n", p.x, p.y, rng.Range(2, 4.5f),
          rng.Range(1.5f, 3.2f), rng.Chance(0.5f) ? "#c9a87c" : "#9c7a4e");
    }
  }
  s += "</g>\n";

  // Bridges where a land road crosses water: planks across the road and a rail each side.
  for (const MapArtRoad* r : land) {
    // Neighbouring wet points are gathered into spans, so each crossing becomes one continuous
    // bridge and a road may have several.
    std::vector<std::vector<Vec2>> spans;
    std::vector<Vec2> current;
    for (size_t i = 0; i < r->points.size(); ++i) {
      bool wet = false;
      for (const MapArtRoad* w : rivers)
        for (size_t k = 0; !wet && k < w->points.size(); ++k)
          wet = Vec2::Distance(r->points[i], w->points[k]) < w->halfWidth[k] + 0.22f;
      if (wet) {
        current.push_back(r->points[i]);
      } else if (!current.empty()) {
        // clear() puts the moved-from vector back into a known empty state before the next span.
        spans.push_back(std::move(current));
        current.clear();
      }
    }
    // A road that ends over water has no dry point to close its last span.
    if (!current.empty()) spans.push_back(std::move(current));
    for (const std::vector<Vec2>& span : spans) {
      // A single point makes no visible line.
      if (span.size() < 2) continue;
      const std::string d = PathData(f, span, false);
      // Three nested strokes: + 18, + 12 and + 6 leave 3 pixels of outline and 3 of rail on each
      // side. The dashes of the innermost one, 8 drawn and 2.5 open, read as planks lying across
      // the road. These paths sit outside the round-capped group, so the bridge ends are square.
      Put(s, "<path d=\"%s\" fill=\"none\" stroke=\"%s\" stroke-width=\"%.0f\"/>\n", d.c_str(), kOutline, width + 18);
      Put(s, "<path d=\"%s\" fill=\"none\" stroke=\"#5e3b20\" stroke-width=\"%.0f\"/>\n", d.c_str(), width + 12);
      Put(s, "<path d=\"%s\" fill=\"none\" stroke=\"#8a5a34\" stroke-width=\"%.0f\" stroke-dasharray=\"8 2.5\"/>\n",
          d.c_str(), width + 6);
    }
  }
  (void)map;
}

// Covers the road with a stone-rimmed hill and cuts a mouth where the road enters and leaves. Must
// run after DrawRoads, or the road would show on top of the roof.
void DrawTunnels(std::string& s, const Frame& f, const MapData& map, const std::vector<MapArtRoad>& roads,
                 const Palette& pal) {
  for (const AreaData& t : map.tunnels) {
    // The road's direction through the tunnel decides which faces get a mouth.
    Vec2 dir{1, 0};
    // Takes the heading at the road point nearest the tunnel's centre. If no segment exists, the x
    // axis stays.
    float best = 1e9f;
    for (const MapArtRoad& r : roads) {
      for (size_t i = 0; i + 1 < r.points.size(); ++i) {
        const float d = Vec2::Distance(r.points[i], t.center);
        if (d < best) {
          best = d;
          dir = Normalised(r.points[i + 1] - r.points[i]);
        }
      }
    }
    float frameAngle = 0, along = 0, across = 0;
    if (t.circle) {
      // A circle has no faces of its own, so its frame simply turns to follow the road.
      frameAngle = std::atan2(dir.y, dir.x) * kRad2Deg;
      along = across = t.radius * 2;
    } else {
      // Turns the heading into the box's own axes; the larger component tells which pair of sides
      // the road passes through. An unrotated box with heading (0.2, 0.98) gets a frame angle of
      // 90 and `along` from size.y. From here on, local x follows the road.
      const Vec2 local = Rotate(dir, -t.angle);
      const bool alongX = std::fabs(local.x) >= std::fabs(local.y);
      frameAngle = t.angle + (alongX ? 0.0f : 90.0f);
      along = (alongX ? t.size.x : t.size.y) * kPx;
      across = (alongX ? t.size.y : t.size.x) * kPx;
    }
    if (t.circle) along = across = t.radius * 2 * kPx;
    const Vec2 c = f(t.center);
    // A corner radius of half the side turns the rectangle into a circle, so circles and boxes
    // share the drawing code below.
    const float rx = t.circle ? along / 2 : 14;
    Put(s, "<g transform=\"translate(%.1f %.1f) rotate(%.2f)\">\n", c.x, c.y, -frameAngle);
    Put(s, "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" rx=\"%.1f\" fill=\"#000000\" opacity=\"0.4\" "
           "filter=\"url(#blurSoft)\" transform=\"translate(-7 8)\"/>\n",
        -along / 2, -across / 2, along, across, rx);
    // Stone rim, then the grassy roof of the hill.
    Put(s, "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" rx=\"%.1f\" fill=\"#7d8b99\" stroke=\"%s\" "
           "stroke-width=\"3\"/>\n",
        -along / 2, -across / 2, along, across, rx, kOutline);
    // The dashes give the rim its separate stones. The corner radius shrinks with the inset, so
    // round tunnels stay concentric, and max() stops it going negative.
    Put(s, "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" rx=\"%.1f\" fill=\"none\" stroke=\"#4f5b66\" "
           "stroke-width=\"5\" stroke-dasharray=\"14 4\"/>\n",
        -along / 2 + 5, -across / 2 + 5, along - 10, across - 10, std::max(rx - 5, 0.0f));
    const float inset = 12;
    Put(s, "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" rx=\"%.1f\" fill=\"%s\" stroke=\"%s\" "
           "stroke-width=\"2\" stroke-opacity=\"0.6\"/>\n",
        -along / 2 + inset, -across / 2 + inset, along - 2 * inset, across - 2 * inset, std::max(rx - inset, 0.0f),
        pal.groundDark, kOutline);
    Put(s, "<ellipse cx=\"%.1f\" cy=\"%.1f\" rx=\"%.1f\" ry=\"%.1f\" fill=\"%s\" opacity=\"0.7\"/>\n", along * 0.08f,
        -across * 0.08f, along * 0.25f, across * 0.16f, pal.groundLight);
    // A dark arched mouth on both faces the road passes through, ringed with lighter stones.
    const float r = std::min(across * 0.42f, kMapArtRoadWidth * kPx / 2 + 6);
    for (float side : {1.0f, -1.0f}) {
      // The two faces lie half the length either way from the centre on the local x axis.
      const float e = side * along / 2;
      // Half an ellipse from the top of the mouth to its bottom. The sweep flag differs per side
      // so that both arches curve inwards, under the hill: 0 bends left from the right face, 1
      // bends right from the left face.
      Put(s, "<path d=\"M%.1f %.1fA%.1f %.1f 0 0 %d %.1f %.1fZ\" fill=\"#1b120b\" stroke=\"#c3cad1\" stroke-width=\"6\" "
             "stroke-dasharray=\"9 3\"/>\n",
          e, -r, r * 0.75f, r, side > 0 ? 0 : 1, e, r);
      // The same arch, 3 pixels further out, outlines the stones.
      Put(s, "<path d=\"M%.1f %.1fA%.1f %.1f 0 0 %d %.1f %.1f\" fill=\"none\" stroke=\"%s\" stroke-width=\"2.5\"/>\n",
          e, -r - 3, r * 0.75f + 3, r + 3, side > 0 ? 0 : 1, e, r + 3, kOutline);
    }
    s += "</g>\n";
  }
}

void DrawLand(std::string& s, const Frame& f, const MapData& map, const Palette& pal) {
  if (map.land.empty()) return;
  // Raised pads: a soft shadow, a darker rim, then the lighter top. Every piece of a layer is drawn
  // before the next layer, so neighbouring boxes read as one pad with a single rim round the outside.
  s += "<g opacity=\"0.3\" filter=\"url(#blurSoft)\">\n";
  // The opacity belongs to the group, so overlapping shadows merge first and fade together; set
  // per shape, the overlaps would come out darker.
  for (const AreaData& a : map.land) s += AreaShape(f, a, 2, {-5, 6}, "fill=\"#2a1a10\"") + "\n";
  s += "</g>\n<g>\n";
  // Round joins soften the stepped outline that rows of boxes give.
  const std::string rim = std::string("fill=\"") + pal.padRim + "\" stroke=\"" + pal.padRim +
                          "\" stroke-width=\"8\" stroke-linejoin=\"round\"";
  // Half of the 8 pixel stroke falls outside the shape. The top's own stroke then covers 1 of
  // those 4 pixels, leaving a visible rim of 3.
  for (const AreaData& a : map.land) s += AreaShape(f, a, 0, {}, rim.c_str()) + "\n";
  s += "</g>\n<g>\n";
  const std::string top = std::string("fill=\"") + pal.padTop + "\" stroke=\"" + pal.padTop +
                          "\" stroke-width=\"2\" stroke-linejoin=\"round\"";
  for (const AreaData& a : map.land) s += AreaShape(f, a, 0, {}, top.c_str()) + "\n";
  s += "</g>\n<g>\n";
  // The pattern comes from the defs in DrawMapSvg and is laid over the finished tops.
  for (const AreaData& a : map.land) s += AreaShape(f, a, 0, {}, "fill=\"url(#tiles)\"") + "\n";
  s += "</g>\n";
}

// ---- Decorations ----

void Blobs(std::string& s, const std::vector<std::pair<Vec2, float>>& blobs, const char* fill, float outline) {
  // All the dark circles go down before any fill, so inner outlines are covered and one line
  // remains round the whole cluster. An outline of 0 skips that pass.
  if (outline > 0) {
    for (const auto& [c, r] : blobs)
      Put(s, "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"%.1f\" fill=\"%s\"/>\n", c.x, c.y, r + outline, kOutline);
  }
  for (const auto& [c, r] : blobs) Put(s, "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"%.1f\" fill=\"%s\"/>\n", c.x, c.y, r, fill);
}

// Takes points already in local pixels, unlike PathData, which converts from world space.
std::string Polygon(const std::vector<Vec2>& pts) {
  std::string d;
  for (size_t i = 0; i < pts.size(); ++i) Put(d, "%s%.1f %.1f", i == 0 ? "M" : "L", pts[i].x, pts[i].y);
  return d + "Z";
}

// Moves the origin to the piece's centre, so the cases below draw around (0, 0) in pixels, with y
// down. Kinds use different numbers of random draws, so changing one piece also alters the details
// of those drawn after it.
void DrawDecoration(std::string& s, const MapDecoration& d, const Frame& f, const MapData& map, Rng& rng) {
  using Kind = MapDecoration::Kind;
  const Vec2 c = f(d.position);
  const float r = d.radius * kPx;
  const bool snow = map.ground == "snow";
  Put(s, "<g transform=\"translate(%.1f %.1f)\">\n", c.x, c.y);
  // Shadow falls down and to the left, like the units' shadows.
  auto shadow = [&](float sr, float sq) {
    // sr is the horizontal radius and sq the height relative to it. The gradient fades to nothing
    // at the edge, so no blur filter is needed here.
    Put(s, "<ellipse cx=\"%.1f\" cy=\"%.1f\" rx=\"%.1f\" ry=\"%.1f\" fill=\"url(#shadow)\"/>\n", -r * 0.25f,
        r * 0.3f, sr * 1.15f, sr * sq * 1.15f);
  };
  switch (d.kind) {
    case Kind::Tree:
    case Kind::Bush: {
      const bool tree = d.kind == Kind::Tree;
      shadow(r * 1.02f, 0.9f);
      static const char* const kLeaf[] = {"#4f8a35", "#5a9638", "#477f2f", "#6a9a34"};
      static const char* const kLight[] = {"#76b34f", "#7fbc55", "#6aa646", "#8fb548"};
      const bool dry = map.ground == "sand";  // desert scrub is olive, not meadow green
      const char* leaf = dry ? "#7c8a3a" : kLeaf[d.variant % 4];
      const char* light = dry ? "#a3ad55" : kLight[d.variant % 4];
      std::vector<std::pair<Vec2, float>> blobs;
      const int n = tree ? 6 : 3;
      for (int i = 0; i < n; ++i) {
        const float a = d.angle * kDeg2Rad + static_cast<float>(i) * 2 * kPi / static_cast<float>(n);
        // Ring centres sit at 0.42 r with radii up to 0.62 r, so the crown reaches at most 1.04 r
        // plus its outline. For r = 40 that is 16.8 + 24.8 = 41.6 pixels.
        blobs.push_back({Vec2{std::cos(a), std::sin(a)} * (r * 0.42f), r * rng.Range(0.5f, 0.62f)});
      }
      // Added last, so the middle blob lies over the ring.
      blobs.push_back({{0, 0}, r * 0.55f});
      Blobs(s, blobs, leaf, 3);
      std::vector<std::pair<Vec2, float>> lit;
      // Each highlight is smaller and moved up and right, away from the shadow, as if lit from the
      // upper right.
      for (const auto& [bc, br] : blobs) lit.push_back({bc + Vec2{br * 0.18f, -br * 0.2f}, br * 0.62f});
      Blobs(s, lit, light, 0);
      // Only bushes of variant 1 carry berries, so the other variants skip these draws.
      if (!tree && d.variant == 1) {
        for (int i = 0; i < 4; ++i)
          Put(s, "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"2.4\" fill=\"#d2483c\" stroke=\"%s\" stroke-width=\"1\"/>\n",
              rng.Range(-r * 0.5f, r * 0.5f), rng.Range(-r * 0.5f, r * 0.5f), kOutline);
      }
      if (snow) Put(s, "<ellipse cx=\"%.1f\" cy=\"%.1f\" rx=\"%.1f\" ry=\"%.1f\" fill=\"#ffffff\" opacity=\"0.85\"/>\n",
                    r * 0.1f, -r * 0.15f, r * 0.35f, r * 0.22f);
      break;
    }
    case Kind::Flowers: {
      Blobs(s, {{{0, 0}, r * 0.8f}}, "#5b9a3c", 0);
      static const char* const kPetal[] = {"#f6d04a", "#fff3d6", "#d2483c", "#9a5cc8"};
      for (int i = 0; i < 6; ++i) {
        const float a = rng.Range(0, 2 * kPi), dist = rng.Range(0, r * 0.7f);
        // The six dots step through the four colours starting at the variant, so neighbouring
        // patches can start differently and each shows all four.
        Put(s, "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"%.1f\" fill=\"%s\" stroke=\"%s\" stroke-width=\"1\"/>\n",
            std::cos(a) * dist, std::sin(a) * dist, rng.Range(2.5f, 4), kPetal[(d.variant + i) % 4], kOutline);
      }
      break;
    }
    case Kind::House: {
      const float w = r * 1.7f, h = r * 1.25f;
      // Folds any angle into -45 to 45 degrees: 200 becomes 20 - 45 = -25. The lighter roof half
      // therefore stays on the upper side.
      Put(s, "<g transform=\"rotate(%.1f)\">\n", std::fmod(d.angle, 90.0f) - 45);
      Put(s, "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"#000000\" opacity=\"0.35\" "
             "filter=\"url(#blurSoft)\" transform=\"translate(-8 9)\"/>\n",
          -w / 2, -h / 2, w, h);
      const char* roofA = snow ? "#f4f8fa" : (d.variant % 2 ? "#b5523b" : "#8a5a34");
      const char* roofB = snow ? "#cfdbe4" : (d.variant % 2 ? "#933f2e" : "#6e4428");
      // The two roof halves meet at y = 0, which forms the ridge; the lower one is darker.
      Put(s, "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"%s\" stroke=\"%s\" stroke-width=\"3\" "
             "stroke-linejoin=\"round\"/>\n",
          -w / 2, -h / 2, w, h / 2, roofA, kOutline);
      Put(s, "<rect x=\"%.1f\" y=\"0\" width=\"%.1f\" height=\"%.1f\" fill=\"%s\" stroke=\"%s\" stroke-width=\"3\" "
             "stroke-linejoin=\"round\"/>\n",
          -w / 2, w, h / 2, roofB, kOutline);
      Put(s, "<path d=\"M%.1f %.1fH%.1fM%.1f %.1fH%.1f\" stroke=\"%s\" stroke-width=\"1.5\" opacity=\"0.35\"/>\n", -w / 2,
          -h / 4, w / 2, -w / 2, h / 4, w / 2, kOutline);
      Put(s, "<rect x=\"%.1f\" y=\"%.1f\" width=\"9\" height=\"9\" fill=\"#7d8b99\" stroke=\"%s\" stroke-width=\"2\"/>\n",
          w * 0.22f, -h * 0.36f, kOutline);
      s += "</g>\n";
      break;
    }
    case Kind::Crate: {
      // With sides of 1.4 r the half diagonal is about 0.99 r, so the corners stay within the
      // decoration's radius at any rotation.
      const float a = r * 1.4f;
      Put(s, "<g transform=\"rotate(%.1f)\">\n", d.angle);
      Put(s, "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"#000000\" opacity=\"0.3\" "
             "filter=\"url(#blurSoft)\" transform=\"translate(-5 6)\"/>\n",
          -a / 2, -a / 2, a, a);
      if (d.variant == 3) {  // a barrel
        Put(s, "<circle r=\"%.1f\" fill=\"#8a5a34\" stroke=\"%s\" stroke-width=\"2.5\"/>\n", a / 2, kOutline);
        Put(s, "<circle r=\"%.1f\" fill=\"none\" stroke=\"#4f5b66\" stroke-width=\"2.5\"/>\n", a * 0.32f);
      } else {
        Put(s, "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"#a06b3c\" stroke=\"%s\" "
               "stroke-width=\"2.5\"/>\n",
            -a / 2, -a / 2, a, a, kOutline);
        // Both diagonals start 3 pixels in from the corners, matching the inner frame drawn next.
        Put(s, "<path d=\"M%.1f %.1fL%.1f %.1fM%.1f %.1fL%.1f %.1f\" stroke=\"#6b4226\" stroke-width=\"2.5\"/>\n",
            -a / 2 + 3, -a / 2 + 3, a / 2 - 3, a / 2 - 3, a / 2 - 3, -a / 2 + 3, -a / 2 + 3, a / 2 - 3);
        Put(s, "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"none\" stroke=\"#6b4226\" "
               "stroke-width=\"2\"/>\n",
            -a / 2 + 3, -a / 2 + 3, a - 6, a - 6);
      }
      s += "</g>\n";
      break;
    }
    case Kind::Rock:
    case Kind::IceRock: {
      const bool ice = d.kind == Kind::IceRock;
      shadow(r * 0.95f, 0.8f);
      const char* body = ice ? "#9fd0e6" : (map.ground == "sand" ? "#a88d68" : "#8d949b");
      const char* top = ice ? "#d9f1fa" : (map.ground == "sand" ? "#c7ad84" : "#aab1b7");
      std::vector<Vec2> pts, hi;
      const int n = 7;
      for (int i = 0; i < n; ++i) {
        const float a = d.angle * kDeg2Rad + static_cast<float>(i) * 2 * kPi / n;
        // One random radius per corner serves both outlines below, so the lit top repeats the
        // rock's shape at 0.55 size, moved up and right.
        const float rr = r * rng.Range(0.72f, 1.0f);
        pts.push_back(Vec2{std::cos(a), std::sin(a)} * rr);
        hi.push_back(Vec2{std::cos(a), std::sin(a)} * (rr * 0.55f) + Vec2{r * 0.15f, -r * 0.18f});
      }
      Put(s, "<path d=\"%s\" fill=\"%s\" stroke=\"%s\" stroke-width=\"2.5\" stroke-linejoin=\"round\"/>\n",
          Polygon(pts).c_str(), body, kOutline);
      Put(s, "<path d=\"%s\" fill=\"%s\"/>\n", Polygon(hi).c_str(), top);
      if (snow && !ice)
        Put(s, "<ellipse cx=\"%.1f\" cy=\"%.1f\" rx=\"%.1f\" ry=\"%.1f\" fill=\"#ffffff\"/>\n", r * 0.1f, -r * 0.15f,
            r * 0.4f, r * 0.25f);
      if (ice)
        Put(s, "<path d=\"M%.1f %.1fL%.1f %.1f\" stroke=\"#ffffff\" stroke-width=\"2\" stroke-linecap=\"round\"/>\n",
            -r * 0.2f, r * 0.1f, r * 0.25f, -r * 0.35f);
      break;
    }
    case Kind::Cactus: {
      shadow(r * 0.95f, 0.85f);
      if (d.variant % 2 == 0) {  // barrel cactus from above: ribbed ball with a flower
        Put(s, "<circle r=\"%.1f\" fill=\"#5f9440\" stroke=\"%s\" stroke-width=\"2.5\"/>\n", r, kOutline);
        std::string ribs;
        for (int i = 0; i < 8; ++i) {
          const float a = static_cast<float>(i) * kPi / 4 + d.angle * kDeg2Rad;
          Put(ribs, "M0 0L%.1f %.1f", std::cos(a) * r * 0.9f, std::sin(a) * r * 0.9f);
        }
        Put(s, "<path d=\"%s\" stroke=\"#3f6e2c\" stroke-width=\"2\"/>\n", ribs.c_str());
        Put(s, "<circle r=\"%.1f\" fill=\"#e86a8a\" stroke=\"%s\" stroke-width=\"1.5\"/>\n", r * 0.28f, kOutline);
      } else {  // prickly pear: a few flat pads
        Put(s, "<g transform=\"rotate(%.1f)\">\n", d.angle);
        for (int i = 0; i < 3; ++i) {
          // 2.1 radians is about 120 degrees, so the three pads spread almost evenly. The rotation
          // below turns each about its own centre, pointing its long side outwards.
          const float a = static_cast<float>(i) * 2.1f;
          Put(s, "<ellipse cx=\"%.1f\" cy=\"%.1f\" rx=\"%.1f\" ry=\"%.1f\" fill=\"#6a9e45\" stroke=\"%s\" "
                 "stroke-width=\"2.5\" transform=\"rotate(%.0f %.1f %.1f)\"/>\n",
              std::cos(a) * r * 0.45f, std::sin(a) * r * 0.45f, r * 0.55f, r * 0.38f, kOutline, a * kRad2Deg,
              std::cos(a) * r * 0.45f, std::sin(a) * r * 0.45f);
        }
        s += "</g>\n";
      }
      break;
    }
    case Kind::Palm: {
      shadow(r * 0.9f, 0.9f);
      const int n = 7;
      std::string fronds;
      for (int i = 0; i < n; ++i) {
        const float a = d.angle * kDeg2Rad + static_cast<float>(i) * 2 * kPi / n;
        const Vec2 dir{std::cos(a), std::sin(a)}, side{-dir.y, dir.x};
        const Vec2 tip = dir * r, m1 = dir * (r * 0.55f) + side * (r * 0.34f), m2 = dir * (r * 0.55f) - side * (r * 0.34f);
        // A leaf shape made of two curves: out through one side point to the tip and back through
        // the other.
        Put(fronds, "M0 0Q%.1f %.1f %.1f %.1fQ%.1f %.1f 0 0Z", m1.x, m1.y, tip.x, tip.y, m2.x, m2.y);
      }
      Put(s, "<path d=\"%s\" fill=\"#5e9a3a\" stroke=\"%s\" stroke-width=\"2.5\" stroke-linejoin=\"round\"/>\n",
          fronds.c_str(), kOutline);
      // Reuses the fronds at 0.55 scale as a lighter inner crown.
      Put(s, "<path d=\"%s\" fill=\"#7fbc55\" transform=\"scale(0.55)\"/>\n", fronds.c_str());
      std::string ribs;
      for (int i = 0; i < n; ++i) {
        const float a = d.angle * kDeg2Rad + static_cast<float>(i) * 2 * kPi / n;
        Put(ribs, "M0 0L%.1f %.1f", std::cos(a) * r * 0.85f, std::sin(a) * r * 0.85f);
      }
      Put(s, "<path d=\"%s\" stroke=\"#3d6e2a\" stroke-width=\"1.5\"/>\n", ribs.c_str());
      Put(s, "<circle r=\"%.1f\" fill=\"#8a5a34\" stroke=\"%s\" stroke-width=\"2\"/>\n", r * 0.16f, kOutline);
      break;
    }
    case Kind::Pine: {
      shadow(r * 1.0f, 0.9f);
      static const char* const kLayer[] = {"#2f6b4a", "#3c7d57", "#4e9468"};
      for (int layer = 0; layer < 3; ++layer) {
        // The tiers shrink to 1.0, 0.72 and 0.44 of r, so each leaves a ring of the one below
        // visible.
        const float lr = r * (1.0f - 0.28f * static_cast<float>(layer));
        std::vector<Vec2> pts;
        const int points = 9;
        for (int i = 0; i < points * 2; ++i) {
          // Eighteen corners alternate between tip and notch. The extra 0.3 radians per tier keeps
          // the tips from lining up.
          const float a = d.angle * kDeg2Rad + static_cast<float>(layer) * 0.3f + static_cast<float>(i) * kPi / points;
          pts.push_back(Vec2{std::cos(a), std::sin(a)} * (i % 2 == 0 ? lr : lr * 0.68f));
        }
        Put(s, "<path d=\"%s\" fill=\"%s\" stroke=\"%s\" stroke-width=\"%s\" stroke-linejoin=\"round\"/>\n",
            Polygon(pts).c_str(), kLayer[layer], kOutline, layer == 0 ? "2.5" : "1.5");
        // Inside the loop, so each tier gets its snow before the next one covers part of it.
        if (snow)
          Put(s, "<path d=\"%s\" fill=\"#ffffff\" opacity=\"0.8\" transform=\"translate(%.1f %.1f) scale(0.45)\"/>\n",
              Polygon(pts).c_str(), lr * 0.2f, -lr * 0.25f);
      }
      break;
    }
  }
  s += "</g>\n";
}

}  // namespace

// Builds the whole picture in memory. Roads are smoothed first because decorations, water, roads
// and tunnels all work from the same points.
std::string DrawMapSvg(const MapData& map) {
  const Palette pal = PaletteFor(map.ground);
  const float w = map.size.x * kPx, h = map.size.y * kPx;
  const Frame f{map.size.x / 2, map.size.y / 2};
  const std::uint32_t seed = MapArtSeed(map);
  Rng rng(seed);
  const std::vector<MapArtRoad> roads = SmoothMapRoads(map);
  std::vector<MapDecoration> decorations = PlaceDecorations(map, roads, seed);
  // Top of the map first, so lower things overlap the ones behind them.
  std::stable_sort(decorations.begin(), decorations.end(),
                   [](const MapDecoration& a, const MapDecoration& b) { return a.position.y > b.position.y; });

  std::string s;
  Put(s, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" viewBox=\"0 0 %.0f %.0f\">\n", w, h, w,
      h);
  // An XML comment may not contain a double hyphen, so hyphens in the name become spaces, as do
  // the markup characters.
  std::string title = map.name;
  for (char& c : title)
    if (c == '-' || c == '<' || c == '>' || c == '&') c = ' ';
  Put(s, "<!-- Ground of map %02d \"%s\" (%s), drawn by brakmoor-mapart. -->\n", map.index, title.c_str(),
      map.ground.c_str());
  s += "<defs>\n";
  // The filter areas are larger than the shapes so that the blur can spread without being cut off.
  // These lines are appended directly, so a percent sign stands alone; text going through Put
  // needs it doubled.
  s += "<filter id=\"blurBig\" x=\"-20%\" y=\"-20%\" width=\"140%\" height=\"140%\"><feGaussianBlur stdDeviation=\"22\"/></filter>\n";
  s += "<filter id=\"blurSoft\" x=\"-50%\" y=\"-50%\" width=\"200%\" height=\"200%\"><feGaussianBlur stdDeviation=\"4\"/></filter>\n";
  Put(s,
      "<filter id=\"grain\" x=\"0\" y=\"0\" width=\"100%%\" height=\"100%%\"><feTurbulence type=\"fractalNoise\" "
      "baseFrequency=\"0.55\" numOctaves=\"2\" seed=\"%u\"/><feColorMatrix type=\"matrix\" "
      "values=\"0 0 0 0 0  0 0 0 0 0  0 0 0 0 0  1.6 0 0 0 -0.55\"/></filter>\n",
      seed % 1000u);
  // The grid repeats every 50 pixels, half a world unit. The offset makes a line pass through the
  // world origin: a map 10.5 units wide has its centre at 525, which gives an offset of 25.
  Put(s,
      "<pattern id=\"tiles\" patternUnits=\"userSpaceOnUse\" x=\"%.1f\" y=\"%.1f\" width=\"50\" height=\"50\">"
      "<path d=\"M0 0.5H50M0.5 0V50\" stroke=\"%s\" stroke-width=\"1.5\" opacity=\"0.16\"/>"
      "<circle cx=\"25\" cy=\"25\" r=\"1.6\" fill=\"%s\" opacity=\"0.3\"/></pattern>\n",
      std::fmod(f({0, 0}).x, 50.0f), std::fmod(f({0, 0}).y, 50.0f), pal.padRim, pal.padRim);
  s += "<radialGradient id=\"shadow\"><stop offset=\"0.55\" stop-color=\"#000000\" stop-opacity=\"0.32\"/>"
       "<stop offset=\"1\" stop-color=\"#000000\" stop-opacity=\"0\"/></radialGradient>\n";
  Put(s,
      "<radialGradient id=\"vignette\" cx=\"50%%\" cy=\"50%%\" r=\"75%%\"><stop offset=\"0.6\" stop-color=\"%s\" "
      "stop-opacity=\"0\"/><stop offset=\"1\" stop-color=\"%s\" stop-opacity=\"0.35\"/></radialGradient>\n",
      kOutline, kOutline);
  s += "</defs>\n";

  // This order is both the stacking and the order in which the shared random stream is used, so
  // swapping two calls changes the details as well as the overlap.
  DrawGround(s, map, pal, rng, w, h);
  DrawWater(s, f, roads, pal, rng);
  DrawRoads(s, f, map, roads, pal, rng);
  DrawTunnels(s, f, map, roads, pal);
  DrawLand(s, f, map, pal);
  for (const MapDecoration& d : decorations) DrawDecoration(s, d, f, map, rng);
  Put(s, "<rect width=\"%.0f\" height=\"%.0f\" fill=\"url(#vignette)\"/>\n", w, h);
  s += "</svg>\n";
  return s;
}

// Returns 0 when the picture was written or was already up to date, and 2 for wrong arguments or
// any failure reading, parsing or writing.
int RunMapArt(const std::vector<std::string>& args, std::ostream& err) {
  if (args.size() != 2) {
    err << "usage: brakmoor-mapart <mapNN.json> <out.svg>\n";
    return 2;
  }
  const std::string& file = args[0];
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    err << "brakmoor-mapart: " << file << ": cannot open the file\n";
    return 2;
  }
  std::stringstream text;
  text << in.rdbuf();
  // The map number comes from the file name ("map03.json" is map 3); other names count as map 1.
  int index = 1;
  const std::string stem = std::filesystem::path(file).stem().string();
  // Needs "map" followed by one to four digits. The length limit keeps stoi far from overflow, and
  // the digit test keeps it from throwing.
  if (stem.size() > 3 && stem.rfind("map", 0) == 0 &&
      std::all_of(stem.begin() + 3, stem.end(), [](char c) { return c >= '0' && c <= '9'; }) && stem.size() <= 7) {
    index = std::stoi(stem.substr(3));
  }
  std::string error;
  const std::optional<MapData> map = ParseMap(text.str(), file, index, kAnyEnemyKinds, error);
  if (!map) {
    err << "brakmoor-mapart: " << error << "\n";
    return 2;
  }
  const std::string svg = DrawMapSvg(*map);
  const std::string& outPath = args[1];
  // An unchanged picture is left untouched, so a rebuilt tool does not re-rasterise every map.
  {
    // Binary mode here and when writing keeps line endings untouched, so the comparison is byte
    // for byte. The block closes the file before it may be replaced.
    std::ifstream old(outPath, std::ios::binary);
    if (old) {
      std::stringstream existing;
      existing << old.rdbuf();
      if (existing.str() == svg) return 0;
    }
  }
  // Writing beside the target and renaming means a failed write does not damage the existing
  // picture.
  const std::string temp = outPath + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << svg;
    // Pushes out buffered data before the check, so a full disk shows up here. The block then
    // closes the file ahead of the rename.
    out.flush();
    if (!out) {
      err << "brakmoor-mapart: " << outPath << ": cannot write the file\n";
      return 2;
    }
  }
  std::error_code ec;
  // The error_code form reports failure through ec instead of throwing.
  std::filesystem::rename(temp, outPath, ec);
  if (ec) {
    err << "brakmoor-mapart: " << outPath << ": cannot write the file: " << ec.message() << "\n";
    return 2;
  }
  return 0;
}

}  // namespace bm

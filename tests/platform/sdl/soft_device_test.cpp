// Tests for the CPU rasteriser: blending, sampling, viewport and clip, fill rule, the rectangle path and threads.
#include "platform/sdl/soft_device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace bm {
namespace {

// Channels are int rather than bytes, so Near can subtract two of them and take the absolute value
// directly.
struct Px {
  int r, g, b, a;
};

// The default texture coordinates point at the middle of the texture, so tests that draw flat
// white shapes need give only a position and a colour.
SDL_Vertex V(float x, float y, SDL_Color c = {255, 255, 255, 255}, float u = 0.5f, float v = 0.5f) {
  return {{x, y}, c, {u, v}};
}

// An upright quad from (x0, y0) to (x1, y1) with texture corners (u0, v0) .. (u1, v1), split as the renderer does.
void Quad(SoftDevice& d, DeviceTexture* t, float x0, float y0, float x1, float y1, SDL_Color c, float u0 = 0,
          float v0 = 0, float u1 = 1, float v1 = 1) {
  // Corners run top-left, top-right, bottom-right, bottom-left, and both triangles share the 0-2
  // diagonal. Passing x1 < x0 or y1 < y0 mirrors the quad, because each texture corner stays tied
  // to its vertex.
  const SDL_Vertex v[4] = {V(x0, y0, c, u0, v0), V(x1, y0, c, u1, v0), V(x1, y1, c, u1, v1), V(x0, y1, c, u0, v1)};
  const int i[6] = {0, 1, 2, 0, 2, 3};
  d.DrawTriangles(t, v, 4, i, 6);
}

// Rows are packed with a pitch of width * 4 bytes, the layout At relies on. The check is EXPECT
// because gtest's ASSERT macros cannot be used in a function that returns a value.
std::vector<uint8_t> Read(SoftDevice& d) {
  std::vector<uint8_t> out(static_cast<size_t>(d.width()) * static_cast<size_t>(d.height()) * 4);
  EXPECT_TRUE(d.ReadPixels(out.data(), d.width() * 4));
  return out;
}

// There is no bounds check, so x and y must lie inside the picture and width must be the device's.
// In a picture 40 wide, pixel (12, 12) starts at byte (12 * 40 + 12) * 4 = 1968.
Px At(const std::vector<uint8_t>& rgba, int width, int x, int y) {
  const uint8_t* p = &rgba[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
  return {p[0], p[1], p[2], p[3]};
}

::testing::AssertionResult Near(Px got, Px want, int tolerance = 1) {
  // All four channels must agree, alpha included. The default tolerance of 1 leaves room for
  // rounding in the blend.
  if (std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
      std::abs(got.b - want.b) <= tolerance && std::abs(got.a - want.a) <= tolerance)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got (" << got.r << ", " << got.g << ", " << got.b << ", " << got.a
                                       << "), want (" << want.r << ", " << want.g << ", " << want.b << ", " << want.a << ")";
}

// With a single texel the texture adds no variation of its own, so differences in the picture come
// from the vertices and the blend. The caller destroys the texture.
DeviceTexture* Solid(SoftDevice& d, uint32_t rgba) { return d.CreateTexture(1, 1, &rgba); }

TEST(SoftDeviceTest, BlendAndNoneModulateByVertexColourWithStraightAlpha) {
  struct Case {
    const char* what;
    uint32_t texel;  // little-endian RGBA
    SDL_Color vertex;
    DeviceBlend blend;
    Px expected;  // over opaque blue
  };
  // Half red: red is 255 * 128 / 255 = 128 and the blue left is 255 * 127 / 255 = 127. Texture
  // times colour: the texel's bytes are R 200, G 100, B 50, so red is 200 * 128 / 255 = 100 and
  // blue is 0. The two half alphas multiply to 128 * 128 / 255 = 64, which is the white added to
  // red and green.
  const Case cases[] = {
      {"half red over blue", 0xFFFFFFFFu, {255, 0, 0, 128}, DeviceBlend::Blend, {128, 0, 127, 255}},
      {"opaque replaces", 0xFFFFFFFFu, {0, 255, 0, 255}, DeviceBlend::Blend, {0, 255, 0, 255}},
      {"transparent leaves the ground", 0xFFFFFFFFu, {255, 0, 0, 0}, DeviceBlend::Blend, {0, 0, 255, 255}},
      {"texture times colour", 0xFF3264C8u, {128, 255, 0, 255}, DeviceBlend::Blend, {100, 100, 0, 255}},
      {"texture alpha times vertex alpha", 0x80FFFFFFu, {255, 255, 255, 128}, DeviceBlend::Blend, {64, 64, 255, 255}},
      {"none copies colour and alpha", 0xFFFFFFFFu, {255, 0, 0, 128}, DeviceBlend::None, {255, 0, 0, 128}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SoftDevice d(8, 8, 1);
    DeviceTexture* t = Solid(d, c.texel);
    d.SetBlend(t, c.blend);
    d.Clear({0, 0, 255, 255});
    Quad(d, t, 0, 0, 8, 8, c.vertex);
    // The centre of pixel (4, 4) lies on the diagonal the quad's two triangles share, so drawing
    // it twice would show too: half red would give about 192 instead of 128.
    EXPECT_TRUE(Near(At(Read(d), 8, 4, 4), c.expected));
    d.DestroyTexture(t);
  }
}

TEST(SoftDeviceTest, BilinearSamplingMatchesPixelCentresAndClampsAtTheEdges) {
  // A black and a white texel stretched over eight pixels, in both scale modes.
  SoftDevice d(8, 1, 1);
  const uint32_t texels[2] = {0xFF000000u, 0xFFFFFFFFu};
  DeviceTexture* t = d.CreateTexture(2, 1, texels);
  Quad(d, t, 0, 0, 8, 1, {255, 255, 255, 255});
  std::vector<uint8_t> linear = Read(d);
  // Pixel x samples at (x + 0.5) / 4 - 0.5 in texels. Pixel 2 gives 0.125, so 32, and pixel 3
  // gives 0.375, so 96. Pixels 0 and 1 fall below 0 and pixels 6 and 7 above 1, where the edge
  // texel must hold.
  const int expected[8] = {0, 0, 32, 96, 159, 223, 255, 255};
  for (int x = 0; x < 8; ++x) EXPECT_NEAR(At(linear, 8, x, 0).r, expected[x], 1) << "x " << x;
  // The next quad is opaque, so it replaces the linear picture without a clear. Nearest sampling
  // switches texel between pixel 3, at 3.5 / 4 = 0.875, and pixel 4, at 1.125.
  d.SetLinear(t, false);
  Quad(d, t, 0, 0, 8, 1, {255, 255, 255, 255});
  std::vector<uint8_t> nearest = Read(d);
  for (int x = 0; x < 8; ++x) EXPECT_EQ(At(nearest, 8, x, 0).r, x < 4 ? 0 : 255) << "x " << x;
  d.DestroyTexture(t);
}

TEST(SoftDeviceTest, ViewportOffsetsAndClipsAndClearIgnoresBoth) {
  SoftDevice d(40, 40, 1);
  DeviceTexture* white = Solid(d, 0xFFFFFFFFu);
  d.Clear({0, 0, 0, 255});
  const SDL_Rect viewport{10, 10, 20, 20};
  d.SetViewport(&viewport);
  d.FillViewport({0, 0, 255, 255});  // the whole viewport
  // The clip is relative to the viewport: 10 + 5 = 15 is its first target pixel and 25 the first
  // one past it. It is set after FillViewport so that the blue covers the full 10..30.
  const SDL_Rect clip{5, 5, 10, 10};
  d.SetClip(&clip);
  Quad(d, white, -100, -100, 100, 100, {255, 0, 0, 255});  // clipped to target (15..25)
  std::vector<uint8_t> p = Read(d);
  struct Probe {
    int x, y;
    Px expected;
  };
  // The probes sit on both sides of the edges: 15 and 24 are the clip's first and last pixels, 25
  // is just outside it, 29 is the viewport's last and 30 is beyond it.
  const Probe probes[] = {{5, 5, {0, 0, 0, 255}},   {12, 12, {0, 0, 255, 255}}, {15, 15, {255, 0, 0, 255}},
                          {24, 24, {255, 0, 0, 255}}, {25, 25, {0, 0, 255, 255}}, {29, 29, {0, 0, 255, 255}},
                          {30, 30, {0, 0, 0, 255}}};
  for (const Probe& probe : probes) EXPECT_TRUE(Near(At(p, 40, probe.x, probe.y), probe.expected)) << probe.x;

  // Vertices are relative to the viewport; clear covers everything whatever the viewport and clip.
  d.SetClip(nullptr);
  // Lands on target pixels 10 and 11 in each direction, so (10, 10) turns green while (12, 12)
  // keeps the blue. The old clip would have hidden it.
  Quad(d, white, 0, 0, 2, 2, {0, 255, 0, 255});
  p = Read(d);
  EXPECT_TRUE(Near(At(p, 40, 10, 10), {0, 255, 0, 255}));
  EXPECT_TRUE(Near(At(p, 40, 12, 12), {0, 0, 255, 255}));
  // The viewport is still set here, so the probe at (0, 0) shows that the clear reaches outside
  // it.
  d.Clear({9, 9, 9, 255});
  p = Read(d);
  EXPECT_TRUE(Near(At(p, 40, 0, 0), {9, 9, 9, 255}));
  EXPECT_TRUE(Near(At(p, 40, 20, 20), {9, 9, 9, 255}));
  d.DestroyTexture(white);
}

// A 4x4 texture with colour and alpha varying in both directions.
std::vector<uint32_t> Gradient() {
  // Red is the lowest byte. No channel passes 255 and spills into the next: red and green reach
  // 240, blue runs from 200 down to 80, and alpha from 60 to 240.
  std::vector<uint32_t> t(16);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      t[static_cast<size_t>(y * 4 + x)] = static_cast<uint32_t>(x * 80) | static_cast<uint32_t>(y * 80) << 8 |
                                          static_cast<uint32_t>(200 - x * 40) << 16 |
                                          static_cast<uint32_t>(60 + x * 30 + y * 30) << 24;
  return t;
}

TEST(SoftDeviceTest, RectanglePathGivesTheGeneralPathsPixels) {
  struct Case {
    const char* what;
    float x0, y0, x1, y1, u0, v0, u1, v1;
  };
  const Case cases[] = {
      {"magnified at fractional corners", 3.3f, 2.7f, 29.6f, 25.1f, 0, 0, 1, 1},
      {"shrunk", 1.25f, 1.75f, 3.9f, 3.2f, 0, 0, 1, 1},
      {"one texel per pixel on texel centres", 6, 6, 10, 10, 0, 0, 1, 1},
      {"flipped both ways", 2.5f, 30.2f, 30.5f, 4.4f, 1, 1, 0, 0},
      {"a sub-region", 0.5f, 0.5f, 31.5f, 17, 0.25f, 0.25f, 0.75f, 1},
  };
  const std::vector<uint32_t> texels = Gradient();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> pictures[2];
    for (int path = 0; path < 2; ++path) {
      SoftDevice d(32, 32, 1);
      // Path 0 takes the rectangle path and path 1 the general one; everything else in the two
      // runs is identical.
      d.rectFastPath = path == 0;
      DeviceTexture* t = d.CreateTexture(4, 4, texels.data());
      d.Clear({20, 40, 60, 255});
      Quad(d, t, c.x0, c.y0, c.x1, c.y1, {230, 255, 200, 220}, c.u0, c.v0, c.u1, c.v1);
      pictures[path] = Read(d);
      d.DestroyTexture(t);
    }
    // Counts pixels that differ from the cleared ground. Without it, two pictures in which nothing
    // was drawn would match and the test would pass.
    int covered = 0;
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) {
        Px fast = At(pictures[0], 32, x, y), general = At(pictures[1], 32, x, y);
        // ASSERT stops at the first mismatch instead of reporting up to 1024 pixels.
        ASSERT_TRUE(Near(fast, general)) << "at " << x << ", " << y;
        covered += fast.r != 20 || fast.g != 40 || fast.b != 60;
      }
    EXPECT_GT(covered, 0);
  }
}

// The vector spans give the plain code's pixels to the bit: scaled up and down, odd widths, tinted
// and untinted, upright and turned, blended and unblended, over a background with its own alpha,
// texels from opaque to see-through (a see-through corner keeps the background even unblended).
TEST(SoftDeviceTest, VectorSpansGiveThePlainSpansPixelsExactly) {
  struct Case {
    const char* what;
    float x0, y0, x1, y1;
    SDL_Color tint;
  };
  const Case cases[] = {
      {"magnified, tinted", 3.3f, 2.7f, 30.6f, 25.1f, {230, 255, 200, 220}},
      {"shrunk, untinted", 1.25f, 1.75f, 6.9f, 5.2f, {255, 255, 255, 255}},
      {"one pixel wide", 10.5f, 3, 11.5f, 29, {255, 128, 64, 255}},
      {"odd width, half see-through tint", 0.5f, 0.5f, 31.5f, 17, {255, 255, 255, 128}},
      {"one texel per pixel, tinted", 2, 3, 6, 7, {200, 255, 100, 230}},
      {"one texel per pixel, partly left of the target", -1, 5, 3, 9, {255, 255, 255, 255}},
  };
  std::vector<uint32_t> texels = Gradient();
  texels[0] = texels[1] = texels[4] = texels[5] = 0;  // a see-through corner among opaque texels
  texels[10] |= 0xFF000000;                            // and an opaque one
  for (const Case& c : cases)
    for (DeviceBlend blend : {DeviceBlend::Blend, DeviceBlend::None}) {
      SCOPED_TRACE(std::string(c.what) + (blend == DeviceBlend::None ? ", unblended" : ""));
      std::vector<uint8_t> pictures[2];
      for (int vector = 0; vector < 2; ++vector) {
        SoftDevice d(32, 32, 1);
        d.simdSpans = vector == 1;
        DeviceTexture* t = d.CreateTexture(4, 4, texels.data());
        d.SetBlend(t, blend);
        d.Clear({20, 40, 60, 200});
        Quad(d, t, c.x0, c.y0, c.x1, c.y1, c.tint);
        Quad(d, t, c.x1, c.y1, c.x0 + 2, c.y0 + 1, c.tint);  // flipped, over the first
        // And turned by 30 degrees about the box's centre, where both texel coordinates move along a span.
        const float mx = (c.x0 + c.x1) / 2, my = (c.y0 + c.y1) / 2, hx = (c.x1 - c.x0) / 2, hy = (c.y1 - c.y0) / 2;
        const float cs = std::cos(0.5236f), sn = std::sin(0.5236f);
        auto at = [&](float lx, float ly, float u, float v) { return V(mx + lx * cs - ly * sn, my + lx * sn + ly * cs, c.tint, u, v); };
        const SDL_Vertex turned[4] = {at(-hx, -hy, 0, 0), at(hx, -hy, 1, 0), at(hx, hy, 1, 1), at(-hx, hy, 0, 1)};
        const int corners[6] = {0, 1, 2, 0, 2, 3};
        d.DrawTriangles(t, turned, 4, corners, 6);
        pictures[vector] = Read(d);
        d.DestroyTexture(t);
      }
      EXPECT_EQ(pictures[0], pictures[1]);
    }
}

// A picture over the whole target may replace what was queued before it only when it hides it all:
// opaque texels drawn untinted. A tint, a see-through texel or a smaller box lets the old pixels through.
TEST(SoftDeviceTest, OnlyAWholeOpaquePictureHidesWhatWasDrawnBeforeIt) {
  struct Case {
    const char* what;
    uint32_t texel;  // the 2x2 picture's pixels, the last one possibly see-through
    uint32_t last;
    SDL_Color tint;
    float right;  // the picture's right edge; 8 covers the target
    Px want;      // at (1, 1): under the picture's first texel
  };
  const Case cases[] = {
      {"opaque, untinted", 0xFF00FF00u, 0xFF00FF00u, {255, 255, 255, 255}, 8, {0, 255, 0, 255}},
      {"opaque, half see-through tint", 0xFF00FF00u, 0xFF00FF00u, {255, 255, 255, 128}, 8, {127, 128, 0, 255}},
      {"one see-through texel", 0xFF00FF00u, 0x00000000u, {255, 255, 255, 255}, 8, {0, 255, 0, 255}},
      {"opaque, not wide enough", 0xFF00FF00u, 0xFF00FF00u, {255, 255, 255, 255}, 7, {0, 255, 0, 255}},
  };
  for (const Case& c : cases)
    for (DeviceBlend blend : {DeviceBlend::Blend, DeviceBlend::None}) {
      SCOPED_TRACE(std::string(c.what) + (blend == DeviceBlend::None ? ", unblended" : ""));
      SoftDevice d(8, 8, 1);
      const uint32_t texels[4] = {c.texel, c.texel, c.texel, c.last};
      DeviceTexture* t = d.CreateTexture(2, 2, texels);
      d.SetBlend(t, blend);
      d.SetLinear(t, false);
      d.Clear({255, 0, 0, 255});
      Quad(d, t, 0, 0, c.right, 8, c.tint);
      const std::vector<uint8_t> px = Read(d);
      const Px want = blend == DeviceBlend::None && c.tint.a != 255 ? Px{0, 255, 0, 128} : c.want;
      EXPECT_TRUE(Near(At(px, 8, 1, 1), want));
      EXPECT_TRUE(Near(At(px, 8, 7, 0), c.right < 8 ? Px{255, 0, 0, 255} : want)) << "the rightmost column";
      if (c.last == 0) {
        EXPECT_TRUE(Near(At(px, 8, 7, 7), blend == DeviceBlend::None ? Px{0, 0, 0, 0} : Px{255, 0, 0, 255}));
      }
      d.DestroyTexture(t);
    }
}

TEST(SoftDeviceTest, TurnedShapesCoverExactlyThePixelCentresInsideThemOnce) {
  // A turned square and a fan-built octagon, translucent: a pixel drawn twice would be brighter.
  SoftDevice d(64, 64, 1);
  DeviceTexture* white = Solid(d, 0xFFFFFFFFu);
  d.Clear({0, 0, 0, 255});
  const SDL_Color half{255, 255, 255, 128};
  // The square and the octagon below must not overlap, since the check expects one layer of colour
  // at most. Their centres are about 35 pixels apart and their radii add up to 29.3.
  const float cx = 20.3f, cy = 21.1f, r = 14.2f;
  std::vector<SDL_Vertex> verts;
  std::vector<float> px, py;  // the shapes' outlines, for the inside test
  for (int i = 0; i < 4; ++i) {
    float a = 0.5f + static_cast<float>(i) * 1.5707964f;
    verts.push_back(V(cx + r * std::cos(a), cy + r * std::sin(a), half));
  }
  const int square[6] = {0, 1, 2, 0, 2, 3};
  d.DrawTriangles(white, verts.data(), 4, square, 6);
  std::vector<SDL_Vertex> fan{V(46.5f, 44.25f, half)};
  for (int i = 0; i < 8; ++i) {
    float a = static_cast<float>(i) * 0.7853982f + 0.2f;
    fan.push_back(V(46.5f + 15.1f * std::cos(a), 44.25f + 15.1f * std::sin(a), half));
  }
  std::vector<int> fanIndices;
  // The modulo closes the fan: for i = 7 the triangle is {0, 8, 1}, back to the first rim vertex.
  for (int i = 0; i < 8; ++i) fanIndices.insert(fanIndices.end(), {0, 1 + i, 1 + (i + 1) % 8});
  d.DrawTriangles(white, fan.data(), static_cast<int>(fan.size()), fanIndices.data(), static_cast<int>(fanIndices.size()));
  std::vector<uint8_t> p = Read(d);

  // Signed distance of a point inside a convex outline (positive inside), in pixels.
  auto inside = [](const std::vector<SDL_Vertex>& outline, size_t first, float x, float y) {
    float least = 1e9f;
    const size_t n = outline.size() - first;
    for (size_t i = 0; i < n; ++i) {
      const SDL_FPoint a = outline[first + i].position, b = outline[first + (i + 1) % n].position;
      float ex = b.x - a.x, ey = b.y - a.y, len = std::sqrt(ex * ex + ey * ey);
      // The cross product over the edge length is the distance to that edge's line, and the least
      // over all edges is positive only inside. The sign depends on the outline going round by
      // increasing angle, as both shapes do.
      least = std::min(least, (ex * (y - a.y) - ey * (x - a.x)) / len);
    }
    return least;
  };
  int checked = 0;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const float fx = static_cast<float>(x) + 0.5f, fy = static_cast<float>(y) + 0.5f;
      // The larger depth is positive when the point is inside either shape. The fan's outline
      // starts at index 1 because vertex 0 is its centre.
      const float depth = std::max(inside(verts, 0, fx, fy), inside(fan, 1, fx, fy));
      if (std::abs(depth) < 0.01f) continue;  // on an outline: either answer is right
      const Px got = At(p, 64, x, y);
      // One layer of half white over black gives 128, while two would give about 192, so a double
      // hit along the square's diagonal or a spoke of the fan fails.
      EXPECT_TRUE(Near(got, depth > 0 ? Px{128, 128, 128, 255} : Px{0, 0, 0, 255})) << "at " << x << ", " << y;
      ++checked;
    }
  // Of 4096 pixels at most 95 may be skipped as lying on an outline, so the skip cannot hollow out
  // the test.
  EXPECT_GT(checked, 4000);
  d.DestroyTexture(white);
}

// A broken vertex (NaN or infinite) drops its triangle and leaves the picture alone.
TEST(SoftDeviceTest, NonFiniteVerticesAreSkipped) {
  const float bad[] = {std::nanf(""), INFINITY, -INFINITY};
  for (float v : bad) {
    SoftDevice d(16, 16, 1);
    d.Clear({0, 0, 255, 255});
    DeviceTexture* white = Solid(d, 0xffffffffu);
    // The broken x sits on vertices 1 and 2, and vertex 2 belongs to both triangles, so the whole
    // quad must vanish.
    Quad(d, white, 2, 2, v, 14, {255, 0, 0, 255});
    // Here the positions are fine and only the texture coordinate u is broken, which must drop the
    // triangles as well.
    Quad(d, white, 2, 2, 14, 14, {0, 255, 0, 255}, 0, 0, v, 1);
    const auto rgba = Read(d);
    EXPECT_TRUE(Near(At(rgba, 16, 8, 8), {0, 0, 255, 255}));
    d.DestroyTexture(white);
  }
}

TEST(SoftDeviceTest, ThreadsGiveTheSamePictureAsOneThread) {
  std::vector<uint8_t> pictures[2];
  const std::vector<uint32_t> texels = Gradient();
  for (int run = 0; run < 2; ++run) {
    SoftDevice d(640, 480, run == 0 ? 1 : 4);
    DeviceTexture* t = d.CreateTexture(4, 4, texels.data());
    d.Clear({10, 20, 30, 255});
    // Seeded afresh in each run, so both devices get the same triangles. Only the two runs are
    // compared, never a stored picture.
    std::mt19937 random(7);
    // The range passes the 640 x 480 target on all sides, so triangles cross its borders too.
    std::uniform_real_distribution<float> pos(-50, 690), uv(0, 1);
    std::vector<SDL_Vertex> v;
    for (int i = 0; i < 300; ++i) {
      auto colour = static_cast<Uint8>(random() % 256);
      v.push_back(V(pos(random), pos(random), {colour, 200, 255, static_cast<Uint8>(random() % 256)}, uv(random), uv(random)));
    }
    // With no indices the vertices are taken in threes: 300 make 100 triangles. They are
    // translucent and overlap, so threads that changed the drawing order would change the colours.
    d.DrawTriangles(t, v.data(), static_cast<int>(v.size()), nullptr, 0);
    Quad(d, t, 20.5f, 30.25f, 600, 400, {255, 255, 255, 160});
    pictures[run] = Read(d);
    d.DestroyTexture(t);
  }
  EXPECT_TRUE(pictures[0] == pictures[1]);
}

TEST(SoftDeviceTest, DrawingQueuedBeforeATextureChangesUsesItsOldPixels) {
  SoftDevice d(4, 1, 1);
  DeviceTexture* t = Solid(d, 0xFF0000FFu);  // red
  Quad(d, t, 0, 0, 2, 1, {255, 255, 255, 255});
  const uint32_t green = 0xFF00FF00u;
  // A null rectangle means the whole texture, and 4 is the pitch in bytes of its one-pixel row.
  ASSERT_TRUE(d.UpdateTexture(t, nullptr, &green, 4));
  Quad(d, t, 2, 0, 4, 1, {255, 255, 255, 255});
  std::vector<uint8_t> p = Read(d);
  // Read comes after the update, yet the first quad must still show the red the texture held when
  // it was drawn.
  EXPECT_TRUE(Near(At(p, 4, 0, 0), {255, 0, 0, 255}));
  EXPECT_TRUE(Near(At(p, 4, 3, 0), {0, 255, 0, 255}));
  // Column 1 is past the only column of a 1x1 texture, so the update must fail and leave an error
  // message.
  const SDL_Rect outside{1, 0, 1, 1};
  EXPECT_FALSE(d.UpdateTexture(t, &outside, &green, 4));
  EXPECT_FALSE(d.LastError().empty());
  d.DestroyTexture(t);
}

// A large opaque picture drawn as in the previous frame is copied from that frame's result: every
// frame must still match a device that samples it afresh, through moves, texture changes and reuse.
TEST(SoftDeviceTest, AKeptOpaquePictureGivesTheSamePixelsAsSamplingItAgain) {
  std::vector<uint32_t> ground = Gradient();
  for (uint32_t& texel : ground) texel |= 0xFF000000u;
  std::vector<uint32_t> other = ground;
  std::reverse(other.begin(), other.end());
  SoftDevice kept(400, 300, 4), fresh(400, 300, 1);
  fresh.keepLargeBlits = false;
  SoftDevice* devices[2] = {&kept, &fresh};
  DeviceTexture* textures[2] = {kept.CreateTexture(4, 4, ground.data()), fresh.CreateTexture(4, 4, ground.data())};
  const std::vector<uint32_t> sprite = Gradient();
  DeviceTexture* sprites[2] = {kept.CreateTexture(4, 4, sprite.data()), fresh.CreateTexture(4, 4, sprite.data())};
  const char* frames[] = {"first",   "again",     "a quarter pixel right", "again",   "the picture's texels changed",
                          "again",   "unblended", "a new picture",         "tinted"};
  float shift = 0;
  for (const char* what : frames) {
    SCOPED_TRACE(what);
    const std::string frame = what;
    std::vector<uint8_t> pictures[2];
    for (int i = 0; i < 2; ++i) {
      SoftDevice& d = *devices[i];
      if (frame == "a quarter pixel right") shift = 0.25f;
      if (frame == "the picture's texels changed") {
        ASSERT_TRUE(d.UpdateTexture(textures[i], nullptr, other.data(), 16));
      }
      if (frame == "unblended") d.SetBlend(textures[i], DeviceBlend::None);
      if (frame == "a new picture") {
        d.DestroyTexture(textures[i]);
        textures[i] = d.CreateTexture(4, 4, ground.data());
      }
      const SDL_Color tint = frame == "tinted" ? SDL_Color{200, 255, 255, 255} : SDL_Color{255, 255, 255, 255};
      d.Clear({255, 0, 0, 255});
      Quad(d, textures[i], -10 + shift, -7.5f, 410 + shift, 320, tint);
      Quad(d, sprites[i], 30.5f + shift, 40, 90, 77.25f, {255, 255, 255, 200});
      pictures[i] = Read(d);
    }
    EXPECT_TRUE(pictures[0] == pictures[1]);
  }
  for (int i = 0; i < 2; ++i) {
    devices[i]->DestroyTexture(textures[i]);
    devices[i]->DestroyTexture(sprites[i]);
  }
}

// Workers draw the start of a long queue while the rest is queued: a texture changed or freed
// meanwhile must not reach what was queued before, and the picture is the one thread's.
TEST(SoftDeviceTest, DrawingStartedInTheBackgroundMatchesOneThreadThroughTextureChanges) {
  const std::vector<uint32_t> before = Gradient();
  std::vector<uint32_t> after = before;
  for (uint32_t& texel : after) texel ^= 0x00FFFF00u;
  std::vector<uint8_t> pictures[2];
  for (int run = 0; run < 2; ++run) {
    SoftDevice d(640, 480, run == 0 ? 1 : 4);
    DeviceTexture* changed = d.CreateTexture(4, 4, before.data());
    DeviceTexture* freed = d.CreateTexture(4, 4, after.data());
    d.Clear({10, 20, 30, 255});
    auto many = [&](DeviceTexture* t, int count, float shift) {
      for (int i = 0; i < count; ++i) {
        const float x = static_cast<float>((i * 37) % 600) + shift, y = static_cast<float>((i * 53) % 440) + shift;
        Quad(d, t, x, y, x + 40.5f, y + 33.25f, {255, 255, 255, 170});
      }
    };
    // Runs of 256 primitives, each of which the workers may take up alone.
    many(changed, 256, 0);
    ASSERT_TRUE(d.UpdateTexture(changed, nullptr, after.data(), 16));
    many(freed, 256, 0.5f);
    std::vector<uint32_t> garbage(16, 0xFF00FFFFu);
    d.DestroyTexture(freed);
    DeviceTexture* reused = d.CreateTexture(4, 4, garbage.data());  // may take the freed one's memory
    many(changed, 300, 0.25f);
    d.DestroyTexture(reused);
    pictures[run] = Read(d);
    d.DestroyTexture(changed);
  }
  EXPECT_TRUE(pictures[0] == pictures[1]);
}

}  // namespace
}  // namespace bm

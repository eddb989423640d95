// Shared set-up for the renderer tests: a tiny atlas written at run time, an 800x400 camera and pixel probes.
#pragma once

#include <gtest/gtest.h>
#include <stb_image_write.h>
#include <unistd.h>

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/headless_driver.h"
#include "engine/log.h"
#include "engine/particle_effect.h"
#include "engine/presentation.h"
#include "engine/scene_object.h"
#include "engine/shape_renderer.h"
#include "platform/sdl/offscreen.h"
#include "platform/sdl/sdl_renderer.h"

namespace bm::render_test {

namespace fs = std::filesystem;

// Draws small scenes off-screen and hands back their pixels, so that a test can place something in
// world units and probe the colour there. A test adds a camera and drawables to the fixture's
// engine, calls DrawFrame, reads the Picture through AtWorld and compares with Near. The atlas is
// written once per suite and shared through a static path, while each test gets its own engine.
struct Rgb {
  int r, g, b;
  bool operator==(const Rgb&) const = default;
};

// The tolerance applies to each channel separately: with 3, a channel of 252 passes for 255 and
// 251 does not.
inline ::testing::AssertionResult Near(Rgb actual, Rgb expected, int tolerance = 3) {
  if (std::abs(actual.r - expected.r) <= tolerance && std::abs(actual.g - expected.g) <= tolerance &&
      std::abs(actual.b - expected.b) <= tolerance)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got (" << actual.r << ", " << actual.g << ", " << actual.b << "), want ("
                                       << expected.r << ", " << expected.g << ", " << expected.b << ")";
}

// RGB rows from the top; At() takes engine pixels (origin bottom-left).
struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  Rgb At(int x, int y) const {
    // Rows are stored from the top, so y is flipped: in an 800x400 picture (400, 200) is row 199,
    // byte (199 * 800 + 400) * 3 = 478800. Both coordinates must lie inside the picture.
    size_t i = (static_cast<size_t>(height - 1 - y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
  }
};

// The fixture atlas, one 32x16 page at scale 0.16 (16 page pixels = 1 world unit):
// "white" 8x8 at (0, 0); "arrow" 16x16 at (16, 0), its top half green and its bottom half yellow.
inline fs::path WriteFixtureAtlas() {
  // The process id keeps test processes running side by side out of each other's directory.
  fs::path dir = fs::temp_directory_path() / ("brakmoor-render-test-" + std::to_string(getpid()));
  fs::create_directories(dir);
  // Four bytes per pixel, all zero, so whatever is not painted below stays transparent.
  std::vector<uint8_t> page(32 * 16 * 4, 0);
  auto put = [&](int x, int y, Rgb c) {
    uint8_t* p = &page[static_cast<size_t>(y * 32 + x) * 4];
    p[0] = static_cast<uint8_t>(c.r);
    p[1] = static_cast<uint8_t>(c.g);
    p[2] = static_cast<uint8_t>(c.b);
    p[3] = 255;
  };
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) put(x, y, {255, 255, 255});
  // Page rows run downwards, so a sprite drawn upside down shows yellow above green.
  for (int y = 0; y < 16; ++y)
    for (int x = 16; x < 32; ++x) put(x, y, y < 8 ? Rgb{0, 255, 0} : Rgb{255, 255, 0});
  stbi_write_png((dir / "page_0.png").string().c_str(), 32, 16, 4, page.data(), 32 * 4);
  // The stream is a temporary and closes at the end of this statement, so the file is complete
  // before its path is returned. "white" measures 8 / 16 = 0.5 units, or 20 pixels under the
  // standard camera.
  std::ofstream(dir / "atlas.json") << R"({"scale": 0.16, "pages": ["page_0.png"], "sprites": {
    "white": {"page": 0, "x": 0, "y": 0, "w": 8, "h": 8},
    "arrow": {"page": 0, "x": 16, "y": 0, "w": 16, "h": 16}}})";
  return dir / "atlas.json";
}

class RenderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { atlasPath = WriteFixtureAtlas(); }
  static void TearDownTestSuite() {
    // The path names the JSON file, so its parent is removed to take the page image along.
    fs::remove_all(atlasPath.parent_path());
    SDL_Quit();
  }
  void SetUp() override {
    Log::SetEchoToStderr(false);
    Log::ClearCapture();
  }
  void TearDown() override { Log::SetEchoToStderr(true); }

  // A camera at the origin: 800x400 at size 5 gives 40 pixels per unit, (0, 0) at (400, 200).
  Camera* AddCamera(LayerMask mask = kAllLayers) {
    SceneObject* o = engine.CreateObject("Camera");
    o->SetPosition({0, 0, -10});
    auto* cam = o->AddComponent<Camera>();
    // This is half the visible height: 10 units high, and at 800x400 also 20 wide, so x runs from
    // -10 to 10.
    cam->orthographicSize = 5;
    cam->cullingMask = mask;
    cam->background = {0, 0, 1, 1};
    return cam;
  }
  SceneObject* At(Vec2 where, SceneObject* parent = nullptr) {
    SceneObject* o = engine.CreateObject("Thing", parent);
    // Sets the world position, so a thing with a parent still lands at the given point.
    o->SetPosition({where, 0});
    return o;
  }
  ShapeRenderer* AddRect(Vec2 where, Vec2 size, Color color, int order = 0) {
    auto* s = At(where)->AddComponent<ShapeRenderer>();
    s->size = size;
    s->color = color;
    s->sortingOrder = order;
    return s;
  }
  SpriteRenderer* AddSprite(Vec2 where, const std::string& name, int order = 0) {
    auto* s = At(where)->AddComponent<SpriteRenderer>();
    s->sprite = name;
    s->sortingOrder = order;
    return s;
  }
  TextLabel* AddLabel(Vec2 where, const std::string& text, float fontSize, int order = 0) {
    auto* t = At(where)->AddComponent<TextLabel>();
    t->text = text;
    t->fontSize = fontSize;
    t->sortingOrder = order;
    // Without an outline, probes on the text meet only the label's own colour.
    t->outline = false;
    return t;
  }
  // One still, square particle of `size` at `where`.
  ParticleEffect* AddParticle(Vec2 where, float size, Color color, int order = 40) {
    auto* p = At(where)->AddComponent<ParticleEffect>();
    p->burst = 1;
    // With no steady emission the burst's particle stays the only one, and its lifetime of 10
    // outlasts the drawn frame.
    p->emissionRate = 0;
    p->startSpeed = 0;
    p->particleLifetime = 10;
    // Equal start and end values keep size and colour independent of the particle's age.
    p->startSize = p->endSize = size;
    p->startColor = p->endColor = color;
    p->sortingOrder = order;
    p->Simulate(0.01f);
    return p;
  }

  // Runs one frame through a width x height off-screen renderer that reads the fixture atlas.
  Picture DrawFrame(int width = 800, int height = 400, int* drawCalls = nullptr) {
    auto target = OffscreenRenderer::Create(width, height);
    EXPECT_NE(target, nullptr);
    if (!target) return {};
    // The frame rate display would put changing pixels into the picture.
    target->drawer().showFrameRate = false;
    if (useFixtureAtlas) target->drawer().SetAtlasPath(atlasPath);
    target->AttachTo(engine);
    HeadlessDriver(engine).Step();
    // Detached before the renderer can be replaced, so the engine keeps no callback into a
    // destroyed one.
    engine.SetRenderCallback(nullptr);
    if (drawCalls) *drawCalls = target->drawer().drawCalls();
    // Kept after the call so that a test can still query the renderer; the next DrawFrame replaces
    // it.
    lastRenderer = std::move(target);
    return {width, height, lastRenderer->ReadPixels()};
  }
  static Rgb AtWorld(const Picture& p, Vec2 world, float pixelsPerUnit = 40) {
    // Assumes a camera at the origin: in an 800x400 picture (1, 2) is pixel (440, 280). Another
    // picture height needs its own scale, for example 20 at 400x200.
    float x = static_cast<float>(p.width) / 2 + world.x * pixelsPerUnit;
    float y = static_cast<float>(p.height) / 2 + world.y * pixelsPerUnit;
    return p.At(static_cast<int>(x), static_cast<int>(y));
  }

  static inline fs::path atlasPath;
  // Set to false before DrawFrame to leave the renderer's atlas path as it is.
  bool useFixtureAtlas = true;
  // Declared before the engine and therefore destroyed after it.
  std::unique_ptr<OffscreenRenderer> lastRenderer;
  Engine engine;
};

// Matches the background AddCamera sets, so it marks places where nothing was drawn.
constexpr Rgb kBack{0, 0, 255};
constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kGreen{0, 255, 0};
constexpr Rgb kYellow{255, 255, 0};
constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kCyan{0, 255, 255};

}  // namespace bm::render_test

// Tests for off-screen drawing: the battle scene's picture, culling, draw order, shape poses and viewports.
#include "platform/sdl/offscreen.h"
#include "platform/sdl/sdl_renderer.h"

#include <gtest/gtest.h>
#include <stb_image.h>
#include <unistd.h>

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/headless_driver.h"
#include "engine/layers.h"
#include "engine/log.h"
#include "engine/scene_object.h"
#include "engine/shape_renderer.h"
#include "scenes/battle_scene.h"
#include "scenes/game_data.h"
#include "platform/sdl/render_fixture.h"

namespace bm {
namespace {

namespace fs = std::filesystem;
using render_test::Near;
using render_test::Picture;
using render_test::Rgb;

Rgb ToRgb(Color c) {
  auto byte = [](float v) { return static_cast<int>(v * 255 + 0.5f); };
  return {byte(c.r), byte(c.g), byte(c.b)};
}

class OffscreenTest : public ::testing::Test {
 protected:
  static void TearDownTestSuite() { SDL_Quit(); }
  void SetUp() override {
    Log::SetEchoToStderr(false);
    Log::ClearCapture();
  }
  void TearDown() override { Log::SetEchoToStderr(true); }

  // A camera at the origin looking at z = 0; 800x400 at size 5 gives 40 pixels per unit, (0, 0) at (400, 200).
  Camera* AddCamera(LayerMask mask = kAllLayers, Color background = kBackdrop) {
    SceneObject* o = engine.CreateObject("Camera");
    o->SetPosition({0, 0, -10});
    auto* cam = o->AddComponent<Camera>();
    cam->orthographicSize = 5;
    cam->cullingMask = mask;
    cam->background = background;
    return cam;
  }
  ShapeRenderer* AddShape(Vec2 at, Vec2 size, Color color, SceneObject* parent = nullptr) {
    SceneObject* o = engine.CreateObject("Shape", parent);
    o->SetPosition({at, 0});
    auto* s = o->AddComponent<ShapeRenderer>();
    s->size = size;
    s->color = color;
    return s;
  }
  // Runs one frame through an 800x400 off-screen renderer and returns what it drew.
  Picture DrawFrame() {
    auto target = OffscreenRenderer::Create(800, 400);
    EXPECT_NE(target, nullptr);
    if (!target) return {};
    target->drawer().showFrameRate = false;
    target->AttachTo(engine);
    HeadlessDriver(engine).Step();
    engine.SetRenderCallback(nullptr);
    return {800, 400, target->ReadPixels()};
  }
  static Vec2 Px(Vec2 world) { return {400 + world.x * 40, 200 + world.y * 40}; }
  static Rgb AtWorld(const Picture& p, Vec2 world) {
    Vec2 px = Px(world);
    return p.At(static_cast<int>(px.x), static_cast<int>(px.y));
  }

  static constexpr Color kBackdrop{0, 0, 1, 1};
  static constexpr Color kRed{1, 0, 0, 1};
  static constexpr Color kGreen{0, 1, 0, 1};
  Engine engine;
};

TEST_F(OffscreenTest, BattlePictureShowsTheWholeMapWidthOnWideAndSquareScreens) {
  auto data = std::make_shared<GameData>(LoadGameData(DefaultDataDir()));
  ASSERT_TRUE(data->maps.at(0).has_value());
  RegisterBattleScenes(engine, data);
  const Rgb background = ToRgb(BattleBackground());
  struct Case {
    int w, h;
  };
  for (Case c : {Case{854, 480}, Case{1024, 768}}) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    engine.screenSize = {static_cast<float>(c.w), static_cast<float>(c.h)};
    engine.LoadSceneNow("GamePlay");
    HeadlessDriver(engine).Steps(40);  // the camera fits itself when it starts; the opening cover fades in 0.6 s
    std::string path = (fs::temp_directory_path() / ("brakmoor-shot-" + std::to_string(getpid()) + ".png")).string();
    ASSERT_TRUE(RenderToPng(engine, c.w, c.h, path));
    int w = 0, h = 0, channels = 0;
    unsigned char* pixels = stbi_load(path.c_str(), &w, &h, &channels, 3);
    fs::remove(path);
    ASSERT_NE(pixels, nullptr);
    Picture p{w, h, std::vector<uint8_t>(pixels, pixels + static_cast<size_t>(w) * static_cast<size_t>(h) * 3)};
    stbi_image_free(pixels);
    // The map reaches both side edges: no background on the middle row.
    for (int x = 0; x < w; x += 7) ASSERT_FALSE(Near(p.At(x, h / 2), background)) << "x " << x;
    // A suggested tower spot lies on free land of the grass map: green, not road or water.
    Camera* cam = engine.mainCamera();
    ASSERT_NE(cam, nullptr);
    Vec2 spot = data->maps[0]->spots[0];
    Vec3 s = cam->WorldToScreenPoint({spot.x, spot.y, 0});
    const Rgb at = p.At(static_cast<int>(s.x), static_cast<int>(s.y));
    EXPECT_TRUE(at.g > at.r && at.g > at.b) << int(at.r) << "," << int(at.g) << "," << int(at.b);
  }
}

TEST_F(OffscreenTest, OnlyActiveEnabledShapesOnCulledInLayersAreDrawn) {
  struct Case {
    const char* name;
    int layer;
    bool parentActive;
    bool enabled;
    bool drawn;
  };
  const Case cases[] = {
      {"visible", layer::Default, true, true, true},
      {"layer outside the mask", layer::Enemy, true, true, false},
      {"hidden parent", layer::Default, false, true, false},
      {"disabled component", layer::Default, true, false, false},
  };
  AddCamera(Layers::MaskOf(layer::Default) | Layers::MaskOf(layer::UI));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SceneObject* parent = engine.CreateObject("Parent");
    ShapeRenderer* s = AddShape({0, 0}, {2, 2}, kRed, parent);
    s->object().SetLayer(c.layer);
    s->SetEnabled(c.enabled);
    parent->SetActive(c.parentActive);

    Picture p = DrawFrame();
    ASSERT_FALSE(p.rgb.empty());
    EXPECT_TRUE(Near(p.At(400, 200), ToRgb(c.drawn ? kRed : kBackdrop)));
    engine.Destroy(parent);
    HeadlessDriver(engine).Step();
  }
}

TEST_F(OffscreenTest, ShapesFollowSortingOrderCreationRotationScaleAndKind) {
  AddCamera();
  // Left: the first-made shape wins by sortingOrder; right: equal orders, the later one is on top.
  AddShape({-6, 2}, {2, 2}, kRed)->sortingOrder = 1;
  AddShape({-6, 2}, {2, 2}, kGreen);
  AddShape({6, 2}, {2, 2}, kRed);
  AddShape({6, 2}, {2, 2}, kGreen);
  // A tall thin bar turned a quarter turn lies along x.
  ShapeRenderer* bar = AddShape({0, 2}, {0.4f, 4}, kRed);
  bar->object().SetAngle(90);
  // A unit square under a parent scaled by 3 covers 3 x 3 units.
  SceneObject* parent = engine.CreateObject("Scaled");
  parent->SetPosition({-6, -3});
  parent->SetLocalScale({3, 3, 1});
  AddShape({-6, -3}, {1, 1}, kGreen, parent);
  // A circle of diameter 2 fills its centre but not its bounding box's corners.
  ShapeRenderer* disc = AddShape({0, -3}, {2, 2}, kRed);
  disc->kind = ShapeRenderer::Kind::Circle;
  // An outline a quarter unit wide leaves its middle empty.
  ShapeRenderer* ring = AddShape({6, -3}, {3, 3}, kGreen);
  ring->kind = ShapeRenderer::Kind::RectOutline;
  ring->lineWidth = 0.25f;

  Picture p = DrawFrame();
  ASSERT_FALSE(p.rgb.empty());
  struct Probe {
    const char* what;
    Vec2 world;
    Color expected;
  };
  const Probe probes[] = {
      {"higher sortingOrder on top", {-6, 2}, kRed},
      {"later creation on top", {6, 2}, kGreen},
      {"rotated bar along x", {1.7f, 2}, kRed},
      {"rotated bar not along y", {0, 3.7f}, kBackdrop},
      {"scaled child reaches 1.4 out", {-4.6f, -3}, kGreen},
      {"scaled child stops at 1.5", {-4.3f, -3}, kBackdrop},
      {"circle centre", {0, -3}, kRed},
      {"circle rim inside", {0.9f, -3}, kRed},
      {"circle leaves corners", {0.85f, -2.15f}, kBackdrop},
      {"outline rim", {7.4f, -3}, kGreen},
      {"outline hollow", {6, -3}, kBackdrop},
  };
  for (const Probe& probe : probes) {
    SCOPED_TRACE(probe.what);
    EXPECT_TRUE(Near(AtWorld(p, probe.world), ToRgb(probe.expected)));
  }
}

TEST_F(OffscreenTest, ViewportsUseTheBottomLeftOriginAndClearOnlyTheirArea) {
  AddCamera(kAllLayers, kRed);
  Camera* corner = AddCamera(0, kGreen);
  corner->depth = 1;
  corner->viewport = {0, 0, 0.5f, 0.5f};  // the bottom-left quarter
  Camera* overlay = AddCamera(0);
  overlay->depth = 2;
  overlay->clearBackground = false;

  Picture p = DrawFrame();
  ASSERT_FALSE(p.rgb.empty());
  EXPECT_TRUE(Near(p.At(100, 50), ToRgb(kGreen)));
  EXPECT_TRUE(Near(p.At(100, 350), ToRgb(kRed)));
  EXPECT_TRUE(Near(p.At(700, 50), ToRgb(kRed)));
}

TEST_F(OffscreenTest, RefusesBadSizesAndUnwritablePaths) {
  AddCamera();
  EXPECT_FALSE(RenderToPng(engine, 0, 480, (fs::temp_directory_path() / "brakmoor-never.png").string()));
  EXPECT_TRUE(Log::Contains("out of range"));
  Log::ClearCapture();
  EXPECT_FALSE(RenderToPng(engine, 64, 64, "/nonexistent-brakmoor-folder/shot.png"));
  EXPECT_TRUE(Log::Contains("/nonexistent-brakmoor-folder/shot.png"));
}

}  // namespace
}  // namespace bm

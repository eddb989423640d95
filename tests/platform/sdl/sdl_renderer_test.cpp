// Tests for the SDL renderer: sprites, text, particles, sorting, culling, batching and missing art, drawn off-screen.
#include <gtest/gtest.h>
#include <stb_image.h>

#include "engine/layers.h"
#include "platform/sdl/render_fixture.h"

namespace bm::render_test {
namespace {

// The box of pixels close to `colour` inside [x0, x1) x [y0, y1) (engine pixels); empty when none.
struct Box {
  int minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1, count = 0;
  bool empty() const { return count == 0; }
  int height() const { return maxY - minY + 1; }
};
Box Find(const Picture& p, Rgb colour, int x0, int y0, int x1, int y1, int tolerance = 40) {
  Box b;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      if (Near(p.At(x, y), colour, tolerance)) {
        b.minX = std::min(b.minX, x);
        b.maxX = std::max(b.maxX, x);
        b.minY = std::min(b.minY, y);
        b.maxY = std::max(b.maxY, y);
        ++b.count;
      }
  return b;
}

TEST_F(RenderTest, KnownSceneHasExpectedColoursAtKnownPixels) {
  AddCamera();
  AddRect({-6, 2}, {2, 2}, {1, 0, 0, 1});
  AddSprite({-3, 2}, "arrow");  // natural size: one unit square
  SpriteRenderer* flipped = AddSprite({-1, 2}, "arrow");
  flipped->flipY = true;
  SpriteRenderer* turned = AddSprite({1, 2}, "arrow");
  turned->object().SetAngle(90);  // counter-clockwise: its top (green) now points left
  SpriteRenderer* sized = AddSprite({-3, -2}, "arrow");
  sized->size = {2, 2};
  sized->object().SetLocalScale({1.5f, 1, 1});  // 3 x 2 units
  SpriteRenderer* tinted = AddSprite({1, -2}, "white");
  tinted->size = {1, 1};
  tinted->color = {1, 0, 0, 1};
  AddParticle({5, -2}, 1, {0, 1, 1, 1});
  AddLabel({5, 2}, "HH", 1.2f)->color = {1, 1, 1, 1};

  Picture p = DrawFrame();
  ASSERT_FALSE(p.rgb.empty());
  struct Probe {
    const char* what;
    Vec2 world;
    Rgb expected;
  };
  const Probe probes[] = {
      {"red rect", {-6, 2}, kRed},
      {"sprite top half", {-3, 2.3f}, kGreen},
      {"sprite bottom half", {-3, 1.7f}, kYellow},
      {"sprite ends at its natural size", {-3, 2.6f}, kBack},
      {"flipY puts the top at the bottom", {-1, 1.7f}, kGreen},
      {"flipY bottom now on top", {-1, 2.3f}, kYellow},
      {"turned 90: top to the left", {0.7f, 2}, kGreen},
      {"turned 90: bottom to the right", {1.3f, 2}, kYellow},
      {"size times scale: 1.4 to the right", {-1.6f, -1.5f}, kGreen},
      {"size times scale: ends at 1.5", {-1.4f, -1.5f}, kBack},
      {"size reaches 0.9 down", {-3, -2.9f}, kYellow},
      {"tint multiplies the picture", {1, -2}, kRed},
      {"particle", {5, -2}, kCyan},
      {"particle ends at its size", {5.6f, -2}, kBack},
  };
  for (const Probe& probe : probes) {
    SCOPED_TRACE(probe.what);
    EXPECT_TRUE(Near(AtWorld(p, probe.world), probe.expected));
  }
  // Text: white pixels around the label's position (5, 2) -> (600, 280), none far from it.
  Box text = Find(p, kWhite, 560, 240, 640, 320);
  EXPECT_GT(text.count, 100);
  EXPECT_TRUE(Find(p, kWhite, 660, 240, 800, 320).empty());
  // Centred both ways on the position, and as tall as a capital H at a 48 px line height.
  EXPECT_NEAR((text.minX + text.maxX) / 2.0, 600, 3);
  EXPECT_NEAR((text.minY + text.maxY) / 2.0, 280, 4);
  EXPECT_NEAR(text.height(), 30, 2);
}

TEST_F(RenderTest, TextAlignsOutlinesBreaksLinesAndIsRasterisedAtItsScreenHeight) {
  AddCamera();
  TextLabel* left = AddLabel({-8, 3}, "Left", 0.5f);
  left->align = TextLabel::Align::Left;
  TextLabel* right = AddLabel({8, 3}, "Right", 0.5f);
  right->align = TextLabel::Align::Right;
  AddLabel({0, -3}, "One\nTwo", 0.5f);
  TextLabel* rimmed = AddLabel({0, 3}, "Rim", 0.5f);
  rimmed->outline = true;

  Picture p = DrawFrame();
  ASSERT_FALSE(p.rgb.empty());
  Box l = Find(p, kWhite, 0, 300, 300, 360);
  ASSERT_FALSE(l.empty());
  EXPECT_GE(l.minX, 80);  // starts at the position (-8 -> x 80)
  EXPECT_LE(l.minX, 84);
  Box r = Find(p, kWhite, 500, 300, 800, 360);
  ASSERT_FALSE(r.empty());
  EXPECT_LE(r.maxX, 720);  // ends at the position (8 -> x 720)
  EXPECT_GE(r.maxX, 714);
  // Two lines stack around the position: twice the height of one.
  Box two = Find(p, kWhite, 300, 20, 500, 180);
  ASSERT_FALSE(two.empty());
  EXPECT_GT(two.height(), 30);
  EXPECT_NEAR((two.minY + two.maxY) / 2.0, 80, 4);
  // The rim: dark pixels (neither the blue ground nor white letters blended on it) around the
  // outlined letters; plain labels have none.
  auto darkPixels = [&](int x0, int x1) {
    int n = 0;
    for (int y = 300; y < 360; ++y)
      for (int x = x0; x < x1; ++x) n += p.At(x, y).b < 100 && p.At(x, y).r < 100;
    return n;
  };
  EXPECT_GT(darkPixels(340, 460), 60);
  EXPECT_EQ(darkPixels(0, 300), 0);

  // Glyph pages at the on-screen pixel height: 0.5 units at 40 px per unit is 20 px; at 2x, 40 px.
  EXPECT_TRUE(lastRenderer->drawer().font().HasPage(20));
  EXPECT_FALSE(lastRenderer->drawer().font().HasPage(40));
  Picture twice = DrawFrame(1600, 800);
  ASSERT_FALSE(twice.rgb.empty());
  EXPECT_TRUE(lastRenderer->drawer().font().HasPage(40));
  Box big = Find(twice, kWhite, 0, 600, 600, 720);
  EXPECT_NEAR(big.height(), 2 * l.height(), 2);
}

// A label given a width it may not pass is drawn smaller, centred on its position, and still upright.
TEST_F(RenderTest, ALabelLongerThanItsMaxWidthShrinksToFit) {
  AddCamera();
  AddLabel({0, 3}, "Strongest Target", 0.5f);
  TextLabel* boxed = AddLabel({0, -3}, "Strongest Target", 0.5f);
  boxed->maxWidth = 3;  // 120 pixels at 40 pixels per unit
  Picture p = DrawFrame();
  ASSERT_FALSE(p.rgb.empty());
  Box wide = Find(p, kWhite, 0, 300, 800, 360);
  Box fitted = Find(p, kWhite, 0, 40, 800, 200);
  ASSERT_FALSE(wide.empty());
  ASSERT_FALSE(fitted.empty());
  EXPECT_GT(wide.maxX - wide.minX, 130);
  EXPECT_LE(fitted.maxX - fitted.minX, 122);
  EXPECT_GE(fitted.minX, 400 - 61);
  EXPECT_LE(fitted.maxX, 400 + 61);
  EXPECT_LT(fitted.height(), wide.height());
}

TEST_F(RenderTest, SortingOrderThenCreationDecidesOverlapAcrossKinds) {
  AddCamera();
  struct Case {
    const char* what;
    float x;
    int shapeOrder, spriteOrder;
    bool shapeFirst;  // made first
    Rgb expected;
  };
  const Case cases[] = {
      {"sprite has the higher order", -6, 1, 2, true, kGreen},
      {"shape has the higher order", -2, 3, 2, false, kRed},
      {"equal orders: the later (sprite) on top", 2, 5, 5, true, kGreen},
      {"equal orders: the later (shape) on top", 6, 5, 5, false, kRed},
  };
  for (const Case& c : cases) {
    if (c.shapeFirst) AddRect({c.x, 0}, {2, 2}, {1, 0, 0, 1}, c.shapeOrder);
    AddSprite({c.x, 0}, "arrow", c.spriteOrder);
    if (!c.shapeFirst) AddRect({c.x, 0}, {2, 2}, {1, 0, 0, 1}, c.shapeOrder);
  }
  // A particle over a label over a shape, by order, whatever the creation order.
  AddParticle({0, -3}, 0.4f, {0, 1, 1, 1}, 30);
  AddLabel({0, -3}, "M", 1, 20);
  AddRect({0, -3}, {2, 2}, {1, 0, 0, 1}, 10);

  Picture p = DrawFrame();
  ASSERT_FALSE(p.rgb.empty());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(Near(AtWorld(p, {c.x, 0.25f}), c.expected));
  }
  EXPECT_TRUE(Near(AtWorld(p, {0, -3}), kCyan));
  EXPECT_FALSE(Find(p, kWhite, 360, 60, 440, 100).empty()) << "the label shows above the shape";
}

TEST_F(RenderTest, CullingMaskAndViewportApplyToEveryKind) {
  AddCamera(Layers::MaskOf(layer::Default));
  Camera* enemies = AddCamera(Layers::MaskOf(layer::Enemy));
  enemies->depth = 1;
  enemies->clearBackground = false;
  enemies->viewport = {0.5f, 0, 0.5f, 1};  // the right half, its own 400x400 view of the world
  SpriteRenderer* sprite = AddSprite({-1, 2}, "arrow");
  TextLabel* label = AddLabel({-1, 0}, "W", 1);
  ParticleEffect* particle = AddParticle({-1, -2}, 1, {0, 1, 1, 1});
  for (Component* c : std::initializer_list<Component*>{sprite, label, particle}) c->object().SetLayer(layer::Enemy);

  Picture p = DrawFrame();
  ASSERT_FALSE(p.rgb.empty());
  // The main camera (Default only) shows none of them at x = -1 -> 360.
  EXPECT_TRUE(Near(p.At(360, 290), kBack));
  EXPECT_TRUE(Find(p, kWhite, 320, 160, 400, 240).empty());
  EXPECT_TRUE(Near(p.At(360, 120), kBack));
  // The right-half camera centres the world on x 600 at the same 40 px per unit: -1 -> 560.
  EXPECT_TRUE(Near(p.At(560, 290), kGreen));
  EXPECT_FALSE(Find(p, kWhite, 520, 160, 600, 240).empty());
  EXPECT_TRUE(Near(p.At(560, 120), kCyan));
}

TEST_F(RenderTest, ShapesSpritesAndParticlesOnOnePageShareOneDrawCall) {
  AddCamera();
  AddRect({-6, 0}, {1, 1}, {1, 0, 0, 1}, 0);
  AddSprite({-4, 0}, "arrow", 1);
  AddParticle({-2, 0}, 0.5f, {1, 1, 1, 1}, 2);
  ShapeRenderer* disc = AddRect({0, 0}, {1, 1}, {0, 1, 0, 1}, 3);
  disc->kind = ShapeRenderer::Kind::Circle;
  int calls = 0;
  ASSERT_FALSE(DrawFrame(800, 400, &calls).rgb.empty());
  EXPECT_EQ(calls, 1);
  // Text in the middle of the order splits the run: page, glyphs, page.
  AddLabel({2, 0}, "A", 0.5f, 2);
  ASSERT_FALSE(DrawFrame(800, 400, &calls).rgb.empty());
  EXPECT_EQ(calls, 3);
}

TEST_F(RenderTest, MissingSpritesAndAMissingAtlasDrawNothingButShapesAndLogOnce) {
  AddCamera();
  AddSprite({-4, 0}, "no_such_sprite");
  AddSprite({-2, 0}, "no_such_sprite");
  AddRect({2, 0}, {1, 1}, {1, 0, 0, 1});
  for (int frame = 0; frame < 2; ++frame) {
    Picture p = DrawFrame();
    ASSERT_FALSE(p.rgb.empty());
    EXPECT_TRUE(Near(AtWorld(p, {-4, 0}), kBack));
    EXPECT_TRUE(Near(AtWorld(p, {2, 0}), kRed));
  }
  auto count = [](const std::string& fragment) {
    int n = 0;
    for (const std::string& line : Log::Captured()) n += line.find(fragment) != std::string::npos;
    return n;
  };
  // Each renderer logs a name once (two renderers made here, each drawing two such sprites).
  EXPECT_EQ(count("no_such_sprite"), 2);

  Log::ClearCapture();
  useFixtureAtlas = false;
  auto target = OffscreenRenderer::Create(800, 400);
  ASSERT_NE(target, nullptr);
  target->drawer().showFrameRate = false;
  target->drawer().SetAtlasPath(atlasPath.parent_path() / "missing" / "atlas.json");
  target->AttachTo(engine);
  HeadlessDriver(engine).Steps(2);
  engine.SetRenderCallback(nullptr);
  Picture p{800, 400, target->ReadPixels()};
  ASSERT_FALSE(p.rgb.empty());
  EXPECT_TRUE(Near(AtWorld(p, {2, 0}), kRed));
  EXPECT_EQ(count("No sprite atlas"), 1);
  EXPECT_EQ(count("no_such_sprite"), 0);
}

TEST_F(RenderTest, RenderToPngWritesThePictureOrSaysWhyNamingTheFile) {
  AddCamera();
  AddRect({0, 0}, {20, 20}, {1, 0, 0, 1});
  fs::path file = atlasPath.parent_path() / "shot.png";
  std::string error;
  ASSERT_TRUE(RenderToPng(engine, 64, 32, file, &error)) << error;
  int w = 0, h = 0, channels = 0;
  unsigned char* pixels = stbi_load(file.string().c_str(), &w, &h, &channels, 3);
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(w, 64);
  EXPECT_EQ(h, 32);
  EXPECT_TRUE(Near({pixels[0], pixels[1], pixels[2]}, kRed));
  stbi_image_free(pixels);

  EXPECT_FALSE(RenderToPng(engine, 64, 32, fs::path("/nonexistent-brakmoor-folder/shot.png"), &error));
  EXPECT_NE(error.find("/nonexistent-brakmoor-folder/shot.png"), std::string::npos) << error;
  EXPECT_FALSE(RenderToPng(engine, -1, 32, file, &error));
  EXPECT_NE(error.find("out of range"), std::string::npos) << error;
}

}  // namespace
}  // namespace bm::render_test

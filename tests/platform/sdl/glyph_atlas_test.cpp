// The shared glyph atlas under pressure: it grows at most once a frame, then evicts the glyphs idle longest, and text drawn again looks the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/sdl/render_fixture.h"

namespace bm {
namespace {

using render_test::Picture;

class GlyphAtlasTest : public render_test::RenderTest {};

TEST(GlyphAtlasSizes, SmallTextIsExactAndBiggerTextStepsAboutSevenPercentApart) {
  struct Case {
    int asked, raster;
  };
  for (Case c : {Case{-3, 1}, Case{1, 1}, Case{17, 17}, Case{28, 28}, Case{29, 30}, Case{41, 42}, Case{56, 56}, Case{57, 56},
                 Case{59, 60}, Case{113, 112}, Case{117, 120}, Case{191, 192}, Case{400, 192}})
    EXPECT_EQ(SdlFont::RasterHeight(c.asked), c.raster) << c.asked;
  int previous = 0, steps = 0;
  for (int h = 1; h <= SdlFont::kMaxPixelHeight; ++h) {
    const int r = SdlFont::RasterHeight(h);
    EXPECT_LE(std::abs(r - h), std::max(1, h * 7 / 100)) << h;
    steps += r != previous;
    previous = r;
  }
  EXPECT_LE(steps, 70);
}

// Frame 1 draws a label; then text at a new size every frame fills the atlas to its largest and
// beyond; the label comes back at the end and is drawn exactly as before.
TEST_F(GlyphAtlasTest, AFullAtlasEvictsTheGlyphsIdleLongestAndRedrawsThemTheSame) {
  AddCamera();
  TextLabel* label = AddLabel({0, 0}, "Wave 7 gold", 1.5f);  // 60 px
  std::string all;
  for (char c = '!'; c <= '~'; ++c) all += c;
  TextLabel* flood = AddLabel({0, -3}, all, 2);
  flood->SetEnabled(false);

  auto target = OffscreenRenderer::Create(800, 400);
  ASSERT_NE(target, nullptr);
  target->drawer().showFrameRate = false;
  target->drawer().SetAtlasPath(atlasPath);
  target->AttachTo(engine);
  HeadlessDriver driver(engine);
  driver.Step();
  const Picture before{800, 400, target->ReadPixels()};
  const SdlFont& font = target->drawer().font();
  int lit = 0;
  for (int y = 150; y < 250; ++y)
    for (int x = 0; x < 800; ++x) lit += before.At(x, y).r > 200;
  EXPECT_GT(lit, 500);  // the label is there to compare

  label->SetEnabled(false);
  flood->SetEnabled(true);
  uint64_t made = font.stats().texturesCreated;
  int frames = 0;
  for (; frames < 400 && font.stats().glyphsEvicted < 3000; ++frames) {
    // 100 to 191 px, never the same two frames running, too tall to share the label's shelves.
    flood->fontSize = (100.0f + static_cast<float>(frames * 37 % 92)) / 40;
    driver.Step();
    EXPECT_LE(font.stats().texturesCreated - made, 1u) << "frame " << frames;
    made = font.stats().texturesCreated;
  }
  EXPECT_GE(font.stats().glyphsEvicted, 3000u) << frames << " frames";
  EXPECT_EQ(font.atlasWidth(), SdlFont::kMaxAtlasSide);
  EXPECT_EQ(font.atlasHeight(), SdlFont::kMaxAtlasSide);

  label->SetEnabled(true);
  flood->SetEnabled(false);
  const uint64_t rasterised = font.stats().glyphsRasterised;
  driver.Step();
  EXPECT_GT(font.stats().glyphsRasterised, rasterised);  // its glyphs had been evicted
  EXPECT_EQ(font.stats().texturesCreated, made);
  const Picture after{800, 400, target->ReadPixels()};
  EXPECT_TRUE(before.rgb == after.rgb);
  engine.SetRenderCallback(nullptr);
}

}  // namespace
}  // namespace bm

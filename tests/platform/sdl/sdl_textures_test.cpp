// Tests for SdlTextures: grounds come from their own atlas one at a time, and pages that arrive late are drawn.
#include "platform/sdl/sdl_textures.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/asset_fetch.h"
#include "tools/atlas_fixture.h"
#include "tools/atlas_pack.h"

namespace bm {
namespace {

namespace fs = std::filesystem;

// Counts the textures made and freed; draws nothing.
class CountingDevice : public DrawDevice {
 public:
  // Handles created and not yet destroyed, so its size is the number of textures loaded now.
  std::set<DeviceTexture*> alive;
  int made = 0;
  DeviceTexture* CreateTexture(int, int, const void*) override {
    // The handle is only a number (16, 32, 48, ...) and must not be dereferenced. The counter
    // never goes back, so a freed handle is not given out again and can still be looked up in
    // alive.
    auto* t = reinterpret_cast<DeviceTexture*>(static_cast<uintptr_t>(++made) * 16);
    alive.insert(t);
    return t;
  }
  bool UpdateTexture(DeviceTexture*, const SDL_Rect*, const void*, int) override { return true; }
  void DestroyTexture(DeviceTexture* t) override { EXPECT_EQ(alive.erase(t), 1u) << "freed twice or never made"; }
  void SetBlend(DeviceTexture*, DeviceBlend) override {}
  void SetLinear(DeviceTexture*, bool) override {}
  void Clear(SDL_Color) override {}
  void SetViewport(const SDL_Rect*) override {}
  void SetClip(const SDL_Rect*) override {}
  void FillViewport(SDL_Color) override {}
  void DrawTriangles(DeviceTexture*, const SDL_Vertex*, int, const int*, int) override {}
  void Present() override {}
  void Finish() override {}
  bool ReadPixels(void*, int) override { return false; }
  bool software() const override { return true; }
  std::string LastError() const override { return {}; }
};

// Remembers what was asked for, as a browser's fetcher would be asked.
class RecordingFetch : public AssetFetch {
 public:
  // Not owned: the vector must outlive this fetcher.
  std::vector<std::string>* asked;
  explicit RecordingFetch(std::vector<std::string>* a) : asked(a) {}
  void Request(const std::vector<std::string>& files) override { asked->insert(asked->end(), files.begin(), files.end()); }
  FetchProgress Progress(const std::vector<std::string>&) const override { return {}; }
};

// Builds two atlases per test: enemy_1 at scale 1 under assets, and two grounds as JPEG pages at
// scale 1.5 under assets/grounds.
class SdlTexturesTest : public testing::AtlasTempDir {
 protected:
  void SetUp() override {
    AtlasTempDir::SetUp();
    std::string error;
    ASSERT_TRUE(BuildAtlas({WritePng("png/enemy_1.png", Pattern(20, 20, 1))}, dir / "assets", 1, error)) << error;
    WritePng("png/map_ground_01.png", Pattern(30, 20, 2));
    WritePng("png/map_ground_02.png", Pattern(30, 20, 3));
    AtlasPackOptions jpeg;
    jpeg.jpegQuality = 90;
    std::vector<AtlasInput> inputs = {{dir / "png/map_ground_01.png", "map_grounds", true},
                                      {dir / "png/map_ground_02.png", "map_grounds", true}};
    ASSERT_TRUE(BuildAtlas(inputs, dir / "assets" / "grounds", 1.5, error, jpeg)) << error;
  }
  // A fixture member, so it outlives the SdlTextures that each test body builds on it.
  CountingDevice device;
};

TEST_F(SdlTexturesTest, GroundsComeFromTheirOwnAtlasAndOnlyTheNewestStaysLoaded) {
  SdlTextures textures(device);
  textures.SetAtlasPath(dir / "assets" / "atlas.json");
  ASSERT_TRUE(textures.Find("enemy_1"));
  const SpriteRegion first = textures.Find("map_ground_01");
  ASSERT_TRUE(first);
  // 30 / 1.5 = 20 reference pixels, which is 0.2 world units at 100 reference pixels per unit.
  EXPECT_NEAR(first.worldWidth, 0.2f, 1e-4f) << "30 pixels at 1.5 per reference pixel";
  EXPECT_TRUE(textures.IsOpaque(first.texture));
  // With a single ground loaded there is nothing to free: enemy_1's page and this ground both
  // stay.
  textures.BeginFrame();
  EXPECT_EQ(device.alive.size(), 2u);

  const SpriteRegion second = textures.Find("map_ground_02");
  ASSERT_TRUE(second);
  EXPECT_EQ(device.alive.count(first.texture), 1u) << "the old ground may still be drawn in this frame";
  // The replaced ground is freed here, at the frame boundary, not inside Find. The true result
  // tells callers to look their regions up again.
  EXPECT_TRUE(textures.BeginFrame()) << "regions looked up before are stale";
  EXPECT_EQ(device.alive.count(first.texture), 0u);
  EXPECT_EQ(device.alive.size(), 2u) << "the set's page and one ground";
  EXPECT_TRUE(textures.Find("map_ground_01")) << "a ground freed for another loads again when asked";
}

TEST_F(SdlTexturesTest, APageWhoseFileHasNotArrivedIsAskedForAndDrawnOnceItIsThere) {
  std::vector<std::string> asked;
  SetAssetFetch(std::make_unique<RecordingFetch>(&asked));
  const fs::path page = dir / "assets" / "grounds" / "map_ground_02.jpg";
  const fs::path kept = dir / "kept.jpg";
  // Moved only after SetUp has packed it, so the atlas still lists the page while its file is
  // absent.
  fs::rename(page, kept);
  {
    SdlTextures textures(device);
    textures.SetAtlasPath(dir / "assets" / "atlas.json");
    EXPECT_FALSE(textures.Find("map_ground_02"));
    // One failed lookup makes exactly one request.
    EXPECT_EQ(asked.size(), 1u);
    fs::rename(kept, page);
    bool changed = false;
    // The page need not appear on the very next frame, so up to 20 are tried. The loop stops at
    // the first true, since a later call could overwrite it with false.
    for (int frame = 0; frame < 20 && !changed; ++frame) changed = textures.BeginFrame();
    EXPECT_TRUE(changed);
    EXPECT_TRUE(textures.Find("map_ground_02"));
  }
  // The installed fetcher points at the local asked vector, so it is replaced before that goes out
  // of scope and before other tests run.
  SetAssetFetch(MakeLocalAssetFetch());
  EXPECT_TRUE(Assets().Progress({"anything"}).ready);
}

}  // namespace
}  // namespace bm

// Tests for SpriteAtlas: reading what brakmoor-atlas writes, and refusing broken manifests with a clear message.
#include "platform/sprite_atlas.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/sdl/sdl_textures.h"
#include "tools/atlas_fixture.h"

namespace bm {
namespace {

namespace fs = std::filesystem;
using SpriteAtlasTest = testing::AtlasTempDir;

// The built art comes in two sets that give every picture the same world size: the reference one
// and a sharper one at twice its pixels, for tall screens.
TEST(BuiltAtlas, TheSharperSetMatchesTheReferenceSetAtTwiceItsPixels) {
  std::string error;
  // Reads the art built into the asset folder, not a fixture, so that art must exist before this
  // test runs.
  const auto normal = SpriteAtlas::Load(fs::path(BRAKMOOR_ASSET_DIR) / "atlas.json", &error);
  ASSERT_TRUE(normal) << error;
  const auto sharp = SpriteAtlas::Load(fs::path(BRAKMOOR_ASSET_DIR) / "hd" / "atlas.json", &error);
  ASSERT_TRUE(sharp) << error;
  EXPECT_EQ(normal->scale(), 1.0f);
  EXPECT_EQ(sharp->scale(), 2.0f);
  // Equal counts catch a picture missing from one set; the sizes below are then compared for a few
  // sample names.
  ASSERT_EQ(normal->sprites().size(), sharp->sprites().size());
  for (const char* name : {"map_thumb_01", "enemy_1", "tower_minigun_1_base", "fx_spark"}) {
    SCOPED_TRACE(name);
    const AtlasSprite* a = normal->Find(name);
    const AtlasSprite* b = sharp->Find(name);
    ASSERT_TRUE(a && b);
    // World size divides the scale out, so twice the pixels at scale 2 gives the same width. The
    // tolerance of 0.01 is one pixel of the reference set.
    EXPECT_NEAR(normal->WorldWidth(*a), sharp->WorldWidth(*b), 0.01f);
    EXPECT_NEAR(normal->WorldHeight(*a), sharp->WorldHeight(*b), 0.01f);
  }
}

// Map grounds are built once, as opaque JPEG pages of their own shared by both sets, one per map file, each
// covering the whole 13.66 x 10.24 map; the sets hold none, and every page says which groups it carries.
TEST(BuiltAtlas, EachMapGroundIsOneJpegPageSharedByBothSets) {
  std::string error;
  const auto grounds = SpriteAtlas::Load(fs::path(BRAKMOOR_ASSET_DIR) / "grounds" / "atlas.json", &error);
  ASSERT_TRUE(grounds) << error;
  size_t maps = 0;
  // The expected count comes from the map data itself, so adding a map file without building its
  // ground makes the next check fail.
  for (const auto& entry : fs::directory_iterator(fs::path(BRAKMOOR_SOURCE_DIR) / "data" / "maps"))
    maps += entry.path().filename().string().rfind("map", 0) == 0 && entry.path().extension() == ".json";
  ASSERT_EQ(grounds->pages().size(), maps);
  for (const auto& [name, sprite] : grounds->sprites()) {
    SCOPED_TRACE(name);
    // The page is looked up through the sprite's own index, so this ties the sprite name, the
    // index and the file name together.
    EXPECT_EQ(grounds->pages()[static_cast<size_t>(sprite.page)].filename(), name + ".jpg");
    EXPECT_NEAR(grounds->WorldWidth(sprite), 13.66f, 0.01f);
    EXPECT_NEAR(grounds->WorldHeight(sprite), 10.24f, 0.01f);
  }
  for (const char* set : {"atlas.json", "hd/atlas.json"}) {
    const auto atlas = SpriteAtlas::Load(fs::path(BRAKMOOR_ASSET_DIR) / set, &error);
    ASSERT_TRUE(atlas) << error;
    // A ground found here would mean that the set carries its own copy beside the shared one.
    EXPECT_EQ(atlas->Find("map_ground_01"), nullptr) << set;
    for (size_t page = 0; page < atlas->pages().size(); ++page)
      EXPECT_FALSE(atlas->PageGroups(static_cast<int>(page)).empty()) << set << " page " << page;
  }
}

// The choice rests on two things, a screen height of at least 720 and a sharper manifest on disk;
// each is tested without the other.
TEST_F(SpriteAtlasTest, TallScreensDrawFromTheSharperSetWhenItWasBuilt) {
  const fs::path assets = dir / "assets";
  fs::create_directories(assets);
  EXPECT_EQ(AtlasManifestFor(1080, assets), assets / "atlas.json");  // not built: the reference set
  fs::create_directories(assets / "hd");
  // An empty object would not load as an atlas, yet it is enough here: the choice looks for the
  // file and doesn't read it.
  std::ofstream(assets / "hd" / "atlas.json") << "{}";
  EXPECT_EQ(AtlasManifestFor(480, assets), assets / "atlas.json");
  // 719 and 720 pin both sides of the limit.
  EXPECT_EQ(AtlasManifestFor(719, assets), assets / "atlas.json");
  EXPECT_EQ(AtlasManifestFor(720, assets), assets / "hd" / "atlas.json");
}

TEST_F(SpriteAtlasTest, ReadsWhatThePackerWrites) {
  // The sizes are picked for the world widths checked below: at scale 2, a world unit is 200
  // pixels.
  const std::vector<fs::path> pngs = {WritePng("png/enemy_3.png", Pattern(84, 84, 1)),
                                      WritePng("png/map_ground_02.png", Pattern(2732, 4, 2))};
  std::string error;
  ASSERT_TRUE(BuildAtlas(pngs, dir / "assets", 2, error)) << error;

  const auto atlas = SpriteAtlas::Load(dir / "assets" / "atlas.json", &error);
  ASSERT_TRUE(atlas) << error;
  EXPECT_EQ(atlas->scale(), 2.0f);
  ASSERT_EQ(atlas->pages().size(), 2u);
  // The manifest holds bare file names; loading joins them to the manifest's own folder.
  EXPECT_EQ(atlas->pages()[1], dir / "assets" / "atlas_1.png");
  // Two pictures went in; the third sprite is the white block that the packer adds by itself.
  EXPECT_EQ(atlas->sprites().size(), 3u);
  EXPECT_EQ(atlas->Find("nope"), nullptr);

  const AtlasSprite* enemy = atlas->Find("enemy_3");
  ASSERT_NE(enemy, nullptr);
  EXPECT_EQ(enemy->page, 0);
  // 84 pixels / 2 / 100 = 0.42 units.
  EXPECT_FLOAT_EQ(atlas->WorldWidth(*enemy), 0.42f);
  const AtlasSprite* ground = atlas->Find("map_ground_02");
  ASSERT_NE(ground, nullptr);
  EXPECT_EQ(ground->page, 1);
  // 2732 pixels / 2 / 100 = 13.66 units, the full width of a map.
  EXPECT_FLOAT_EQ(atlas->WorldWidth(*ground), 13.66f);
  const AtlasSprite* white = atlas->Find("white");
  ASSERT_NE(white, nullptr);
  EXPECT_EQ(white->w, 8);
}

TEST_F(SpriteAtlasTest, RefusesBrokenManifestsNamingFilePointerAndReason) {
  // A valid start without its braces, so that a case can add one broken sprites part. It lists a
  // single page, which makes 0 the one valid page index.
  const std::string ok = R"("scale": 2, "pages": ["atlas_0.png"])";
  struct Case {
    std::string text;
    std::string pointerAndReason;  // what follows "<file>: "
  };
  // Each text has one fault, so the message can't depend on which check runs first. Pointers
  // follow JSON Pointer, where a slash inside a key is written ~1: sprite a/b becomes a~1b. In the
  // last case x + w is 2147487000, more than a 32-bit int can hold (2147483647), so the bounds
  // check has to refuse it without overflowing.
  const std::vector<Case> cases = {
      {"{\"scale\": 2,", "(root): not JSON"},
      {"[1, 2]", "(root): expected an object, got array"},
      {R"({"pages": [], "sprites": {}})", "/scale: missing"},
      {R"({"scale": 0, "pages": [], "sprites": {}})", "/scale: must be above 0, got 0"},
      {R"({"scale": "2", "pages": [], "sprites": {}})", "/scale: expected a number, got string"},
      {R"({"scale": 2, "pages": "atlas_0.png", "sprites": {}})", "/pages: expected an array, got string"},
      {R"({"scale": 2, "pages": ["atlas_0.png", 7], "sprites": {}})", "/pages/1: expected a string, got number"},
      {R"({"scale": 2, "pages": ["../secret.png"], "sprites": {}})", "/pages/0: expected a file name beside the manifest"},
      {"{" + ok + "}", "/sprites: missing"},
      {"{" + ok + R"(, "sprites": {"a": {"page": 1, "x": 0, "y": 0, "w": 4, "h": 4}}})",
       "/sprites/a/page: page 1 is out of range (1 pages)"},
      {"{" + ok + R"(, "sprites": {"a": {"page": -1, "x": 0, "y": 0, "w": 4, "h": 4}}})",
       "/sprites/a/page: must be at least 0, got -1"},
      {"{" + ok + R"(, "sprites": {"a/b": {"page": 0, "x": 0, "y": 0, "w": 0, "h": 4}}})",
       "/sprites/a~1b/w: must be at least 1, got 0"},
      {"{" + ok + R"(, "sprites": {"a": {"page": 0, "x": 0, "y": 0, "w": 4, "h": 2.5}}})",
       "/sprites/a/h: expected an integer, got 2.5"},
      {"{" + ok + R"(, "sprites": {"a": {"page": 0, "x": 0, "w": 4, "h": 4}}})", "/sprites/a/y: missing"},
      {"{" + ok + R"(, "sprites": {"a": [0, 0, 0, 4, 4]}})", "/sprites/a: expected an object, got array"},
      {"{" + ok + R"(, "sprites": {"a": {"page": 0, "x": 2147483000, "y": 0, "w": 4000, "h": 4}}})",
       "/sprites/a/w: the rectangle reaches past any page"},
  };
  for (const Case& c : cases) {
    // The same file is overwritten for each case, so its path in the expected message stays the
    // same.
    const fs::path file = WriteText("atlas.json", c.text);
    std::string error;
    EXPECT_FALSE(SpriteAtlas::Load(file, &error)) << c.text;
    // Compares the start of the message only, which leaves room for further detail after the
    // reason, such as the JSON parser's own words.
    EXPECT_EQ(error.rfind(file.string() + ": " + c.pointerAndReason, 0), 0u) << "got: " << error;
  }

  std::string error;
  EXPECT_FALSE(SpriteAtlas::Load(dir / "missing.json", &error));
  // Here the whole message must match; a file that can't be opened is reported against the root,
  // as there is no content to point into.
  EXPECT_EQ(error, (dir / "missing.json").string() + ": (root): cannot open the file");
}

}  // namespace
}  // namespace bm

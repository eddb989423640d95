// Tests for the lists of files each moment needs, on the built assets: what the title, the battles and a map ask for.
#include "platform/asset_fetch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "platform/asset_dir.h"
#include "platform/sprite_atlas.h"

namespace bm {
namespace {

namespace fs = std::filesystem;

// Runs on the built files under AssetDir(), so both atlas descriptions must exist there; a failed
// load ends the test before its null atlas is used.
TEST(AssetLists, TheTitleAsksForItsOwnPagesTheBattlesForTheRestAndAMapForItsGround) {
  for (bool tall : {false, true}) {
    SCOPED_TRACE(tall ? "sharper set" : "reference set");
    std::string error;
    const auto atlas = SpriteAtlas::Load(AssetDir() / (tall ? "hd/atlas.json" : "atlas.json"), &error);
    ASSERT_TRUE(atlas) << error;
    const std::vector<std::string> title = AssetsForTitle(tall), battles = AssetsForBattles(tall);
    ASSERT_FALSE(title.empty());
    // Turns a sprite name into its page's path relative to the asset root, with forward slashes on
    // every platform, so it can match list entries as plain strings.
    auto pageOf = [&](const char* sprite) {
      return fs::relative(atlas->pages()[static_cast<size_t>(atlas->Find(sprite)->page)], AssetDir()).generic_string();
    };
    for (const char* sprite : {"menu_backdrop", "menu_button_play", "menu_title", "cover"})
      EXPECT_NE(std::find(title.begin(), title.end(), pageOf(sprite)), title.end()) << sprite;
    // Only the sharper set must keep enemy_1's page out of the title list; the reference set is
    // left unchecked.
    if (tall) {
      EXPECT_EQ(std::find(title.begin(), title.end(), pageOf("enemy_1")), title.end()) << "units wait for the battles";
    }
    EXPECT_EQ(battles.size(), atlas->pages().size()) << "every page of the set, no ground";
    for (const std::string& f : battles) EXPECT_TRUE(fs::exists(AssetDir() / f)) << f;
  }
  const std::vector<std::string> map3 = AssetsForMap(3);
  // Must stop the test on a wrong count, since map3[0] is read next.
  ASSERT_EQ(map3.size(), 1u);
  EXPECT_EQ(map3[0], "grounds/map_ground_03.jpg");
  EXPECT_TRUE(fs::exists(AssetDir() / map3[0]));
  EXPECT_LE(fs::file_size(AssetDir() / map3[0]), 1'500'000u) << "a map's own art within a phone's budget";
}

}  // namespace
}  // namespace bm

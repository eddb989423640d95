// Atlas pages that arrive after the game starts (as a browser fetches them): drawn once they are there.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/sdl/render_fixture.h"
#include "platform/sdl/sdl_textures.h"
#include "platform/sdl/soft_device.h"

namespace bm {
namespace {

namespace fs = std::filesystem;
using render_test::WriteFixtureAtlas;

TEST(SdlTexturesArrival, APageMissingAtTheFirstLookIsLoadedOnceItArrivesAndABrokenOneStaysMissing) {
  const fs::path manifest = WriteFixtureAtlas();
  const fs::path page = manifest.parent_path() / "page_0.png";
  const fs::path away = manifest.parent_path() / "page_0.later";
  fs::rename(page, away);
  Log::SetEchoToStderr(false);
  SoftDevice device(4, 4, 1);
  {
    SdlTextures textures(device);
    textures.SetAtlasPath(manifest);
    EXPECT_EQ(textures.Find("arrow").texture, nullptr);  // not here yet
    EXPECT_EQ(textures.Find("arrow").texture, nullptr);
    fs::rename(away, page);
    bool changed = false;  // the renderer's frames look again for pages that had not arrived
    for (int frame = 0; frame < 20 && !changed; ++frame) changed = textures.BeginFrame();
    EXPECT_TRUE(changed);
    const SpriteRegion arrived = textures.Find("arrow");
    EXPECT_NE(arrived.texture, nullptr);
    EXPECT_FLOAT_EQ(arrived.u0, 0.5f);
  }
  {
    // A page that is there but cannot be decoded is given up at once, as before.
    std::ofstream(page, std::ios::trunc) << "not a picture";
    SdlTextures textures(device);
    textures.SetAtlasPath(manifest);
    EXPECT_EQ(textures.Find("arrow").texture, nullptr);
    WriteFixtureAtlas();
    for (int frame = 0; frame < 20; ++frame) textures.BeginFrame();
    EXPECT_EQ(textures.Find("arrow").texture, nullptr);
  }
  Log::SetEchoToStderr(true);
  fs::remove_all(manifest.parent_path());
}

}  // namespace
}  // namespace bm

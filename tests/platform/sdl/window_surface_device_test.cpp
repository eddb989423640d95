// Tests for drawing the window with our rasteriser: the window shows the off-screen picture, and resizes stay in bounds.
#include "platform/sdl/window_surface_device.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <memory>
#include <vector>

#include "engine/engine.h"
#include "engine/headless_driver.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "platform/sdl/offscreen.h"
#include "platform/sdl/sdl_renderer.h"
#include "scenes/battle_scene.h"
#include "scenes/game_data.h"

namespace bm {
namespace {

// A window of SDL's off-screen video driver: it has a real window surface and needs no display.
class WindowSurfaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  }
  void TearDown() override {
    if (window) SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  void Open(int w, int h) {
    window = SDL_CreateWindow("test", 0, 0, w, h, 0);
    ASSERT_NE(window, nullptr) << SDL_GetError();
  }
  // The window surface as RGB rows, whatever its own pixel format.
  std::vector<uint8_t> Shown() const {
    SDL_Surface* s = SDL_GetWindowSurface(window);
    std::vector<uint8_t> rgba(static_cast<size_t>(s->w) * static_cast<size_t>(s->h) * 4);
    SDL_ConvertPixels(s->w, s->h, s->format->format, s->pixels, s->pitch, SDL_PIXELFORMAT_RGBA32, rgba.data(), s->w * 4);
    std::vector<uint8_t> rgb;
    for (size_t i = 0; i < rgba.size(); i += 4) rgb.insert(rgb.end(), {rgba[i], rgba[i + 1], rgba[i + 2]});
    return rgb;
  }
  SDL_Window* window = nullptr;
};

TEST_F(WindowSurfaceTest, TheWindowShowsExactlyWhatTheOffscreenRasteriserDrawsOfABattle) {
  Engine engine;
  auto data = std::make_shared<GameData>(LoadGameData(DefaultDataDir()));
  ASSERT_TRUE(data->maps.size() >= 3 && data->maps[2].has_value());
  RegisterBattleScenes(engine, data);
  engine.prefs().SetInt("Map", 3);
  engine.screenSize = {854, 480};
  engine.LoadSceneNow("GamePlay");
  HeadlessDriver(engine).Steps(60);  // past the opening cover, the first enemies on the road

  auto offscreen = OffscreenRenderer::Create(854, 480);
  ASSERT_NE(offscreen, nullptr);
  offscreen->drawer().showFrameRate = false;
  offscreen->RenderFrame(engine);
  const std::vector<uint8_t> expected = offscreen->ReadPixels();

  Open(854, 480);
  SdlRenderer drawer(std::make_unique<WindowSurfaceDevice>(window));
  drawer.showFrameRate = false;
  drawer.RenderFrame(engine);  // presents into the window surface
  const std::vector<uint8_t> shown = Shown();
  ASSERT_EQ(shown.size(), expected.size());
  size_t differ = 0;
  for (size_t i = 0; i < shown.size(); ++i) differ += shown[i] != expected[i];
  EXPECT_EQ(differ, 0u) << "bytes that differ from the off-screen picture";
  EXPECT_GT(drawer.drawCalls(), 0);
}

TEST_F(WindowSurfaceTest, ASizeTheGameHasNotSeenYetFillsOnlyTheSharedPart) {
  Open(64, 32);
  WindowSurfaceDevice device(window);
  EXPECT_EQ(device.width(), 64);
  EXPECT_EQ(device.height(), 32);
  // Drawn smaller than the window, then larger: the copy stays inside both.
  for (auto [w, h] : {std::pair{32, 16}, std::pair{100, 50}}) {
    device.Resize(w, h);
    device.Clear({10, 200, 30, 255});
    device.Present();
    EXPECT_EQ(device.LastError(), "");
    const std::vector<uint8_t> shown = Shown();
    const size_t inside = (static_cast<size_t>(h < 32 ? h - 1 : 31) * 64 + static_cast<size_t>(w < 64 ? w - 1 : 63)) * 3;
    EXPECT_EQ(shown[inside], 10);
    EXPECT_EQ(shown[inside + 1], 200);
    EXPECT_EQ(shown[inside + 2], 30);
  }
}

}  // namespace
}  // namespace bm

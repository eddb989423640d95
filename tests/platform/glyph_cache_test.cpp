// The glyph cache through the assembled battle scene drawn off-screen: after the first second a frame makes at most one glyph texture.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/layers.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/scene_object.h"
#include "platform/sdl/offscreen.h"
#include "platform/sdl/sdl_renderer.h"
#include "scenes/battle_scene.h"
#include "scenes/game_data.h"

namespace bm {
namespace {

constexpr float kFrameSeconds = 0.02f;
constexpr int kFirstSecond = 50;

// Map 2 from a fresh profile drawn at one window size every frame, played through the pointer as a player would.
class BattleAtSize {
 public:
  BattleAtSize(int width, int height) {
    Log::SetEchoToStderr(false);
    target_ = OffscreenRenderer::Create(width, height);
    if (!target_) return;
    RegisterBattleScenes(engine_, std::make_shared<GameData>(LoadGameData(DefaultDataDir())));
    engine_.prefs().SetInt("Map", 2);
    target_->AttachTo(engine_);
    engine_.LoadSceneNow("GamePlay");
  }
  ~BattleAtSize() {
    engine_.SetRenderCallback(nullptr);
    Log::SetEchoToStderr(true);
  }
  bool ok() const { return target_ != nullptr; }
  const GlyphCacheStats& glyphs() { return target_->drawer().font().stats(); }

  // One frame; the glyph textures it made are added to `made`.
  void Frame() {
    const uint64_t before = glyphs().texturesCreated;
    engine_.Frame(kFrameSeconds);
    made.push_back(static_cast<int>(glyphs().texturesCreated - before));
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  // Buy button k dragged onto a map point over ten frames, then released.
  void Buy(int k, Vec2 world) {
    Vec2 from;
    ASSERT_TRUE(OnScreen("Button_BuyFireCreacker" + std::to_string(k), from));
    const Vec2 to = engine_.mainCamera()->WorldToScreenPoint({world.x, world.y, 0}).xy();
    FeedMouseDrag(engine_.input, from, to, 10, [this] { Frame(); });
    Frame();
  }
  void TapMap(Vec2 world) { TapAt(engine_.mainCamera()->WorldToScreenPoint({world.x, world.y, 0}).xy()); }
  void TapObject(const std::string& name) {
    Vec2 at;
    ASSERT_TRUE(OnScreen(name, at)) << name;
    TapAt(at);
  }
  OffscreenRenderer& target() { return *target_; }
  std::vector<int> made;  // glyph textures made in each frame

 private:
  void TapAt(Vec2 at) {
    engine_.input.FeedMouseMove(at);
    engine_.input.FeedMouseButton(0, true);
    Frame();
    engine_.input.FeedMouseButton(0, false);
    Frame();
  }
  bool OnScreen(const std::string& name, Vec2& out) {
    SceneObject* o = engine_.Find(name);
    if (!o) return false;
    const auto& cams = engine_.cameras();
    for (auto it = cams.rbegin(); it != cams.rend(); ++it)
      if ((*it)->cullingMask & Layers::MaskOf(o->layer())) {
        out = (*it)->WorldToScreenPoint(o->position()).xy();
        if ((*it)->ContainsScreenPoint(out)) return true;
      }
    return false;
  }
  Engine engine_;
  std::unique_ptr<OffscreenRenderer> target_;
};

// Portrait phones, the reference size and the desktop's: the interface scales with the shorter side,
// pulsing labels change size every frame, and a camera that sees the whole interface layer (the
// service overlay's) shows none of the battle's labels.
TEST(GlyphCache, BattleFramesAfterTheFirstSecondMakeAtMostOneGlyphTexture) {
  for (auto [w, h] : {std::pair{1081, 2401}, std::pair{854, 480}, std::pair{640, 480}, std::pair{2560, 1440}}) {
    SCOPED_TRACE(testing::Message() << w << "x" << h);
    Log::ClearCapture();
    BattleAtSize b(w, h);
    ASSERT_TRUE(b.ok());
    b.Frames(kFirstSecond);
    // Towers beside both roads, the next waves called early, a tower's panel opened, an upgrade and
    // the panel closed: money and damage pops, the countdown, the wave banner and the panel's texts.
    for (Vec2 at : {Vec2{-5.5f, -1.75f}, Vec2{-2.5f, -1.75f}, Vec2{-0.5f, -1.75f}, Vec2{1.5f, 1.75f}, Vec2{3.5f, -0.75f}})
      b.Buy(1, at);
    for (int wave = 0; wave < 3; ++wave) {
      b.TapObject("ButtonWave");
      b.Frames(100);
    }
    b.TapMap({-5.5f, -1.75f});
    b.Frames(50);
    b.TapObject("ButtonUpgrade");
    b.Frames(50);
    b.TapMap({-5.5f, -1.75f});
    b.Frames(150);

    const std::vector<int> after(b.made.begin() + kFirstSecond, b.made.end());
    EXPECT_LE(*std::max_element(after.begin(), after.end()), 1);
    // Sized to need: a few growths of one atlas, never a page per text size.
    EXPECT_LE(b.glyphs().texturesCreated, 6u);
    EXPECT_LE(b.target().drawer().font().atlasWidth(), 1024);
    EXPECT_GT(b.glyphs().glyphsRasterised, 50u);
    for (const std::string& line : Log::Captured()) EXPECT_EQ(line.find("glyph atlas is full"), std::string::npos) << line;
  }
  SDL_Quit();
}

}  // namespace
}  // namespace bm

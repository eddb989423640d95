// A battle frame drawn from the grouped atlas is the frame drawn from one packed by name alone, a batch per band.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/layers.h"
#include "engine/log.h"
#include "engine/presentation.h"
#include "engine/scene_object.h"
#include "engine/shape_renderer.h"
#include "platform/sdl/offscreen.h"
#include "platform/sdl/sdl_renderer.h"
#include "platform/sprite_atlas.h"
#include "tools/atlas_pack.h"


namespace bm {
namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 854, kHeight = 480;

// The real art's PNGs, as the art build rasterised them for the reference set.
fs::path ArtPng(const std::string& name) { return fs::path(BRAKMOOR_ASSET_DIR).parent_path() / "art_png" / (name + ".png"); }

// A map ground, enemies with shadows and health bars, towers with turned turrets, and a HUD seen by
// a second camera: the bands a battle draws, interleaved by creation as a battle's objects are.
void BuildBattle(Engine& engine) {
  engine.screenSize = {kWidth, kHeight};
  SceneObject* mapCam = engine.CreateObject("MapCamera");
  mapCam->SetPosition({0, 0, -10});
  auto* cam = mapCam->AddComponent<Camera>();
  cam->orthographicSize = 3.84f;
  cam->cullingMask = kAllLayers & ~Layers::MaskOf(layer::UI);
  SceneObject* uiCam = engine.CreateObject("ScreenCamera");
  uiCam->SetPosition({28.79f, 0, -10});
  auto* screen = uiCam->AddComponent<Camera>();
  screen->orthographicSize = 2.4f;
  screen->depth = 1;
  screen->clearBackground = false;
  screen->cullingMask = Layers::MaskOf(layer::UI);

  auto sprite = [](SceneObject* o, const std::string& name, int order) {
    auto* s = o->AddComponent<SpriteRenderer>();
    s->sprite = name;
    s->sortingOrder = order;
    return s;
  };
  sprite(engine.CreateObject("Ground"), "map_ground_02", 0)->size = {13.66f, 10.24f};
  for (int i = 0; i < 60; ++i) {
    SceneObject* e = engine.CreateObject("Enemy");
    e->SetPosition({-6.1f + 0.21f * static_cast<float>(i), -3.3f + 0.11f * static_cast<float>(i % 50), 0});
    e->SetLayer(layer::Enemy);
    sprite(e, "enemy_" + std::to_string(1 + i % 5), 22);
    SceneObject* shadow = engine.CreateObject("Shadow", e);
    shadow->SetLocalPosition({0.05f, -0.05f, 0});
    sprite(shadow, "enemy_shadow", 20);
    SceneObject* bar = engine.CreateObject("Bar", e);
    bar->SetLocalPosition({0, 0.4f, 0});
    auto* fill = bar->AddComponent<ShapeRenderer>();
    fill->size = {0.35f, 0.06f};
    fill->color = {0.3f, 0.9f, 0.2f, 1};
    fill->sortingOrder = 29;
  }
  for (int i = 0; i < 6; ++i) {
    SceneObject* t = engine.CreateObject("Tower");
    t->SetPosition({-5.0f + 2.0f * static_cast<float>(i), 1.5f, 0});
    sprite(engine.CreateObject("Shadow", t), "tower_shadow", 14);
    sprite(t, "tower_minigun_1_base", 15);
    SceneObject* turret = engine.CreateObject("Turret", t);
    turret->SetLocalAngle(17.0f + 41.0f * static_cast<float>(i));
    sprite(turret, "tower_minigun_1_turret", 16);
    SceneObject* puff = engine.CreateObject("Puff", turret);
    puff->SetLocalPosition({0.3f, 0, 0});
    sprite(puff, "fx_puff", 40)->color = {1, 0.8f, 0.4f, 0.8f};
  }
  SceneObject* hud = engine.CreateObject("Hud");
  hud->SetPosition({28.79f, 0, 0});
  hud->SetLayer(layer::UI);
  SceneObject* bar = engine.CreateObject("HudBar", hud);
  bar->SetLocalPosition({0, 2.2f, 0});
  bar->SetLayer(layer::UI);
  sprite(bar, "hud_bar", 50);
  SceneObject* card = engine.CreateObject("Card", hud);
  card->SetLocalPosition({-3, -1.9f, 0});
  card->SetLayer(layer::UI);
  sprite(card, "buy_1", 55);
  engine.Frame(0.02f);
}

struct Frame {
  std::vector<uint8_t> rgb;
  int drawCalls = 0;
};

Frame Draw(const fs::path& manifest, bool accelerated) {
  Engine engine;
  BuildBattle(engine);
  std::string why;
  std::unique_ptr<OffscreenRenderer> target =
      accelerated ? OffscreenRenderer::CreateAccelerated(kWidth, kHeight, &why) : OffscreenRenderer::Create(kWidth, kHeight, &why);
  if (!target) return {};
  target->drawer().showFrameRate = false;
  target->drawer().SetAtlasPath(manifest);
  target->RenderFrame(engine);
  return {target->ReadPixels(), target->drawer().drawCalls()};
}

TEST(AtlasGroups, ABattleFrameIsTheSameFromGroupedPagesInOneBatchPerBand) {
  const std::vector<std::string> units = {"enemy_1", "enemy_2", "enemy_3", "enemy_4", "enemy_5", "enemy_shadow",
                                          "tower_shadow", "tower_minigun_1_base", "tower_minigun_1_turret"};
  const std::vector<std::string> names = [&] {
    std::vector<std::string> all = units;
    for (const char* n : {"fx_puff", "hud_bar", "buy_1", "map_ground_02"}) all.push_back(n);
    return all;
  }();
  for (const std::string& n : names)
    if (!fs::exists(ArtPng(n))) GTEST_SKIP() << "art not built: " << ArtPng(n);
  Log::SetEchoToStderr(false);

  const fs::path dir = fs::temp_directory_path() / ("brakmoor-atlas-groups-" + std::to_string(getpid()));
  // By name alone, as the atlas was packed before it had groups: the ground shares a page with sprites.
  std::vector<fs::path> plain;
  for (const std::string& n : names) plain.push_back(ArtPng(n));
  // Grouped as the art build groups them, every ground on a page of its own.
  std::vector<AtlasInput> grouped;
  for (const std::string& n : units) grouped.push_back({ArtPng(n), "units", false});
  grouped.push_back({ArtPng("fx_puff"), "effects", false});
  grouped.push_back({ArtPng("hud_bar"), "ui", false});
  grouped.push_back({ArtPng("buy_1"), "ui", false});
  grouped.push_back({ArtPng("map_ground_02"), "map_grounds", true});
  std::string error;
  ASSERT_TRUE(BuildAtlas(plain, dir / "plain", 1, error)) << error;
  ASSERT_TRUE(BuildAtlas(grouped, dir / "grouped", 1, error)) << error;
  {
    const auto before = SpriteAtlas::Load(dir / "plain" / "atlas.json", &error);
    const auto after = SpriteAtlas::Load(dir / "grouped" / "atlas.json", &error);
    ASSERT_TRUE(before && after) << error;
    int enemyPage = after->Find("enemy_1")->page;
    for (const std::string& n : units) EXPECT_EQ(after->Find(n)->page, enemyPage) << n;
    EXPECT_EQ(after->Find("white")->page, enemyPage) << "the health bars batch with the enemies";
    EXPECT_EQ(before->Find("map_ground_02")->page, before->Find("enemy_1")->page) << "drawn blended before";
    EXPECT_NE(after->Find("map_ground_02")->page, enemyPage);
  }

// Under the address sanitizer the accelerated half is left out: the system's GL driver it loads keeps
// allocations and threads of its own past its unloading, which the leak checker at exit trips over.
#if defined(__SANITIZE_ADDRESS__)
  constexpr bool kWithAccelerated = false;
#else
  constexpr bool kWithAccelerated = true;
#endif
  for (bool accelerated : {false, true}) {
    if (accelerated && !kWithAccelerated) continue;
    SCOPED_TRACE(accelerated ? "accelerated" : "our rasteriser");
    const Frame before = Draw(dir / "plain" / "atlas.json", accelerated);
    const Frame after = Draw(dir / "grouped" / "atlas.json", accelerated);
    if (accelerated && before.rgb.empty()) continue;  // no accelerated renderer on this machine
    ASSERT_EQ(before.rgb.size(), static_cast<size_t>(kWidth * kHeight * 3));
    ASSERT_EQ(after.rgb.size(), before.rgb.size());
    // Texel coordinates move with the pictures' places on their pages, so filtering may round a
    // channel the other way here and there; nothing else may change.
    size_t differing = 0;
    int worst = 0;
    for (size_t i = 0; i < before.rgb.size(); ++i) {
      const int d = std::abs(static_cast<int>(before.rgb[i]) - static_cast<int>(after.rgb[i]));
      worst = std::max(worst, d);
      differing += d != 0;
    }
    EXPECT_LE(worst, accelerated ? 2 : 1);
    EXPECT_LT(differing, before.rgb.size() / 1000) << "channels that differ at all";
    EXPECT_EQ(after.drawCalls, 3) << "the ground, then one page for units, bars and effects; the HUD on its camera";
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace
}  // namespace bm

// A battle screen built from data/layout.json (buy bar wired from the tower and item data) with the screen camera, sound and battle state, no map.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "battle/game_controller.h"
#include "battle_ui/button_game.h"
#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/headless_driver.h"
#include "engine/layers.h"
#include "engine/log.h"
#include "scenes/battle_layout.h"
#include "scenes/buy_bar_wiring.h"
#include "scenes/item_data.h"
#include "scenes/tower_data.h"
#include "scenes/game_data.h"
#include "sound/sound_manager.h"
#include "sound/sound_probe.h"

namespace bm::test {

// Builds the battle screen in its constructor and leaves it one step into its life, ready for
// taps. The engine is declared before the driver that refers to it, so it is built first and
// destroyed last.
struct Screen {
  Engine engine;
  HeadlessDriver driver{engine, 0.02f};
  Camera* camera = nullptr;
  SoundManager* sound = nullptr;
  GameController* gc = nullptr;
  BattleScreen screen;

  explicit Screen(Vec2 pixels = {854, 480}) {
    Log::SetEchoToStderr(false);
    Log::ClearCapture();
    engine.screenSize = pixels;
    SceneObject* cam = engine.CreateObject("CameraButton");
    cam->SetLocalPosition({28.79111f, 0, -10});
    camera = cam->AddComponent<Camera>();
    // Half the view height in units: 4.8 units over 480 pixels make 100 pixels per unit.
    camera->orthographicSize = 2.4f;
    camera->depth = 1;
    camera->cullingMask = Layers::MaskOf(layer::UI);
    sound = test::MakeSoundManager(engine);
    SceneObject* gco = engine.CreateObject("GameController");
    // Kept inactive until the screen is built and the buy bar wired, so the controller goes live
    // only once its surroundings exist.
    gco->SetActive(false);
    gc = gco->AddComponent<GameController>();
    std::string error;
    auto layout = LoadLayout(DefaultDataDir() + "/layout.json", error);
    // Fatal gtest assertions cannot be used in a constructor, so failures are recorded here and
    // the ifs skip the steps that would need the absent data.
    EXPECT_TRUE(layout) << error;
    if (layout) screen = BuildBattleScreen(engine, *layout, *gc);
    auto towers = LoadTowerData(DefaultDataDir(), error);
    auto items = LoadItemData(DefaultDataDir(), error);
    EXPECT_TRUE(towers && items) << error;
    if (layout && towers && items) WireBuyBar(engine, screen, *gc, *towers, *items);
    gco->SetActive(true);
    driver.Step();
  }
  ~Screen() { Log::SetEchoToStderr(true); }

  // Where the screen camera shows an object, in pixels.
  Vec2 PixelOf(SceneObject* o) const {
    Vec3 p = camera->WorldToScreenPoint(o->position());
    return {p.x, p.y};
  }
  // The name must exist on the screen, since PixelOf reads the object's position without a null
  // check.
  void TapOn(const std::string& name) { driver.Tap(PixelOf(screen.Get(name))); }
};

}  // namespace bm::test

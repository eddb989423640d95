// The menu scene as the game builds it, on the project's data (or that data with more maps), in a fresh profile.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/headless_driver.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/presentation.h"
#include "menu/button_scene_begin.h"
#include "menu/controller_sene_begin.h"
#include "menu/set_animation_next_scene.h"
#include "menu/swipe_map1.h"
#include "platform/application.h"
#include "scenes/battle_scene.h"
#include "scenes/game_data.h"
#include "scenes/menu_scene.h"
#include "services/services_fixture.h"

namespace bm::test {

// The project's data; with a mapCount, exactly that many maps: its own first ones, copies of map 1 beyond.
inline std::shared_ptr<GameData> MenuData(int mapCount = 0) {
  auto data = std::make_shared<GameData>(LoadGameData(DefaultDataDir()));
  if (mapCount > 0 && static_cast<int>(data->maps.size()) > mapCount) {
    data->maps.resize(static_cast<size_t>(mapCount));
    data->mapErrors.resize(static_cast<size_t>(mapCount));
  }
  while (mapCount > 0 && static_cast<int>(data->maps.size()) < mapCount) {
    data->maps.push_back(data->maps.front());
    data->maps.back()->index = static_cast<int>(data->maps.size());
    data->mapErrors.emplace_back();
  }
  return data;
}

struct Menu {
  LocalServices services;  // a fresh profile's services, outliving the engine
  Engine engine;
  HeadlessDriver driver{engine, 0.02f};
  std::shared_ptr<GameData> data;

  // Stored values are written before the menu loads, as a profile would hold them.
  explicit Menu(int mapCount = 0, std::initializer_list<std::pair<const char*, int>> stored = {}, bool backFromBattle = false) {
    Log::SetEchoToStderr(false);
    Log::ClearCapture();
    Application::ResetQuit();
    ButtonSceneBegin::isBackFromGamePlay = backFromBattle;
    data = MenuData(mapCount);
    for (auto [key, value] : stored) engine.prefs().SetInt(key, value);
    RegisterBattleScenes(engine, data);
    RegisterMenuScenes(engine, data);
    engine.LoadSceneNow("Menu");
    driver.Step();
  }
  ~Menu() {
    ButtonSceneBegin::isBackFromGamePlay = false;
    Log::SetEchoToStderr(true);
  }

  ButtonSceneBegin& buttons() const { return *engine.Find(menu_names::kButtonSceneBegin)->GetComponent<ButtonSceneBegin>(); }
  ControllerSeneBegin& marks() const { return *engine.Find("ControllerSeneBegin")->GetComponent<ControllerSeneBegin>(); }
  SwipeMap1& swipe() const { return *engine.Find(menu_names::kSwipeMap)->GetComponent<SwipeMap1>(); }
  SceneObject* list() const { return marks().objectSelectMap; }
  SceneObject* Icon(int n) const { return list()->GetChild(static_cast<size_t>(n - 1)); }
  Camera* camera() const { return engine.mainCamera(); }

  Vec2 PixelOf(Vec3 world) const { return camera()->WorldToScreenPoint(world).xy(); }
  Vec2 PixelOf(SceneObject* o) const { return PixelOf(o->position()); }
  void Tap(SceneObject* o) {
    driver.Tap(PixelOf(o));
    driver.Step();
  }

  // Title screen: play, and wait for the list to finish opening.
  void OpenList() {
    Tap(engine.Find("ButtonPlay"));
    ASSERT_TRUE(driver.RunUntil([] { return SetAnimationNextScene::instan && SetAnimationNextScene::instan->isSelectMap; }, 100));
    driver.Steps(40);  // and let the list glide to rest
  }

  // What an icon shows, read from its pictures.
  bool Finished(int n) const { return Icon(n)->GetComponent<SpriteRenderer>()->sprite == marks().spriteMapFinished; }
  bool Target(int n) const { return Icon(n)->GetComponent<SpriteRenderer>()->sprite == marks().spriteMapTarget; }
  int Stars(int n) const {
    const std::string& s = Icon(n)->GetChild(0)->GetComponent<SpriteRenderer>()->sprite;
    for (size_t k = 0; k < marks().spriteStar.size(); ++k)
      if (s == marks().spriteStar[k]) return static_cast<int>(k) + 1;
    return 0;
  }
  bool Marked(int n) const { return Icon(n)->GetChild(1)->activeSelf(); }
};

}  // namespace bm::test

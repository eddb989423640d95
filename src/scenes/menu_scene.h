// The scenes around the battle: the first scene, the menu "Menu" with its map list, and the loading scene.
#pragma once

#include <memory>

#include "engine/engine.h"
#include "scenes/game_data.h"

namespace bm {

// Registers "FirstScene" (the game starts there), "Menu" (one icon per map in the data, plus the icon
// "MapMax" reaches once the last map is won) and "SceneLoading" (goes on to "GamePlay" at once).
void RegisterMenuScenes(Engine& engine, std::shared_ptr<const GameData> data);

// The first scene: the objects every run holds from its start (the advert controller, ...), then the menu.
// Always-present components are added here, in one place.
void BuildFirstScene(Engine& engine);

// Object names of the menu that tools and tests look up.
namespace menu_names {
inline constexpr const char* kFirstScene = "FirstScene";
inline constexpr const char* kButtonSceneBegin = "ButtonSceneBegin";
inline constexpr const char* kSelectMap = "SelectMap";
inline constexpr const char* kMapList = "MapList";
inline constexpr const char* kPobUp = "PobUp";
inline constexpr const char* kTarget = "Target";
inline constexpr const char* kSwipeMap = "SwipeMap";
}  // namespace menu_names

}  // namespace bm

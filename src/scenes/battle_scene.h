// The battle scene and its object templates (maps, enemies), assembled from the designer data.
#pragma once

#include <memory>
#include <string>

#include "engine/camera.h"
#include "engine/engine.h"
#include "scenes/game_data.h"

namespace bm {

// Registers the templates "Enemy<k>", "Map<n>" and the towers, and the scene "GamePlay" (the
// scenes around it come from RegisterMenuScenes).
// The towers and the screen layout are read from the data's folder; the result is their error
// ("" when both loaded; the battle then shows itself as unavailable).
std::string RegisterBattleScenes(Engine& engine, std::shared_ptr<const GameData> data);

// The map a battle will play for the stored "Map" value (the battle state's own rule).
int ChosenMapIndex(Engine& engine, const GameData& data);

// The colours the battle is drawn with, for tests that look at pictures.
Color GroundColour(const std::string& ground);
Color BattleBackground();

// Object names of the battle scene that tools and tests look up.
namespace battle_names {
inline constexpr const char* kGameController = "GameController";
inline constexpr const char* kMainCamera = "Main Camera";
inline constexpr const char* kCameraButton = "CameraButton";
inline constexpr const char* kYouLose = "YouLose";
inline constexpr const char* kEnemyObjects = "EnemyObjects";
}  // namespace battle_names

}  // namespace bm

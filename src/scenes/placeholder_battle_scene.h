// Placeholder battle scene: a map-sized field with a grid and a road, the map camera and the screen-layer camera.
#pragma once

#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/math.h"

namespace bm {

namespace placeholder {
inline constexpr Vec2 kMapSize{13.66f, 10.24f};  // world units, centred on the origin
inline constexpr float kDesignSize = 5.12f;      // map camera size for a 4:3 screen
inline constexpr Color kGrass{0.30f, 0.56f, 0.25f, 1};
inline constexpr Color kOutline{0.14f, 0.27f, 0.12f, 1};
inline constexpr Color kBackground{0.05f, 0.06f, 0.07f, 1};
}  // namespace placeholder

// The map camera's orthographic size that keeps the whole map width in view on this screen.
float MapCameraSizeFor(Vec2 screenSize);

// Registers "GamePlay" and, until the menu exists, "Menu" with the same builder.
void RegisterPlaceholderScenes(Engine& engine);

}  // namespace bm

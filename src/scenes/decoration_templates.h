// The road decorations' object templates and their placement in a map.
#pragma once

#include "engine/engine.h"
#include "scenes/game_data.h"

namespace bm {

// "RoadDirection" (an arrow row: data speedMove, speedRotation, numberRowInOneRoad), "RoadArrow"
// (the arrow picture) and "RoadMover" (data sprite, scale, speedMove, speedRotate).
void RegisterDecorationTemplates(Engine& engine);

// Puts a map's decorations under its root; call after the road registry is built so it starts first.
void BuildDecorations(Engine& engine, SceneObject* map, const DecorationData& decorations);

}  // namespace bm

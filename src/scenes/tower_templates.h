// The six tower templates ("FireCrackerNormal", ... "FireCrackerLightning") built from the tower data.
#pragma once

#include "scenes/tower_data.h"

namespace bm {

class Engine;

// Registers one template per kind in data, named after its class. Each builds the tower tree:
// a body, turret and shadow per level (level 0 shown), the hidden range circle "SphereFire",
// the hell-fire markers, the upgrade effect and percent label, a box contact shape and a circle
// trigger on the "FireCreacker" layer, and the rockets (launcher) or the weapon object (continuous kinds).
void RegisterTowerTemplates(Engine& engine, const TowerData& data);

}  // namespace bm

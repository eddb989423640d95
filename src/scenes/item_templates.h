// The item templates "Bomb" and "AirStrike" (placement objects with their art and the bomb's fall), and
// the item charges handed to the buy bar.
#pragma once

#include "scenes/item_data.h"

namespace bm {

class ButtonBuyBar;
class Engine;

// Registers "Bomb" and "AirStrike" from the data folder's items.json (the built-in values, with an error
// line, when it does not load).
void RegisterItemTemplates(Engine& engine);
void RegisterItemTemplates(Engine& engine, const ItemData& data);

// The charge times and the bomb's first map, from the data onto the buy bar (before it starts).
void ApplyItemCharges(ButtonBuyBar& bar, const ItemData& data);

}  // namespace bm

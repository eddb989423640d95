// The item templates "Bomb" and "AirStrike" (placement objects with their art), the bomb's fall, and
// the item charges handed to the buy bar.
#pragma once

#include "engine/component.h"
#include "engine/routine.h"
#include "scenes/item_data.h"

namespace bm {

class Bomb;
class ButtonBuyBar;
class Engine;

// The bomb's fall once it is dropped: it shrinks from high above onto the ground over fallSeconds
// of game clock, calling PlaySoundStartBomb() as it starts and ActionBomb() at the impact.
class BombFall : public Component {
 public:
  static constexpr float kStartScale = 2.5f;
  float fallSeconds = 0.6f;
  void Start() override;
  Routine Fall();
};

// Registers "Bomb" and "AirStrike" from the data folder's items.json (the built-in values, with an error
// line, when it does not load).
void RegisterItemTemplates(Engine& engine);
void RegisterItemTemplates(Engine& engine, const ItemData& data);

// The charge times and the bomb's first map, from the data onto the buy bar (before it starts).
void ApplyItemCharges(ButtonBuyBar& bar, const ItemData& data);

}  // namespace bm

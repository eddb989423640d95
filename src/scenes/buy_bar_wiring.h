// Wires the battle's buy bar from the tower and item data: prices, price labels, tints, templates,
// range previews, placement parents and charge times.
#pragma once

namespace bm {

class Engine;
class GameController;
struct BattleScreen;
struct ItemData;
struct TowerData;

// The tower data holds every buy price; the bar, its labels and the affordability tints all read it
// here. Works on the screen's own components, so it runs before any of them has woken.
void WireBuyBar(Engine& engine, const BattleScreen& screen, GameController& gc, const TowerData& towers,
                const ItemData& items);

}  // namespace bm

// Buy-bar wiring from the designer data (see buy_bar_wiring.h).
#include "scenes/buy_bar_wiring.h"

#include <string>

#include "battle/game_controller.h"
#include "battle_ui/buy_bar.h"
#include "engine/engine.h"
#include "engine/presentation.h"
#include "engine/scene_object.h"
#include "scenes/battle_layout.h"
#include "scenes/item_data.h"
#include "scenes/item_templates.h"
#include "scenes/tower_data.h"

namespace bm {

void WireBuyBar(Engine& engine, const BattleScreen& screen, GameController& gc, const TowerData& towers,
                const ItemData& items) {
  ButtonBuyBar* bar = screen.buyBar;
  if (!bar) return;
  // Buttons 1 to 6 buy the towers in the data's order; 7 and 8 are the bomb and the air strike.
  bar->fireCreackerPrise = towers.BuyPrices();
  bar->sphereSizeFireCreacker.clear();
  gc.buttonFireSprite.clear();
  for (size_t i = 0; i < towers.buyButtons.size() && i < static_cast<size_t>(ButtonBuyBar::kIndexBomb); ++i) {
    bar->fireCreackerObjectStart[i] = towers.buyButtons[i];
    const TowerKindData* k = towers.Find(towers.buyButtons[i]);
    // The preview ring is the first level's range.
    bar->sphereSizeFireCreacker.push_back(k && !k->sphereGunPerLevel.empty() ? 2 * k->sphereGunPerLevel[0] : 3.0f);
    const int price = bar->fireCreackerPrise[i];
    gc.buttonFireSprite.push_back({screen.buyButtons[i], screen.buyLabels[i], price});
    if (SceneObject* label = screen.buyLabels[i])
      if (auto* text = label->GetComponent<TextLabel>()) text->text = std::to_string(price) + "$";
  }
  bar->objectFireCreackerParent = engine.CreateObject("FireCreackerParent");
  bar->positionBuyFireCreacker.clear();
  for (SceneObject* button : screen.buyButtons) bar->positionBuyFireCreacker.push_back(button);
  ApplyItemCharges(*bar, items);
}

}  // namespace bm

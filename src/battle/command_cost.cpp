// PayPrice: the battle's money against a price; execute mode takes it.
#include "battle/command_cost.h"

#include "battle/game_controller.h"

namespace bm {

CommandCost CostAgainst(int price, int money) { return {price, money, true}; }

CommandCost PayPrice(int price, CostMode mode) {
  GameController* gc = GameController::instan;
  if (!gc) return {price, 0, false};
  const CommandCost cost = CostAgainst(price, gc->GetMoney());
  if (mode == CostMode::Execute) gc->AddMoney(-price);
  return cost;
}

}  // namespace bm

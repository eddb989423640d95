// Tests for the battle's price-and-pay rule: what test and execute mode answer and take.
#include "battle/command_cost.h"

#include <gtest/gtest.h>

#include <vector>

#include "battle/game_controller.h"
#include "engine/engine.h"
#include "engine/log.h"

namespace bm {
namespace {

// Each row puts a balance on one controller, calls PayPrice, and compares the answer, the reported
// money and the balance left. PayPrice finds the controller without being handed it, so the
// no-battle check must run before the engine creates one.
TEST(CommandCost, TestModeOnlyAsksExecuteTakesThePrice) {
  EXPECT_FALSE(PayPrice(0, CostMode::Execute)) << "no battle: nothing to pay with";

  Log::SetEchoToStderr(false);
  Engine engine;
  GameController* gc = engine.CreateObject("GameController")->AddComponent<GameController>();
  struct Case {
    int money, price;
    CostMode mode;
    bool succeeds;
    int moneyAfter;
  };
  // A balance equal to the price is enough, 70 for 70, but a debt of -5 fails even at price 0.
  const std::vector<Case> cases{
      {100, 70, CostMode::Test, true, 100}, {100, 70, CostMode::Execute, true, 30},
      {70, 70, CostMode::Test, true, 70},   {69, 70, CostMode::Test, false, 69},
      {-5, 0, CostMode::Test, false, -5},   {10, 80, CostMode::Execute, false, -70},  // placing charges below zero
  };
  for (const Case& c : cases) {
    gc->money = c.money;
    const CommandCost cost = PayPrice(c.price, c.mode);
    EXPECT_EQ(cost.Succeeded(), c.succeeds) << c.money << " for " << c.price;
    // cost.money is the balance before paying: 100 here while Execute leaves 30.
    EXPECT_EQ(cost.money, c.money);
    EXPECT_EQ(gc->GetMoney(), c.moneyAfter) << c.money << " for " << c.price;
    EXPECT_EQ(CostAgainst(c.price, c.money).Succeeded(), c.succeeds);
  }
  Log::SetEchoToStderr(true);
}

}  // namespace
}  // namespace bm

// CommandCost and PayPrice: the battle's one price-and-pay rule, asked in test mode and taken in execute mode.
#pragma once

namespace bm {

// Test asks whether the battle's money covers a price and changes nothing; Execute takes the price
// (after a test that succeeded; placing charges even below zero) and answers as the test did. The buy
// card's tint, the buy press, the drop of a dragged tower and an upgrade ask in test mode; a tower put
// down and an upgrade begun pay in execute mode, the only places that take money for a tower.
enum class CostMode { Test, Execute };

struct CommandCost {
  int price = 0;
  int money = 0;        // the money asked against
  bool battle = false;  // a battle was there to ask
  bool Succeeded() const { return battle && money >= price; }
  explicit operator bool() const { return Succeeded(); }
};

// The running battle's money (GameController::instan) against price.
CommandCost PayPrice(int price, CostMode mode);
// The rule against a given amount of money (the tint drawn for money just set).
CommandCost CostAgainst(int price, int money);

}  // namespace bm

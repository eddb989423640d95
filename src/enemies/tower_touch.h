// BurnSource and SlowSource: what a burning or slowing tower tells the enemies its shapes touch; the towers implement them.
#pragma once

namespace bm {

// The burning tower above a flame shape: its level and whether its hell fire burns.
class BurnSource {
 public:
  virtual ~BurnSource() = default;
  virtual int BurnLevel() const = 0;
  virtual bool BurnsInHellFire() const = 0;
};

// The slowing tower above a slow shape: the speed it takes off now.
class SlowSource {
 public:
  virtual ~SlowSource() = default;
  virtual float SlowAmount() const = 0;
};

}  // namespace bm

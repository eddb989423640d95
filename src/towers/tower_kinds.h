// The tower kinds whose values enemies read at a contact: the flame's level and hell fire,
// the slow tower's slow amount. Their weapons arrive with the tower work.
#pragma once

#include "engine/component.h"

namespace bm {

class FireCrackerBurnFire : public Component {
 public:
  int levelIndex = 0;
  bool isHellFiring = false;
};

class FireCrackerSlow : public Component {
 public:
  float damageSlow = 0.86f;
};

}  // namespace bm

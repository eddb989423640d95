// HelpHandGuide: moves the first map's help hand to what it points at: the minigun's buy card, or,
// once a spot is asked for ("TypeHand" a >= 1), a drag from that card to suggested spot a, repeated.
#pragma once

#include "engine/component.h"
#include "engine/math.h"

namespace bm {

class HelpHandGuide : public Component {
 public:
  static constexpr float kRestAtCard = 0.5f;  // real seconds at the card before each drag
  static constexpr float kDrag = 1.1f;        // real seconds of the drag
  static constexpr float kRestAtSpot = 0.6f;  // real seconds over the spot

  void Update() override;

 private:
  int typeHand_ = -1;
  double startedAt_ = 0;
};

}  // namespace bm

// TimeDestroy: removes or hides its object a set time (game clock) after it starts.
#pragma once

#include "engine/component.h"

namespace bm {

enum class StypeDes { Destroy = 0, SetActive = 1 };

class TimeDestroy : public Component {
 public:
  float timeDesTroy = 0;                 // seconds on the game clock
  StypeDes stypeDes = StypeDes::Destroy;  // destroy the object, or only hide it

  void Start() override;
  // Hides the object (the SetActive mode's delayed call).
  void SetOff();
};

}  // namespace bm

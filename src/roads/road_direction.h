// RoadDirection: arrows that run along every road group's designer road in an endless loop,
// shown over the middle stretch of each pass, so the player sees where enemies will come from.
#pragma once

#include <string>

#include "engine/component.h"

namespace bm {

class RoadDirection : public Component {
 public:
  static constexpr int kArrowShowFrom = 201;  // the arrow shows from this point index of a pass
  static constexpr int kArrowShowTo = 249;

  std::string obj_RoadDirection;  // template of the arrow picture each copy carries
  float speedRotation = 8;
  int speedMove = 6;              // points advanced per step, doubled when the time scale is not 1
  int numberRowInOneRoad = 3;     // copies per road group
  bool isCreatNewed = false;      // true on the copies: they make no copies themselves

  // Run-time, read by tests: the road point the copy stands on, its passes begun and the
  // game-clock time its run started.
  int pointIndex = 0;
  int passes = 0;
  double timeStarted = -1;

  void Start() override;
  // Starts the looping run along road group roadIndex's designer road.
  void Move(int roadIndex);

  Routine CreateRows();
  Routine MoveByList(int road);

 private:
  RoutineHandle moveRoutine_;
};

}  // namespace bm

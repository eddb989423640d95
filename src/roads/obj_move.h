// ObjMove: a decoration sent once along a random road of its kind (land or water) after a random
// delay, then hidden.
#pragma once

#include <vector>

#include "engine/component.h"

namespace bm {

class ObjMove : public Component {
 public:
  static constexpr float kLowestSpeed = 0.01f;  // below it the decoration stands still

  float speedMove = 1;    // 1 or more: whole points per frame; below 1: 0.01 / speed s per point
  float speedRotate = 6;  // turning rate toward the road's direction
  RoutineHandle moveByLis_Cor;
  float speedOld = 0;
  bool onWater = false;   // a boat runs on water roads; every other mover on land roads

  // The registry's road indices of the roads of one kind (water or land), in road order.
  static std::vector<int> RoadsOfKind(bool water);

  // Run-time, read by tests: the road walked (-1 before any) and the last point placed.
  int road = -1;
  int pointIndex = -1;

  void Start() override;
  // (Re)starts the run at a new speed, or stops it for a speed below 0.01; the same speed again changes nothing.
  void SetSpeed(float speed_Float);

  Routine MoveByLis(int roadIndex, float speed);
};

}  // namespace bm

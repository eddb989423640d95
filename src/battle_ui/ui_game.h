// UiGame: the label pop of the battle screen and the eased and steady moves with their end callback.
#pragma once

#include <functional>

#include "engine/math.h"
#include "engine/scene_object.h"
#include "engine/singleton.h"

namespace bm {

class UiGame : public Singleton<UiGame> {
 public:
  using MoveFinishDelegate = std::function<void()>;

  MoveFinishDelegate moveFinish;  // called when a steady move ends; set before starting the move
  RoutineHandle corotineMove;     // eased move of MoveLerpToPos
  RoutineHandle corotineMoveShop; // eased move of MoveLerpToPosShop
  RoutineHandle coMove;           // steady move of MoveTowarPos

  static constexpr float kTimeWaitStart = 0.99f;  // real seconds before and after a steady move

  void Awake() override { ClaimInstan(); }

  // Pops obj: grows x and y by speedScale per frame up to scaleMax, shrinks back, ends at 1.
  void SpringyObj(SceneObject* obj, Vec3 scaleMax, float speedScale);
  // Steady move of obj_Move to posTarget's position, replacing the running steady move.
  void MoveTowarPos(SceneObject* obj_Move, SceneObject* posTarget, float speed);
  // Stops a steady move where it is; its finish callback does not run.
  void StopMoveTowarPos();
  // Eased moves: each replaces the one started through the same operation; NoStop replaces nothing.
  void MoveLerpToPos(SceneObject* obj_Move, SceneObject* posTarget, float speed);
  void MoveLerpToPosShop(SceneObject* obj_Move, SceneObject* posTarget, float speed);
  void MoveLerfToPosNoStop(SceneObject* obj_Move, SceneObject* posTarget, float speed);

  Routine StateText(Ref<SceneObject> obj, Vec3 scaleMax, float speedScale);
  Routine MoveLerpToPos1(Ref<SceneObject> tra_Move, Ref<SceneObject> posTarget, float speed);
  Routine MoveTowarPos1(Ref<SceneObject> tra_Move, Ref<SceneObject> posTarget, float speed, float timeWaitStart);
};

// One frame of the steady move: at most maxStep world units straight towards target.
Vec3 MoveTowards(Vec3 from, Vec3 target, float maxStep);
// Positions count as equal within this distance.
constexpr float kSamePosition = 0.00001f;

}  // namespace bm

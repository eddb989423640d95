// UiGame: label pops and moves, counted in frames; the steady move's pauses run on real time.
#include "battle_ui/ui_game.h"

#include "engine/presentation.h"
#include "util/time_util.h"

namespace bm {

// Returns target itself once the rest fits in one step, so the caller's distance test is sure to
// end its loop. With maxStep 4 and 10 units to go, the calls leave 6, then 2, then 0.
Vec3 MoveTowards(Vec3 from, Vec3 target, float maxStep) {
  Vec3 d = target - from;
  float len = d.Length();
  if (len <= maxStep || len == 0) return target;
  return from + d * (maxStep / len);
}

void UiGame::SpringyObj(SceneObject* obj, Vec3 scaleMax, float speedScale) {
  if (!obj) return;
  StartRoutine(StateText(obj, scaleMax, speedScale));
}

Routine UiGame::StateText(Ref<SceneObject> obj, Vec3 scaleMax, float speedScale) {
  if (!obj) co_return;
  const float z = obj->localScale().z;
  float sx = 1, sy = 1;
  // A step of zero or less would never reach the largest scale: skip straight to the base.
  if (speedScale > 0) {
    // The axis with the smaller limit ends the growth for both: scaleMax {1.5, 2} with steps of
    // 0.25 peaks at 1.5 on x and y.
    while (sx < scaleMax.x && sy < scaleMax.y) {
      sx += speedScale;
      sy += speedScale;
      obj->SetLocalScale({sx, sy, z});
      co_await WaitOneFrame{};
      // The object may be destroyed during the wait, so the reference is tested again before each
      // use.
      if (!obj) co_return;
    }
    while (sx > 1 && sy > 1) {
      sx -= speedScale;
      sy -= speedScale;
      obj->SetLocalScale({sx, sy, z});
      co_await WaitOneFrame{};
      if (!obj) co_return;
    }
  }
  // Steps that don't divide evenly can end below 1, so the base scale is set exactly.
  obj->SetLocalScale({1, 1, z});
}

void UiGame::MoveTowarPos(SceneObject* obj_Move, SceneObject* posTarget, float speed) {
  StopRoutine(coMove);
  coMove = StartRoutine(MoveTowarPos1(obj_Move, posTarget, speed, kTimeWaitStart));
}

void UiGame::StopMoveTowarPos() {
  StopRoutine(coMove);
  coMove = {};
}

void UiGame::MoveLerpToPos(SceneObject* obj_Move, SceneObject* posTarget, float speed) {
  StopRoutine(corotineMove);
  corotineMove = StartRoutine(MoveLerpToPos1(obj_Move, posTarget, speed));
}

void UiGame::MoveLerpToPosShop(SceneObject* obj_Move, SceneObject* posTarget, float speed) {
  // Kept in its own handle, so a shop move and a MoveLerpToPos move can run side by side.
  StopRoutine(corotineMoveShop);
  corotineMoveShop = StartRoutine(MoveLerpToPos1(obj_Move, posTarget, speed));
}

void UiGame::MoveLerfToPosNoStop(SceneObject* obj_Move, SceneObject* posTarget, float speed) {
  StartRoutine(MoveLerpToPos1(obj_Move, posTarget, speed));
}

Routine UiGame::MoveLerpToPos1(Ref<SceneObject> tra_Move, Ref<SceneObject> posTarget, float speed) {
  // The share of the remaining distance covered per frame: speed 20 takes 10 units to 8, then 6.4,
  // slowing towards the end.
  float s = speed / 100;
  while (tra_Move && posTarget) {
    Vec3 from = tra_Move->position(), to = posTarget->position();
    if (Vec3::Distance(from, to) <= kSamePosition) break;
    // A fraction outside (0, 1) would stall or overshoot for ever: arrive at once instead.
    tra_Move->SetPosition(s > 0 && s < 1 ? from + (to - from) * s : to);
    co_await WaitOneFrame{};
  }
}

Routine UiGame::MoveTowarPos1(Ref<SceneObject> tra_Move, Ref<SceneObject> posTarget, float speed, float timeWaitStart) {
  co_await TimeUtil::WaitForRealSeconds(timeWaitStart);
  if (!tra_Move || !posTarget) co_return;
  if (auto* anim = tra_Move->GetComponent<Animator>()) anim->SetBool("isMove", true);
  float s = speed / 100;
  while (tra_Move && posTarget) {
    // Both positions are read anew every frame, so a target that moves is followed.
    Vec3 from = tra_Move->position(), to = posTarget->position();
    if (Vec3::Distance(from, to) <= kSamePosition) break;
    tra_Move->SetPosition(s > 0 ? MoveTowards(from, to, s) : to);
    co_await WaitOneFrame{};
  }
  // The loop also ends when either object is gone; that is no arrival, so the finish callback is
  // skipped.
  if (!tra_Move || !posTarget) co_return;
  co_await TimeUtil::WaitForRealSeconds(timeWaitStart);
  if (moveFinish) {
    MoveFinishDelegate finish = moveFinish;  // the callback may start the next move
    finish();
  }
}

}  // namespace bm

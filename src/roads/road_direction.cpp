// RoadDirection: makes the arrow copies one second apart and loops each along its group's road.
#include "roads/road_direction.h"

#include <cmath>

#include "engine/engine.h"
#include "engine/math.h"
#include "engine/scene_object.h"
#include "roads/round_controller.h"
#include "roads/turn_step.h"

namespace bm {
namespace {

constexpr float kFirstWait = 0.1f;
constexpr float kRowSpacing = 1;
constexpr float kStepWait = 0.001f;
constexpr float kFacingOffset = -90;  // the arrow picture points up; the road angle is from +x

// The shorter way round, by a fraction kept within [0, 1].
float TurnToward(float from, float to, float t) { return TurnStep(from, to, std::fmin(std::fmax(t, 0.0f), 1.0f)); }

}  // namespace

void RoadDirection::Start() {
  if (!isCreatNewed) StartRoutine(CreateRows());
}

Routine RoadDirection::CreateRows() {
  co_await WaitForSeconds(kFirstWait);
  RoundController* roads = RoundController::instan;
  const int groups = roads ? static_cast<int>(roads->roadParent_Lis.size()) : 0;
  for (int i = 0; i < groups; ++i) {
    for (int j = 0; j < numberRowInOneRoad; ++j) {
      SceneObject& self = object();
      SceneObject* copy = engine().InstantiateCopy(self, self.position(), 0, self.parent());
      RoadDirection* row = copy ? copy->GetComponent<RoadDirection>() : nullptr;
      if (!row) co_return;
      if (!obj_RoadDirection.empty()) engine().Instantiate(obj_RoadDirection, copy->position(), 0, copy);
      row->isCreatNewed = true;
      row->Move(i);
      co_await WaitForSeconds(kRowSpacing);
    }
  }
}

void RoadDirection::Move(int roadIndex) {
  RoundController* roads = RoundController::instan;
  const int variants = roads ? roads->numberRoadRandom + 1 : 1;
  if (moveRoutine_) StopRoutine(moveRoutine_);
  timeStarted = engine().time.time;
  moveRoutine_ = StartRoutine(MoveByList(roadIndex * variants));
}

Routine RoadDirection::MoveByList(int road) {
  RoundController* roads = RoundController::instan;
  if (!roads) co_return;
  const auto points = roads->GetPointOnRoad(road);
  const auto angles = roads->GetRotateZ(road);
  const int n = static_cast<int>(points.size());
  // A road no longer than the turning stretch of a pass is walked once instead of looping on its first point.
  const bool loops = n > 2 * speedMove;
  SceneObject& self = object();
  SceneObject* arrow = self.GetChild(0);
  int k = 0;
  passes = 1;
  while (k < n) {
    pointIndex = k;
    self.SetPosition(points[static_cast<size_t>(k)]);
    self.SetAngle(TurnToward(self.angle(), angles[static_cast<size_t>(k)] + kFacingOffset,
                             engine().time.deltaTime * speedRotation));
    if (loops && k >= n - 2 * speedMove) {
      if (arrow) arrow->SetActive(false);
      k = 0;
      ++passes;
    } else if (k >= kArrowShowFrom && k <= kArrowShowTo && arrow) {
      arrow->SetActive(true);
    }
    co_await WaitForSeconds(kStepWait);
    k += engine().time.timeScale != 1 ? 2 * speedMove : speedMove;
  }
  if (arrow) arrow->SetActive(false);
}

}  // namespace bm

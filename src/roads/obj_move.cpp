// ObjMove: one run of a decoration along a random road, by whole points per frame or by a time per point.
#include "roads/obj_move.h"

#include <cmath>

#include "engine/engine.h"
#include "engine/math.h"
#include "engine/random.h"
#include "engine/scene_object.h"
#include "roads/round_controller.h"
#include "roads/turn_step.h"

namespace bm {
namespace {

constexpr float kLongestFirstWait = 10;
constexpr float kSecondsPerPointAtSpeedOne = 0.01f;

// The shorter way round, by a fraction kept within [0, 1].
float TurnToward(float from, float to, float t) { return TurnStep(from, to, std::fmin(std::fmax(t, 0.0f), 1.0f)); }

}  // namespace

void ObjMove::Start() { SetSpeed(speedMove); }

std::vector<int> ObjMove::RoadsOfKind(bool water) {
  std::vector<int> out;
  RoundController* registry = RoundController::instan;
  if (!registry) return out;
  // Road indices run group by group, each group's designer road first, as the registry lists them;
  // a road's kind is in its name ("RoadWater3", "RoadLand0"), which its variants share.
  int index = 0;
  for (SceneObject* group : registry->roadParent_Lis) {
    for (size_t j = 0; group && j < group->ChildCount(); ++j, ++index) {
      const bool isWater = group->GetChild(j)->name.rfind("RoadWater", 0) == 0;
      if (isWater == water && index < registry->RoadCount()) out.push_back(index);
    }
  }
  return out;
}

void ObjMove::SetSpeed(float speed) {
  if (speed >= kLowestSpeed && speed != speedOld) {
    if (moveByLis_Cor) StopRoutine(moveByLis_Cor);
    moveByLis_Cor = {};
    // A cart keeps to land roads and a boat to water: the draw is among the registry's roads of the
    // mover's kind. Decorations draw from the cosmetic stream so that they never change a battle.
    const std::vector<int> roads = RoadsOfKind(onWater);
    if (!roads.empty()) {
      moveByLis_Cor = StartRoutine(MoveByLis(roads[static_cast<size_t>(Random::CosmeticRange(0, static_cast<int>(roads.size())))], speed));
    } else {
      object().SetActive(false);  // a map without a road of its kind has nowhere to send it
    }
  } else if (speed < kLowestSpeed) {
    if (moveByLis_Cor) StopRoutine(moveByLis_Cor);
    moveByLis_Cor = {};
  }
  speedOld = speed;
}

Routine ObjMove::MoveByLis(int roadIndex, float speed) {
  road = roadIndex;
  co_await WaitForSeconds(Random::CosmeticRange(0.0f, kLongestFirstWait));
  RoundController* roads = RoundController::instan;
  const auto points = roads ? roads->GetPointOnRoad(roadIndex) : std::span<const Vec3>{};
  const auto angles = roads ? roads->GetRotateZ(roadIndex) : std::span<const float>{};
  const size_t n = points.size();
  SceneObject& self = object();
  auto place = [&](size_t k) {
    pointIndex = static_cast<int>(k);
    self.SetPosition(points[k]);
    self.SetAngle(TurnToward(self.angle(), angles[k], engine().time.deltaTime * speedRotate));
  };
  if (speed >= 1) {
    const size_t stride = static_cast<size_t>(speed);
    // A step past the road's end ends the trip; a paused frame moves nothing.
    for (size_t k = 0; k < n;) {
      if (engine().time.deltaTime > 0) {
        place(k);
        k += stride;
      }
      co_await WaitOneFrame{};
    }
  } else {
    const float wait = kSecondsPerPointAtSpeedOne / speed;
    for (size_t k = 0; k < n; ++k) {
      place(k);
      co_await WaitForSeconds(wait);
    }
  }
  self.SetActive(false);
}

}  // namespace bm

// RoundController: builds the road groups with random variants and the road list the walkers read.
#include "roads/round_controller.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "battle/game_controller.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/random.h"
#include "engine/scene_object.h"
#include "roads/draw_path.h"

namespace bm {
namespace {

constexpr int kBigMapFirst = 36;  // maps from here on use fixed variant values
constexpr int kBigMapVariants = 12;
constexpr float kBigMapEpsilon = 0.268f;

// Child indices leading from root down to target, or false when target is not root or below it.
bool IndexPath(const SceneObject& root, const SceneObject* target, std::vector<size_t>& path) {
  path.clear();
  if (!target) return false;
  for (const SceneObject* o = target; o; o = o->parent()) {
    if (o == &root) {
      std::reverse(path.begin(), path.end());
      return true;
    }
    path.push_back(o->SiblingIndex());
  }
  return false;
}

SceneObject* Follow(SceneObject* root, const std::vector<size_t>& path) {
  for (size_t i : path) {
    if (!root) return nullptr;
    root = root->GetChild(i);
  }
  return root;
}

void CopyDrawPathFields(const DrawPath& from, DrawPath& to) {
  to.smootPoitMove = from.smootPoitMove;
  to.tranPosInRoundParent = from.tranPosInRoundParent;
  to.lisPointMove = from.lisPointMove;
  to.lisPointSmoot = from.lisPointSmoot;
  to.lisAngle = from.lisAngle;
  to.alarmIndex = from.alarmIndex;
}

// Children of a hand-built object, copied below `to`: names, local transforms, active flags, roads.
void CopyChildren(Engine& engine, const SceneObject& from, SceneObject& to) {
  for (size_t i = 0; i < from.ChildCount(); ++i) {
    const SceneObject& child = *from.GetChild(i);
    SceneObject* copy = engine.CreateObject(child.name, &to);
    copy->SetLocalPosition(child.localPosition());
    copy->SetLocalAngle(child.localAngle());
    copy->SetLocalScale(child.localScale());
    if (const auto* road = child.GetComponent<DrawPath>()) CopyDrawPathFields(*road, *copy->AddComponent<DrawPath>());
    CopyChildren(engine, child, *copy);
    if (!child.activeSelf()) copy->SetActive(false);
  }
}

// Moves every child of holder by an independent (dx, dy) within [-e, e], x drawn first.
void Displace(SceneObject& holder, float e) {
  for (size_t i = 0; i < holder.ChildCount(); ++i) {
    SceneObject* p = holder.GetChild(i);
    const float dx = Random::Range(-e, e);
    const float dy = Random::Range(-e, e);
    p->SetPosition(p->position() + Vec3{dx, dy, 0});
  }
}

}  // namespace

SceneObject* RoundController::CopyRoad(const SceneObject& original, Vec3 position, float angle) {
  SceneObject* copy = nullptr;
  if (!original.templateName().empty()) {
    copy = engine().InstantiateCopy(original, position, angle);
  }
  if (!copy) {
    copy = engine().CreateObject(original.name);
    copy->SetLocalScale(original.lossyScale());
    if (const auto* road = original.GetComponent<DrawPath>()) CopyDrawPathFields(*road, *copy->AddComponent<DrawPath>());
    CopyChildren(engine(), original, *copy);
    copy->SetPosition(position);
    copy->SetAngle(angle);
  }

  // The copy keeps the original's holder of control points, re-pointed when it lies inside the original.
  const auto* road = original.GetComponent<DrawPath>();
  auto* copyRoad = copy->GetComponent<DrawPath>();
  if (road && copyRoad) {
    copyRoad->smootPoitMove = road->smootPoitMove;
    std::vector<size_t> path;
    copyRoad->tranPosInRoundParent =
        IndexPath(original, road->tranPosInRoundParent, path) ? Follow(copy, path) : road->tranPosInRoundParent;
  }
  return copy;
}

void RoundController::Awake() {
  if (!ClaimInstan()) return;
  WaveRoads::instance = this;
}

void RoundController::Start() {
  if (instan != this) return;  // a second registry is removed at the end of this frame

  if (GameController* gc = GameController::instan) {
    if (gc->mapIndex < kBigMapFirst) {
      numberRoadRandom = gc->numberRoadRandom;
      epsilon = gc->widthRoad;
    } else {
      numberRoadRandom = kBigMapVariants;
      epsilon = kBigMapEpsilon;
    }
  }
  // A negative count would make the road index ranges (V = variants + 1) empty or negative.
  if (numberRoadRandom < 0) numberRoadRandom = 0;

  CreatRandomRoads();

  drawPathScript_Lis.clear();
  roadListOwner_ = this;
  for (SceneObject* group : roadParent_Lis) {
    for (size_t j = 0; j < group->ChildCount(); ++j) {
      SceneObject* roadObject = group->GetChild(j);
      auto* road = roadObject->GetComponent<DrawPath>();
      // A designer road without its component still takes its slot, so road indices stay g x V + j.
      if (!road) road = roadObject->AddComponent<DrawPath>();
      road->DrawPathNew();
      drawPathScript_Lis.push_back(road);
    }
  }

  object().SetActive(false);
}

void RoundController::OnDestroy() {
  if (roadListOwner_ == this) {
    drawPathScript_Lis.clear();
    roadListOwner_ = nullptr;
  }
}

std::span<const Vec3> RoundController::GetPointOnRoad(int i) const {
  if (i < 0 || i >= RoadCount()) return {};
  return drawPathScript_Lis[i]->lisPointSmoot;
}

std::span<const float> RoundController::GetRotateZ(int i) const {
  if (i < 0 || i >= RoadCount()) return {};
  return drawPathScript_Lis[i]->lisAngle;
}

int RoundController::GetAlarmIndex(int i) const {
  if (i < 0 || i >= RoadCount()) return 5;
  return drawPathScript_Lis[i]->alarmIndex;
}

void RoundController::CreatRandomRoads() {
  SceneObject& self = object();
  const size_t n = self.ChildCount();
  if (n == 0) {
    Log::Write("Ban can Add Road (Co component class <DrawPath>) lam con cua doi tuong chua class RoundController");
    return;
  }

  const size_t firstGroup = roadParent_Lis.size();
  for (size_t i = 0; i < n; ++i) roadParent_Lis.push_back(engine().CreateObject("Road" + std::to_string(i)));
  // Going downward keeps the remaining child indices valid: designer road i lands in group i.
  for (size_t i = n; i-- > 0;) self.GetChild(i)->SetParent(roadParent_Lis[firstGroup + i], true);

  const float e = std::fabs(epsilon);
  const float registryAngle = self.angle();
  for (size_t g = firstGroup; g < roadParent_Lis.size(); ++g) {
    SceneObject* group = roadParent_Lis[g];
    const SceneObject& source = *group->GetChild(0);
    for (int v = 0; v < numberRoadRandom; ++v) {
      SceneObject* copy = CopyRoad(source, source.position(), registryAngle);
      auto* copyRoad = copy->GetComponent<DrawPath>();
      SceneObject* holder = copyRoad ? copyRoad->tranPosInRoundParent : nullptr;
      if (!holder || holder->ChildCount() < 2) {
        Displace(*copy, e);
      } else {
        SceneObject* holderCopy = CopyRoad(*holder, holder->position(), holder->angle());
        holderCopy->SetParent(copy, true);
        Displace(*holderCopy, e);
        copyRoad->tranPosInRoundParent = holderCopy;
      }
      copy->SetParent(group, true);
    }
  }

  for (size_t g = firstGroup; g < roadParent_Lis.size(); ++g) roadParent_Lis[g]->SetParent(&self, true);
}

}  // namespace bm

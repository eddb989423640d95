// RoundController: the road registry: random variants of every designer road, grouped, and the
// dense point lists the walkers read by road index.
#pragma once

#include <span>
#include <vector>

#include "battle/wave_ports.h"
#include "engine/math.h"
#include "engine/singleton.h"

namespace bm {

class DrawPath;

class RoundController : public Singleton<RoundController>, public WaveRoads {
 public:
  static inline std::vector<DrawPath*> drawPathScript_Lis;  // every road of the battle, by road index
  std::vector<SceneObject*> roadParent_Lis;                 // one group per designer road
  int numberRoadRandom = 0;
  float epsilon = 0;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  // The road's own lists (empty when out of range); valid for the battle.
  std::span<const Vec3> GetPointOnRoad(int i) const override;
  std::span<const float> GetRotateZ(int i) const override;
  int GetAlarmIndex(int i) const override;
  int RoadGroups() const override { return static_cast<int>(roadParent_Lis.size()); }
  int RoadVariants() const override { return numberRoadRandom; }
  void CreatRandomRoads();
  int RoadCount() const { return static_cast<int>(drawPathScript_Lis.size()); }

 private:
  static inline RoundController* roadListOwner_ = nullptr;  // the registry that filled drawPathScript_Lis

  // A copy of a road (or any object tree) at a world pose, as a root: from its template when it has one.
  SceneObject* CopyRoad(const SceneObject& original, Vec3 position, float angle);
};

}  // namespace bm

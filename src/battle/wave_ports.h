// WaveRoads and WaveWalker: the roads a wave is sent along and the enemies sent, as the wave scheduler
// sees them; the battle owns them, the road registry and the enemies implement them.
#pragma once

#include <span>

#include "engine/math.h"

namespace bm {

// The battle's road registry: designer roads in groups of drawn variants, and each road's points.
class WaveRoads {
 public:
  virtual ~WaveRoads() {
    if (instance == this) instance = nullptr;
  }
  virtual int RoadGroups() const = 0;    // one group per designer road
  virtual int RoadVariants() const = 0;  // drawn roads in a group
  virtual std::span<const Vec3> GetPointOnRoad(int i) const = 0;
  virtual std::span<const float> GetRotateZ(int i) const = 0;
  virtual int GetAlarmIndex(int i) const = 0;
  static inline WaveRoads* instance = nullptr;  // the registry of the running battle, or nullptr
};

// An enemy the scheduler sends: the road it walks, then the walk after a delay.
class WaveWalker {
 public:
  virtual ~WaveWalker() = default;
  virtual void SetRoad(std::span<const Vec3> points, std::span<const float> rotations, int alarm) = 0;
  virtual void Move(float timeDelayNewEnemy, float testDevice) = 0;
  // The map's toughness: multiplies the walker's health before it is first released.
  virtual void ScaleHealth(float factor) = 0;
};

}  // namespace bm

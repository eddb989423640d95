// DrawPath: one road: control points turned into a Catmull-Rom spline resampled into dense
// points a fixed distance apart, with a z angle per point and the alarm index.
#pragma once

#include <vector>

#include "engine/component.h"
#include "engine/math.h"

namespace bm {

class DrawPath : public Component {
 public:
  float smootPoitMove = 0.0068f;
  SceneObject* tranPosInRoundParent = nullptr;
  std::vector<Vec3> lisPointMove;
  std::vector<Vec3> lisPointSmoot;
  std::vector<float> lisAngle;
  int alarmIndex = 0;

  void DrawPathNew();
  std::vector<Vec3> PosArray();
  std::vector<Vec3> ChildsToPosArray();
  static std::vector<Vec3> PathControlPointGenerator(const std::vector<Vec3>& path);
  static Vec3 Interp(const std::vector<Vec3>& pts, float t);
  // Builds the lists from control points (used by DrawPathNew).
  void DrawPathHelper(const std::vector<Vec3>& path);
};

}  // namespace bm

// DrawPath: control points to Catmull-Rom samples, resampled into evenly spaced points with z angles.
#include "roads/draw_path.h"

#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "engine/scene_object.h"

namespace bm {
namespace {

constexpr float kSameSqr = 1e-10f;       // two points closer than this (squared) are the same point
constexpr int kSamplesPerPoint = 20;     // spline samples per control point
constexpr float kAlarmDistance = 4.68f;  // the alarm sounds this close to the road's end
constexpr float kDefaultSpacing = 0.0068f;

// atan2 in degrees, with the game's own pi.
float AngleDeg(float dy, float dx) { return std::atan2(dy, dx) * 180.0f / 3.1415927f; }

// Straight angles come out of steps that land on a sample (atan2(0, 0) = 0); they keep the previous angle.
bool IsStraightAngle(float a) { return a == 0 || a == 90 || a == -90 || a == 180 || a == 270 || a == 360; }

}  // namespace

void DrawPath::DrawPathNew() { DrawPathHelper(PosArray()); }

std::vector<Vec3> DrawPath::PosArray() {
  if (tranPosInRoundParent && tranPosInRoundParent->ChildCount() >= 2) {
    std::vector<Vec3> pts;
    pts.reserve(tranPosInRoundParent->ChildCount());
    for (size_t i = 0; i < tranPosInRoundParent->ChildCount(); ++i)
      pts.push_back(tranPosInRoundParent->GetChild(i)->position());
    return pts;
  }
  return ChildsToPosArray();
}

std::vector<Vec3> DrawPath::ChildsToPosArray() {
  SceneObject& self = object();
  if (self.ChildCount() <= 1) {
    // A road needs two control points; the missing ones sit at the world origin.
    for (const char* name : {"Point1", "Point2"}) {
      SceneObject* p = engine().CreateObject(name, &self);
      p->SetPosition(Vec3{});
    }
  }
  std::vector<Vec3> pts;
  pts.reserve(self.ChildCount());
  for (size_t i = 0; i < self.ChildCount(); ++i) pts.push_back(self.GetChild(i)->position());
  return pts;
}

std::vector<Vec3> DrawPath::PathControlPointGenerator(const std::vector<Vec3>& path) {
  const size_t m = path.size();
  std::vector<Vec3> e(m + 2);
  if (m == 0) return e;
  for (size_t i = 0; i < m; ++i) e[i + 1] = path[i];  // (std::copy here trips a false -Warray-bounds at -O2)
  if (m == 1) {  // a single point: the whole curve stays on it
    e[0] = e[2] = path[0];
    return e;
  }
  e[0] = e[1] + (e[1] - e[2]);
  e[m + 1] = e[m] + (e[m] - e[m - 1]);
  if ((e[1] - e[m]).SqrLength() < kSameSqr) {  // closed road: wrap around
    e[0] = e[m - 1];
    e[m + 1] = e[2];
  }
  return e;
}

Vec3 DrawPath::Interp(const std::vector<Vec3>& pts, float t) {
  const int s = static_cast<int>(pts.size()) - 3;
  if (s < 1) return pts.size() > 1 ? pts[1] : (pts.empty() ? Vec3{} : pts[0]);
  const float ts = t * static_cast<float>(s);
  const int k = std::clamp(static_cast<int>(std::floor(ts)), 0, s - 1);
  const float u = ts - static_cast<float>(k);
  const Vec3 a = pts[k], b = pts[k + 1], c = pts[k + 2], d = pts[k + 3];
  return ((-a + b * 3 - c * 3 + d) * (u * u * u) + (a * 2 - b * 5 + c * 4 - d) * (u * u) + (-a + c) * u + b * 2) *
         0.5f;
}

void DrawPath::DrawPathHelper(const std::vector<Vec3>& path) {
  lisPointMove.clear();
  lisPointSmoot.clear();
  lisAngle.clear();
  alarmIndex = 0;
  if (path.empty()) return;

  // Spline samples.
  const std::vector<Vec3> e = PathControlPointGenerator(path);
  const int n = static_cast<int>(path.size()) * kSamplesPerPoint;
  lisPointMove.reserve(n + 1);
  for (int i = 0; i <= n; ++i) lisPointMove.push_back(Interp(e, static_cast<float>(i) / static_cast<float>(n)));

  // A spacing that is not positive would never reach the next sample.
  const float step = smootPoitMove > 0 ? smootPoitMove : kDefaultSpacing;

  // Reserve the exact count: per sample segment, one point per whole step plus the landing point.
  size_t expected = 1;
  for (int i = 1; i <= n; ++i) {
    float len = Vec3::Distance(lisPointMove[i - 1], lisPointMove[i]);
    if (len * len >= kSameSqr) expected += static_cast<size_t>(std::ceil(len / step)) + 1;
  }
  lisPointSmoot.reserve(expected);
  lisAngle.reserve(expected);

  // Resample: walk the sample polyline in steps of `step`.
  Vec3 c = lisPointMove[0];
  lisPointSmoot.push_back(c);
  float prev = AngleDeg(lisPointMove[1].y - lisPointMove[0].y, lisPointMove[1].x - lisPointMove[0].x);
  lisAngle.push_back(prev);
  for (int i = 1; i <= n; ++i) {
    const Vec3 s = lisPointMove[i];
    while ((s - c).SqrLength() >= kSameSqr) {
      const Vec3 delta = s - c;
      const float dist = delta.Length();
      const Vec3 next = dist <= step ? s : c + delta / dist * step;
      c = next == c ? s : next;  // a step below float precision lands on the sample
      float a = AngleDeg(s.y - c.y, s.x - c.x);
      if (IsStraightAngle(a))
        a = prev;
      else
        prev = a;
      lisAngle.push_back(a);
      lisPointSmoot.push_back(c);
    }
  }

  // Alarm index: the last point at least kAlarmDistance (straight line) from the end, else 0.
  const int count = static_cast<int>(lisPointSmoot.size());
  const Vec2 end = lisPointSmoot.back().xy();
  alarmIndex = count - 2;
  while (alarmIndex >= 1 && Vec2::Distance(lisPointSmoot[alarmIndex].xy(), end) < kAlarmDistance) --alarmIndex;
  alarmIndex = std::max(alarmIndex, 0);
}

}  // namespace bm

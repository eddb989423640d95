// The always-present objects (see startup.h).
#include "scenes/startup.h"

#include "engine/engine.h"
#include "util/target_framerate.h"
#include "util/test_time_deltatime.h"

namespace bm {

// Does nothing if "TimeSetup" is found, so repeated calls add no second one; maxTime becomes 99
// for 100 calibration frames.
void BuildAlwaysPresent(Engine& engine) {
  if (engine.Find("TimeSetup")) return;
  SceneObject* o = engine.CreateObject("TimeSetup");
  engine.DontDestroyOnLoad(o);
  o->AddComponent<TargetFramerate>();
  o->AddComponent<TestTimeDeltatime>()->maxTime = kCalibrationFrames - 1;
}

}  // namespace bm

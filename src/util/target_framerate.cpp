// TargetFramerate: sets the frame pacing at start.
#include "util/target_framerate.h"

#include "engine/engine.h"

namespace bm {

void TargetFramerate::Start() {
  // Vertical sync would override the target rate on most displays.
  engine().time.vSyncCount = 0;
  engine().time.targetFrameRate = kFrameRate;
}

}  // namespace bm

// TimeDestroy: schedules the delayed hide or destruction.
#include "util/time_destroy.h"

#include "engine/engine.h"
#include "engine/scene_object.h"

namespace bm {

void TimeDestroy::Start() {
  if (stypeDes == StypeDes::SetActive) {
    Invoke(&TimeDestroy::SetOff, timeDesTroy);
  } else {
    engine().Destroy(&object(), timeDesTroy);
  }
}

void TimeDestroy::SetOff() { object().SetActive(false); }

}  // namespace bm

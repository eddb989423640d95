// Label effects of the battle screen: the springy pop of a label (drawn with the battle screen).
#pragma once

#include "engine/math.h"
#include "engine/singleton.h"

namespace bm {

class UiGame : public Singleton<UiGame> {
 public:
  void Awake() override { ClaimInstan(); }
  // A short springy scale effect on an object; the effect arrives with the battle screen.
  void SpringyObj(SceneObject* /*obj*/, Vec3 /*scaleMax*/, float /*speedScale*/) {}
};

}  // namespace bm

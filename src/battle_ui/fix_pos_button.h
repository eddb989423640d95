// FixPosButton: gathers a list of buttons under this object and brings them to the front plane.
#pragma once

#include <vector>

#include "engine/component.h"
#include "engine/scene_object.h"

namespace bm {

class FixPosButton : public Component {
 public:
  static constexpr float kDelay = 0.2f;   // game-clock seconds after start
  static constexpr float kFrontZ = -20;   // world z of the front plane

  std::vector<Ref<SceneObject>> button;

  void Start() override;
  void SetPos();
};

}  // namespace bm

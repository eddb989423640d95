// PauseBanner: says "Paused" over the map while the pause button holds the game clock.
#pragma once

#include "engine/component.h"
#include "engine/scene_object.h"

namespace bm {

class PauseBanner : public Component {
 public:
  SceneObject* banner = nullptr;  // shown exactly while the pause button owns the pause

  void Update() override;
};

}  // namespace bm

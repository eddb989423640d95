// WatchButtons: the end panels' "Replay" (the battle just recorded) and, on a loss, "Show me".
#pragma once

#include "engine/component.h"
#include "engine/scene_object.h"

namespace bm {

class WatchButtons : public Component {
 public:
  void Start() override;
  void Update() override;

 private:
  Ref<SceneObject> replay_, showMe_;
};

namespace watch_names {
inline constexpr const char* kButtonReplay = "ButtonReplay";
inline constexpr const char* kButtonShowMe = "ButtonShowMe";
}  // namespace watch_names

}  // namespace bm

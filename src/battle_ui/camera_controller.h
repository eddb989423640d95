// The battle camera on the main camera's object; panning and zooming come with the camera work.
#pragma once

#include "engine/component.h"
#include "engine/log.h"

namespace bm {

class CameraController : public Component {
 public:
  // Puts the map camera back to its full view.
  void SetDefaultCamera() { Log::Write("SetDefaultCamera"); }
};

}  // namespace bm

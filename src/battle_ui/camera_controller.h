// The battle camera on the main camera's object: starts fully zoomed out with the whole map
// width in view; panning and zooming come with the camera work.
#pragma once

#include "engine/camera.h"
#include "engine/component.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/scene_object.h"

namespace bm {

class CameraController : public Component {
 public:
  float maxZoomSize = 5.12f;  // designed for a 4:3 screen, adapted to the screen at start
  float minZoomSize = 1;
  Camera* cameraView = nullptr;

  void Start() override {
    Vec2 screen = engine().screenSize;
    if (screen.x > 0 && screen.y > 0) maxZoomSize = maxZoomSize / ((3 * screen.x) / (4 * screen.y));
    cameraView = object().GetComponent<Camera>();
    if (cameraView) cameraView->orthographicSize = maxZoomSize;
  }

  // Puts the map camera back to its full view.
  void SetDefaultCamera() {
    Log::Write("SetDefaultCamera");
    object().localPosition = {0, 0, -10};
    if (cameraView) cameraView->orthographicSize = maxZoomSize;
  }
};

}  // namespace bm

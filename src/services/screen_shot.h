// The screenshot routine shared by the battle controls and the menu's camera button: capture the
// drawn frame, flash, write "screenshot.png" in the data folder and hand it to the share sheet.
#pragma once

#include <functional>
#include <string>

#include "engine/presentation.h"
#include "engine/routine.h"
#include "engine/scene_object.h"

namespace bm {

struct ScreenShotShare {
  static inline const std::string body = "Share Screenshot";
  static inline const std::string subject = "Share your screenshot";
  static inline const std::string mime = "image/png";
  static inline const std::string chooserTitle = "Select sharing app";
  static inline const std::string fileName = "screenshot.png";
};

class ScreenShot {
 public:
  static constexpr float speedAStart = 0.2f;  // the flash's rise per frame
  static constexpr float speedADownStart = -0.2f;

  // A screenshot is under way (a second press meanwhile is ignored, so one file is written).
  static bool Busy();
  // The file a screenshot is written to: the data folder + "/screenshot.png"; "" without a folder.
  static std::string FilePath();

  // The routine: `flash` is the white sprite over the screen, `playShutter` plays the shutter sound.
  // Waits for frames, not game time, so it works while the game is paused.
  static Routine UploadPNG(Ref<SceneObject> flash, std::function<void()> playShutter);
};

}  // namespace bm

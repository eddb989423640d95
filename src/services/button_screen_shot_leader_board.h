// ButtonScreenShotLeaderBoard: the menu's camera button or its leaderboard button.
#pragma once

#include "engine/presentation.h"
#include "engine/scene_object.h"

namespace bm {

enum class typeB { screenShot = 0, leaderBoard = 1 };

class ButtonScreenShotLeaderBoard : public Component {
 public:
  typeB type = typeB::screenShot;
  AudioClip clipTakeScreenShot{"screenshot"};
  SceneObject* obj_WhenClickScreenShot = nullptr;  // the flash; the service overlay's when not set

  void OnTap() override;
  void StartScreenShot();
  // Plays through the menu's sound player, which obeys the effects switch as it was at menu start.
  void CallSoundPlaySingle(const AudioClip& c);
};

}  // namespace bm

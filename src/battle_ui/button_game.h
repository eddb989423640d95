// Battle controls: the pause with an owner, the wave button's state and its press flag.
// The buttons themselves arrive with the battle screen; the pause rule is needed by the battle now.
#pragma once

#include <string>

#include "engine/singleton.h"

namespace bm {

// The owners of a pause of the game clock.
struct PauseType {
  static inline const std::string buttonPause = "buttonPause";
  static inline const std::string buttonSetting = "buttonSetting";
  static inline const std::string endGame = "endGame";
};

class ButtonGame : public Singleton<ButtonGame> {
 public:
  static inline bool isClickWave = false;  // set by every press of the wave button

  float timeOld = 1;          // time scale in force before the pause
  std::string typePauseOld;   // the owner of the current pause, empty when none
  bool isWaveButtonOn = true;
  int ClickWaveCount = 0;

  void Awake() override;
  void OnDestroy() override;

  // Pauses or resumes the game clock; only the owner that paused can resume.
  void PauseGame(const std::string& pauseType);
  // "On" enables the wave button; anything else disables it.
  void TextureButtonWaveOnOff(const std::string& type);
  // Starts the item charges (comes with the buy bar).
  void CallFly() {}
};

}  // namespace bm

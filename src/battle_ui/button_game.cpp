// Battle controls: pause ownership and the wave button state.
#include "battle_ui/button_game.h"

namespace bm {

void ButtonGame::Awake() {
  if (!ClaimInstan()) return;
  isClickWave = false;
}

void ButtonGame::OnDestroy() { isClickWave = false; }

void ButtonGame::PauseGame(const std::string& pauseType) {
  if (!typePauseOld.empty()) {
    if (pauseType != typePauseOld) return;  // another owner holds the pause
    typePauseOld.clear();
  } else {
    typePauseOld = pauseType;
  }
  Clocks& t = engine().time;
  if (t.timeScale >= 0.1f) {
    timeOld = t.timeScale;
    t.timeScale = 0;
  } else {
    t.timeScale = timeOld;
  }
}

void ButtonGame::TextureButtonWaveOnOff(const std::string& type) { isWaveButtonOn = type == "On"; }

}  // namespace bm

// PauseBanner: follows the pause owner each frame (the frame steps run while the clock is stopped).
#include "battle_ui/pause_banner.h"

#include "battle_ui/button_game.h"

namespace bm {

void PauseBanner::Update() {
  if (!banner) return;
  const ButtonGame* controls = ButtonGame::instan;
  const bool paused = controls && controls->typePauseOld == PauseType::buttonPause;
  if (banner->activeSelf() != paused) banner->SetActive(paused);
}

}  // namespace bm

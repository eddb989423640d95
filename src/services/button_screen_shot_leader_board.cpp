// The menu's camera and leaderboard buttons.
#include "services/button_screen_shot_leader_board.h"

#include "engine/log.h"
#include "services/online_manager.h"
#include "services/screen_shot.h"
#include "services/service_manager.h"
#include "services/service_overlay.h"
#include "sound/sound_scene_begin.h"

namespace bm {

// Opens the leaderboard or starts a screenshot, depending on type. The screenshot runs as a
// routine started on this component, with a flash object and a shutter callback that plays through
// SoundSceneBegin when one exists.
void ButtonScreenShotLeaderBoard::OnTap() {
  if (type == typeB::leaderBoard) {
    Log::Write("LeaderBoard");
    OnlineManager::RankShow(AdMobLeaderBoard::LEADERBOARD_ID());
    return;
  }
  StartScreenShot();
}

void ButtonScreenShotLeaderBoard::StartScreenShot() {
  if (ScreenShot::Busy()) return;
  SceneObject* flash = obj_WhenClickScreenShot;
  if (!flash && ServiceOverlay::instan) flash = ServiceOverlay::instan->flash;
  // The shutter runs later, inside the routine, so it checks that the button still exists.
  Ref<ButtonScreenShotLeaderBoard> self(this);
  std::function<void()> shutter = [self] {
    if (self) self->CallSoundPlaySingle(self->clipTakeScreenShot);
  };
  StartRoutine(ScreenShot::UploadPNG(flash, shutter));
}

void ButtonScreenShotLeaderBoard::CallSoundPlaySingle(const AudioClip& c) {
  if (SoundSceneBegin::instan) SoundSceneBegin::instan->PlaySingle(c);
}

}  // namespace bm

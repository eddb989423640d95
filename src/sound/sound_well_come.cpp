// Sound triggers of the scene-change cover: forward each clip to the scene's sound player.
#include "sound/sound_well_come.h"

#include "sound/sound_manager.h"
#include "sound/sound_scene_begin.h"

namespace bm {

void SoundWellComeScenePlay::CallSound(const AudioClip& clip) {
  if (SoundManager::instan) SoundManager::instan->PlaySingle(clip);
}

void SoundWellCome::CallSound(const AudioClip& clip) {
  if (SoundSceneBegin::instan) SoundSceneBegin::instan->PlaySingle(clip);
}

}  // namespace bm

// The battle's sound manager: one-shot effects (played by the audio backend once it exists).
#pragma once

#include <vector>

#include "engine/presentation.h"
#include "engine/singleton.h"

namespace bm {

class SoundManager : public Singleton<SoundManager> {
 public:
  std::vector<AudioClip> played;  // every one-shot asked for, newest last (kept short)
  AudioClip clipUpLevel{"up_level"}, clipUpComplete{"up_complete"}, clipHellFire{"hell_fire"};
  AudioClip clipButtonTargetNearest{"target_nearest"}, clipButtonTargetStrongest{"target_strongest"},
      clipButtonTargetWeakest{"target_weakest"}, clipButtonSell{"sell"};

  void Awake() override { ClaimInstan(true); }
  void PlaySingle(const AudioClip& clip) {
    if (clip.empty()) return;
    if (played.size() >= 64) played.erase(played.begin());
    played.push_back(clip);
  }
  // The switches of the battle screen: toggle and answer whether the sound is now on.
  bool ControlSoundNormal() { return soundNormalOn = !soundNormalOn; }
  bool ControlSoundTrack() { return soundTrackOn = !soundTrackOn; }
  void StopAllSoundLoop() {}
  bool soundNormalOn = true, soundTrackOn = true;
};

}  // namespace bm

// The battle's sound manager: one-shot effects (played by the audio backend once it exists).
#pragma once

#include <string>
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
  void StopAllSoundLoop() { playingLaze = playingSlow = playingBurnFire = playingLight = false; }
  bool soundNormalOn = true, soundTrackOn = true;

  // The four weapon loops: one per kind, owned by the id of the tower that started it last;
  // a stop from a tower that no longer owns the loop is ignored. Every call is recorded (kept short).
  struct LoopCall {
    std::string op;
    AudioClip clip;
    int id = 0;
  };
  std::vector<LoopCall> loopCalls;
  int lazeOldIndex = 0, slowOldIndex = 0, burnFireOldIndex = 0, lightOldIndex = 0;
  bool playingLaze = false, playingSlow = false, playingBurnFire = false, playingLight = false;
  void PlayLazeLoop(const AudioClip& clip, int id) { PlayLoop("PlayLazeLoop", clip, id, lazeOldIndex, playingLaze); }
  void StopLazeLoop(const AudioClip& clip, int id) { StopLoop("StopLazeLoop", clip, id, lazeOldIndex, playingLaze); }
  void PlaySlowLoop(const AudioClip& clip, int id) { PlayLoop("PlaySlowLoop", clip, id, slowOldIndex, playingSlow); }
  void StopSlowLoop(const AudioClip& clip, int id) { StopLoop("StopSlowLoop", clip, id, slowOldIndex, playingSlow); }
  void PlayBurnFireLoop(const AudioClip& clip, int id) {
    PlayLoop("PlayBurnFireLoop", clip, id, burnFireOldIndex, playingBurnFire);
  }
  void StopBurnFireLoop(const AudioClip& clip, int id) {
    StopLoop("StopBurnFireLoop", clip, id, burnFireOldIndex, playingBurnFire);
  }
  void PlayLightLoop(const AudioClip& clip, int id) { PlayLoop("PlayLightLoop", clip, id, lightOldIndex, playingLight); }
  void StopLightLoop(const AudioClip& clip, int id) { StopLoop("StopLightLoop", clip, id, lightOldIndex, playingLight); }

 private:
  void Record(const char* op, const AudioClip& clip, int id) {
    if (loopCalls.size() >= 64) loopCalls.erase(loopCalls.begin());
    loopCalls.push_back({op, clip, id});
  }
  void PlayLoop(const char* op, const AudioClip& clip, int id, int& owner, bool& playing) {
    Record(op, clip, id);
    if (!soundNormalOn) return;
    owner = id;
    playing = true;
  }
  void StopLoop(const char* op, const AudioClip& clip, int id, int& owner, bool& playing) {
    Record(op, clip, id);
    if (!soundNormalOn || id != owner) return;
    playing = false;
  }
};

}  // namespace bm

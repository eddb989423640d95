// The battle's sound manager: one-shot effects on a pool of sources, the four weapon loops with their
// owning towers, random background music, and the effects and music switches kept in the preferences.
#pragma once

#include <vector>

#include "engine/audio.h"
#include "engine/presentation.h"
#include "engine/scene_object.h"
#include "engine/singleton.h"

namespace bm {

class SoundManager : public Singleton<SoundManager> {
 public:
  // Set by the scene: the loop sources loop, the music source does not.
  Ref<AudioSource> sourceLoopLaze, sourceLoopSlow, sourceLoopBurnFire, sourceLoopLight;
  Ref<AudioSource> musicSource;
  std::vector<Ref<AudioSource>> arrSourceSinger;  // the one-shot pool, used in rotation
  std::vector<AudioClip> clipMusic;
  // Every tower copies these when it starts.
  AudioClip clipUpLevel{"up_level"}, clipUpComplete{"up_complete"}, clipHellFire{"hell_fire"};
  AudioClip clipButtonTargetNearest{"target_nearest"}, clipButtonTargetStrongest{"target_strongest"},
      clipButtonTargetWeakest{"target_weakest"}, clipButtonSell{"sell"};
  Ref<TextLabel> textButtonSoundNormal, textButtonSoundTrack;

  float rd = 23;  // game-clock seconds between music checks
  // Id (fireCrackerIndex) of the tower that last started each loop; -10 is no tower.
  int lazeOldIndex = -10, slowOldIndex = -10, burnFireOldIndex = -10, lightOldIndex = -10;
  int countSound = 0;  // the pool source the next effect uses

  void Start() override;

  void PlaySingle(const AudioClip& clip);

  void PlayLazeLoop(const AudioClip& clip, int id) { PlayLoop(sourceLoopLaze, lazeOldIndex, clip, id); }
  void StopLazeLoop(const AudioClip& /*clip*/, int id) { StopLoop(sourceLoopLaze, lazeOldIndex, id); }
  void PlaySlowLoop(const AudioClip& clip, int id) { PlayLoop(sourceLoopSlow, slowOldIndex, clip, id); }
  void StopSlowLoop(const AudioClip& /*clip*/, int id) { StopLoop(sourceLoopSlow, slowOldIndex, id); }
  void PlayBurnFireLoop(const AudioClip& clip, int id) { PlayLoop(sourceLoopBurnFire, burnFireOldIndex, clip, id); }
  void StopBurnFireLoop(const AudioClip& /*clip*/, int id) { StopLoop(sourceLoopBurnFire, burnFireOldIndex, id); }
  void PlayLightLoop(const AudioClip& clip, int id) { PlayLoop(sourceLoopLight, lightOldIndex, clip, id); }
  void StopLightLoop(const AudioClip& /*clip*/, int id) { StopLoop(sourceLoopLight, lightOldIndex, id); }

  // Stops the four loops, keeping clips and owners; nothing restarts them but their towers.
  void StopAllSoundLoop();
  // Plays the four loop sources at full volume.
  void PlayAllSoundLoop();

  // The switches: flip the stored state and answer the new one (1 on, 0 off).
  int ControlSoundNormal();
  int ControlSoundTrack();
  void OnAllSoundNormal();
  void OffAllSoundNormal();
  void OnSoundTrack();
  void OffSoundTrack();
  bool StartScenePlaySoundNormal();
  bool StartScenePlaySoundTrack();
  // True when effects are switched off ("SoundNormal" is 0).
  bool CheckOffSoundNormal() const;

  // The repeating music check: a new random track whenever the music source has gone quiet.
  void RandomSoundTrack();
  void RandomizeMusic(const std::vector<AudioClip>& clips);
  // Stops the battle track (the menu does, since this manager survives the way back to it).
  void StopMusic();

 private:
  void PlayLoop(Ref<AudioSource>& source, int& owner, const AudioClip& clip, int id);
  void StopLoop(Ref<AudioSource>& source, const int& owner, int id);
  template <class F>
  void ForEachLoop(F f) {
    for (Ref<AudioSource>* s : {&sourceLoopLaze, &sourceLoopSlow, &sourceLoopBurnFire, &sourceLoopLight})
      if (AudioSource* a = s->get()) f(*a);
  }
};

}  // namespace bm

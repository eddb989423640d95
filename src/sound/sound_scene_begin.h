// The menu's sound player: one effect source and one music track, both obeying the stored switches.
#pragma once

#include <vector>

#include "engine/audio.h"
#include "engine/presentation.h"
#include "engine/scene_object.h"

namespace bm {

class SoundSceneBegin : public Component {
 public:
  static inline SoundSceneBegin* instan = nullptr;

  std::vector<AudioClip> clipMusic;  // the menu tracks; one is picked at start and played once
  Ref<AudioSource> sourceSingle, sourceMusic;

  ~SoundSceneBegin() override;
  void Start() override;

  // Plays on the effect source without reading the switch: a disabled source stays silent.
  void PlaySingle(const AudioClip& clip);
  void SoundTrack(const std::vector<AudioClip>& clips);
  // Each source is enabled exactly when its switch is on; the menu only reads the switches.
  void ControlSoundNormal();
  void ControlSoundTrack();
};

}  // namespace bm

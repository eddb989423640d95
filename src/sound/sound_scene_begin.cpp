// The menu's sound player: claims the instance, plays one random menu track and applies the switches.
#include "sound/sound_scene_begin.h"

#include "engine/engine.h"
#include "sound/sound_manager.h"
#include "engine/prefs.h"
#include "engine/random.h"
#include "util/stored_values.h"

namespace bm {

SoundSceneBegin::~SoundSceneBegin() {
  if (instan == this) instan = nullptr;  // the menu player goes with its scene
}

void SoundSceneBegin::Start() {
  if (!instan) instan = this;
  if (SoundManager::instan) SoundManager::instan->StopMusic();  // the battle's track ends with the battle
  SoundTrack(clipMusic);
  ControlSoundNormal();
  ControlSoundTrack();
}

void SoundSceneBegin::PlaySingle(const AudioClip& clip) {
  if (AudioSource* s = sourceSingle.get()) {
    s->clip = clip;
    s->Play();
  }
}

void SoundSceneBegin::SoundTrack(const std::vector<AudioClip>& clips) {
  AudioSource* m = sourceMusic.get();
  if (!m || clips.empty()) return;
  m->clip = clips[static_cast<size_t>(Random::CosmeticRange(0, static_cast<int>(clips.size())))];
  m->Play();
}

void SoundSceneBegin::ControlSoundNormal() {
  if (AudioSource* s = sourceSingle.get()) s->SetEnabled(StoredSwitchOn(engine().prefs(), "SoundNormal"));
}

void SoundSceneBegin::ControlSoundTrack() {
  if (AudioSource* m = sourceMusic.get()) m->SetEnabled(StoredSwitchOn(engine().prefs(), "SoundTrack"));
}

}  // namespace bm

// The battle's sound manager: start order, the effect pool, loop ownership, the switches and the music check.
#include "sound/sound_manager.h"
#include "sound/sound_scene_begin.h"

#include "engine/engine.h"
#include "engine/prefs.h"
#include "engine/random.h"
#include "util/stored_values.h"

namespace bm {

namespace {
// Plays short effects through a rotating pool of sources, loops through sources paired with the id
// that last started them, and music through one source that a repeating check refills. The two
// switches are stored in the preferences under these keys and read back from there. Start applies
// both to the sources before it begins the music check.
constexpr const char* kSoundNormal = "SoundNormal";
constexpr const char* kSoundTrack = "SoundTrack";
}  // namespace

void SoundManager::Start() {
  // A later copy (a reloaded battle) removes itself at the end of the frame but still shows the
  // stored switch states on its own labels. The surviving manager checks its music again at once:
  // a battle entered from the menu (which stopped the battle's track) starts with music.
  if (!ClaimInstan(true) && instan && instan != this) {
    instan->CancelInvoke(&SoundManager::RandomSoundTrack);
    instan->InvokeRepeating(&SoundManager::RandomSoundTrack, 0, instan->rd);
  }
  if (StartScenePlaySoundNormal()) {
    if (TextLabel* t = textButtonSoundNormal.get()) t->text = "Sound On";
  } else if (TextLabel* t = textButtonSoundNormal.get()) {
    t->text = "Sound Off";
  }
  if (StartScenePlaySoundTrack()) {
    if (TextLabel* t = textButtonSoundTrack.get()) t->text = "Music On";
  } else if (TextLabel* t = textButtonSoundTrack.get()) {
    t->text = "Music Off";
  }
  InvokeRepeating(&SoundManager::RandomSoundTrack, 0, rd);
}

// ---------------------------------------------------------------- effects and loops

void SoundManager::PlaySingle(const AudioClip& clip) {
  if (CheckOffSoundNormal() || arrSourceSinger.empty()) return;
  // Wraps before use: with 3 sources the calls take 0, 1 and 2, then 3 >= 3 goes back to 0 and
  // replaces the oldest effect, even if it still sounds.
  if (countSound >= static_cast<int>(arrSourceSinger.size()) || countSound < 0) countSound = 0;
  if (AudioSource* s = arrSourceSinger[static_cast<size_t>(countSound)].get()) {
    s->clip = clip;
    s->Play();
  }
  ++countSound;
}

void SoundManager::PlayLoop(Ref<AudioSource>& source, int& owner, const AudioClip& clip, int id) {
  if (CheckOffSoundNormal()) return;
  // The last caller owns the loop. If id 7 starts it and id 9 takes it over, StopLoop from 7 does
  // nothing and 9 can still stop it.
  owner = id;
  if (AudioSource* s = source.get()) {
    s->clip = clip;
    s->Play();
  }
}

void SoundManager::StopLoop(Ref<AudioSource>& source, const int& owner, int id) {
  if (CheckOffSoundNormal() || id != owner) return;
  if (AudioSource* s = source.get()) {
    s->Stop();
    s->clip = {};
  }
}

void SoundManager::StopAllSoundLoop() {
  ForEachLoop([](AudioSource& s) { s.Stop(); });
}

void SoundManager::PlayAllSoundLoop() {
  ForEachLoop([](AudioSource& s) {
    s.Play();
    s.volume = 1;
  });
}

// ---------------------------------------------------------------- switches

bool SoundManager::CheckOffSoundNormal() const { return !StoredSwitchOn(engine().prefs(), kSoundNormal); }

void SoundManager::OnAllSoundNormal() {
  engine().prefs().SetInt(kSoundNormal, 1);
  // Enabling does not restart anything: OffAllSoundNormal cleared the loops' clips, so a loop
  // needs a new PlayLoop.
  ForEachLoop([](AudioSource& s) { s.SetEnabled(true); });
  for (auto& r : arrSourceSinger)
    if (AudioSource* s = r.get()) s->SetEnabled(true);
}

void SoundManager::OffAllSoundNormal() {
  engine().prefs().SetInt(kSoundNormal, 0);
  ForEachLoop([](AudioSource& s) {
    s.SetEnabled(false);
    s.Stop();
    s.clip = {};
  });
  // The pool keeps its clips, since PlaySingle sets a new one before each play.
  for (auto& r : arrSourceSinger)
    if (AudioSource* s = r.get()) s->SetEnabled(false);
}

void SoundManager::OnSoundTrack() {
  engine().prefs().SetInt(kSoundTrack, 1);
  if (AudioSource* m = musicSource.get()) m->volume = 1;
}

void SoundManager::OffSoundTrack() {
  engine().prefs().SetInt(kSoundTrack, 0);
  // Muted, not stopped: the track runs on and the music check still picks the next one, so
  // switching back on only restores the volume.
  if (AudioSource* m = musicSource.get()) m->volume = 0;
}

// Flips the stored switch and returns its new state, 1 for on and 0 for off.
int SoundManager::ControlSoundNormal() {
  if (StoredSwitchOn(engine().prefs(), kSoundNormal)) {
    OffAllSoundNormal();
    return 0;
  }
  OnAllSoundNormal();
  return 1;
}

int SoundManager::ControlSoundTrack() {
  if (StoredSwitchOn(engine().prefs(), kSoundTrack)) {
    OffSoundTrack();
    return 0;
  }
  OnSoundTrack();
  return 1;
}

bool SoundManager::StartScenePlaySoundNormal() {
  if (StoredSwitchOn(engine().prefs(), kSoundNormal)) {
    // The sources are enabled before PlayAllSoundLoop starts them.
    OnAllSoundNormal();
    PlayAllSoundLoop();
    return true;
  }
  OffAllSoundNormal();
  return false;
}

bool SoundManager::StartScenePlaySoundTrack() {
  if (StoredSwitchOn(engine().prefs(), kSoundTrack)) {
    OnSoundTrack();
    return true;
  }
  OffSoundTrack();
  return false;
}

// ---------------------------------------------------------------- music

void SoundManager::RandomSoundTrack() { RandomizeMusic(clipMusic); }

void SoundManager::RandomizeMusic(const std::vector<AudioClip>& clips) {
  const int index = Random::CosmeticRange(0, static_cast<int>(clips.size()));  // drawn on every check
  AudioSource* m = musicSource.get();
  // The manager outlives the battle; while the menu's own player is there the menu plays its music.
  if (!m || m->isPlaying() || clips.empty() || SoundSceneBegin::instan) return;
  // The guard above has ruled out an empty list, for which no index would be valid.
  m->clip = clips[static_cast<size_t>(index)];
  m->Play();
}

void SoundManager::StopMusic() {
  // The source then no longer counts as playing, so the next music check may start a new track.
  if (AudioSource* m = musicSource.get()) m->Stop();
}

}  // namespace bm

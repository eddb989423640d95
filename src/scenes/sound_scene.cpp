// Assembly of the sound players: each source sits on its own child object of the player's root.
#include "scenes/sound_scene.h"

#include <string>

#include "engine/audio.h"
#include "sound/sound_manager.h"
#include "sound/sound_scene_begin.h"

namespace bm {

namespace {
// Both builders follow one pattern: create a root, add the player component to it, then store in
// that component's fields the sources that Source makes on child objects. The root comes back to
// the caller, who can finish the setup on its component.
constexpr int kPoolSize = 6;

// Sets nothing but loop, so other settings keep the AudioSource defaults.
AudioSource* Source(Engine& e, SceneObject* root, const std::string& name, bool loop) {
  auto* s = e.CreateObject(name, root)->AddComponent<AudioSource>();
  s->loop = loop;
  return s;
}
}  // namespace

SceneObject* BuildSoundManager(Engine& e) {
  SceneObject* root = e.CreateObject("SoundManager");
  auto* m = root->AddComponent<SoundManager>();
  m->sourceLoopLaze = Source(e, root, "SourceLoopLaze", true);
  m->sourceLoopSlow = Source(e, root, "SourceLoopSlow", true);
  m->sourceLoopBurnFire = Source(e, root, "SourceLoopBurnFire", true);
  m->sourceLoopLight = Source(e, root, "SourceLoopLight", true);
  m->musicSource = Source(e, root, "MusicSource", false);
  // Appended in order: entry i is the source on "SourceSinger" plus i, from 0 to 5.
  for (int i = 0; i < kPoolSize; ++i) m->arrSourceSinger.push_back(Source(e, root, "SourceSinger" + std::to_string(i), false));
  m->clipMusic = {AudioClip{"music_battle_1"}, AudioClip{"music_battle_2"}, AudioClip{"music_battle_3"}};
  return root;
}

SceneObject* BuildSoundSceneBegin(Engine& e) {
  SceneObject* root = e.CreateObject("SoundSceneBegin");
  auto* p = root->AddComponent<SoundSceneBegin>();
  p->sourceSingle = Source(e, root, "SourceSingle", false);
  p->sourceMusic = Source(e, root, "SourceMusic", false);
  p->clipMusic = {AudioClip{"music_menu_1"}};
  return root;
}

}  // namespace bm

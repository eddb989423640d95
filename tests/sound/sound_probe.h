// Test helper: the battle's sound manager as the scene builds it, and what its effect pool holds.
#pragma once

#include <vector>

#include "engine/audio.h"
#include "scenes/sound_scene.h"
#include "sound/sound_manager.h"

namespace bm::test {

inline SoundManager* MakeSoundManager(Engine& engine) {
  return BuildSoundManager(engine)->GetComponent<SoundManager>();
}

// The clips the effect pool holds, oldest first; sources without a clip are left out.
inline std::vector<AudioClip> PoolClips(const SoundManager& s) {
  std::vector<AudioClip> out;
  const size_t n = s.arrSourceSinger.size();
  for (size_t i = 0; i < n; ++i) {
    const AudioSource* a = s.arrSourceSinger[(static_cast<size_t>(s.countSound) + i) % n].get();
    if (a && !a->clip.empty()) out.push_back(a->clip);
  }
  return out;
}

// The clip of the latest effect (empty before the first).
inline AudioClip LastSingle(const SoundManager& s) {
  if (s.countSound <= 0 || s.arrSourceSinger.empty()) return {};
  const AudioSource* a = s.arrSourceSinger[static_cast<size_t>(s.countSound - 1) % s.arrSourceSinger.size()].get();
  return a ? a->clip : AudioClip{};
}

inline bool PoolHolds(const SoundManager& s, const AudioClip& clip) {
  for (const AudioClip& c : PoolClips(s))
    if (c == clip) return true;
  return false;
}

// Empties the pool, so that PoolClips lists only what plays from now on.
inline void ClearPool(SoundManager& s) {
  for (auto& r : s.arrSourceSinger)
    if (AudioSource* a = r.get()) {
      a->Stop();
      a->clip = {};
    }
}

}  // namespace bm::test

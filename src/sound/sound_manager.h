// The battle's sound manager: one-shot effects (played by the audio backend once it exists).
#pragma once

#include <vector>

#include "engine/presentation.h"
#include "engine/singleton.h"

namespace bm {

class SoundManager : public Singleton<SoundManager> {
 public:
  std::vector<AudioClip> played;  // every one-shot asked for, newest last (kept short)

  void Awake() override { ClaimInstan(true); }
  void PlaySingle(const AudioClip& clip) {
    if (clip.empty()) return;
    if (played.size() >= 64) played.erase(played.begin());
    played.push_back(clip);
  }
};

}  // namespace bm

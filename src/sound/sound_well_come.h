// Sound triggers of the scene-change cover: the opening and closing swooshes, in the battle and in the menu.
#pragma once

#include "engine/component.h"
#include "engine/presentation.h"

namespace bm {

// Battle scene: plays through the battle's sound manager.
class SoundWellComeScenePlay : public Component {
 public:
  AudioClip clipOpenWellCome{"wellcome_open"}, clipCloseWellCome{"wellcome_close"};

  // Called by the cover panel's animations at the moments they mark.
  void SoundOpenWellCome() { CallSound(clipOpenWellCome); }
  void SoundCloseWellCome() { CallSound(clipCloseWellCome); }
  void CallSound(const AudioClip& clip);
};

// Menu scene: plays through the menu's sound player.
class SoundWellCome : public Component {
 public:
  AudioClip clipOpenWellCome{"wellcome_open"}, clipCloseWellCome{"wellcome_close"};

  void SoundOpenWellCome() { CallSound(clipOpenWellCome); }
  void SoundCloseWellCome() { CallSound(clipCloseWellCome); }
  void CallSound(const AudioClip& clip);
};

}  // namespace bm

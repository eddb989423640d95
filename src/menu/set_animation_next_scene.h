// SetAnimationNextScene: the map list's animation events: the list has opened, the list has closed.
#pragma once

#include "engine/scene_object.h"
#include "engine/singleton.h"

namespace bm {

class SetAnimationNextScene : public Singleton<SetAnimationNextScene> {
 public:
  bool isSelectMap = false;                // the list has finished opening; map taps count from then on
  SceneObject* posGooglePlus = nullptr;   // a marker of the scene, unused by the code

  void Awake() override { ClaimInstan(); }
  // The opening animation's end.
  void FinishAnimationSelectMap() { isSelectMap = true; }
  // The closing animation's end (or the menu's fallback when it never comes): loads "SceneLoading" once.
  void WhenCloseLoadScenePlay();
  bool loadRequested() const { return loadRequested_; }

 private:
  bool loadRequested_ = false;
};

}  // namespace bm

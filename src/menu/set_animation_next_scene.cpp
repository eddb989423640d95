// SetAnimationNextScene: the end of the list's closing animation loads the loading scene.
#include "menu/set_animation_next_scene.h"

#include "engine/engine.h"

namespace bm {

void SetAnimationNextScene::WhenCloseLoadScenePlay() {
  if (loadRequested_) return;  // the animation's event and the fallback may both come
  loadRequested_ = true;
  engine().LoadScene("SceneLoading");
}

}  // namespace bm

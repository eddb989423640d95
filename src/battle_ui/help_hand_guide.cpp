// HelpHandGuide: the help hand's drag from the minigun card to the suggested spot, on real time.
#include "battle_ui/help_hand_guide.h"

#include <cmath>

#include "battle/game_controller.h"
#include "engine/animator.h"
#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/scene_object.h"

namespace bm {

void HelpHandGuide::Update() {
  GameController* gc = GameController::instan;
  SceneObject* card = engine().Find("Button_BuyFireCreacker1");
  if (!gc || !card) return;
  const Animator* anim = object().GetChild(0) ? object().GetChild(0)->GetComponent<Animator>() : nullptr;
  const int a = anim ? anim->GetInteger("TypeHand") : 0;
  const double now = engine().time.realtimeSinceStartup;
  if (a != typeHand_) {
    typeHand_ = a;
    startedAt_ = now;
  }
  const Vec3 from = card->position();
  Camera* map = engine().mainCamera();
  SceneObject* uiObject = engine().Find("CameraButton");
  Camera* ui = uiObject ? uiObject->GetComponent<Camera>() : nullptr;
  if (a < 1 || static_cast<size_t>(a) > gc->lis_PosTutorialPut.size() || !map || !ui) {
    object().SetPosition(from);
    return;
  }
  // The spot as the screen shows it now, read back on the screen layer.
  const Vec3 pixel = map->WorldToScreenPoint(gc->lis_PosTutorialPut[static_cast<size_t>(a - 1)]);
  Vec3 to = ui->ScreenToWorldPoint({pixel.x, pixel.y, 0});
  to.z = from.z;
  const double cycle = kRestAtCard + kDrag + kRestAtSpot;
  const float t = static_cast<float>(std::fmod(now - startedAt_, cycle));
  const float k = t < kRestAtCard ? 0 : t < kRestAtCard + kDrag ? (t - kRestAtCard) / kDrag : 1;
  const float eased = k * k * (3 - 2 * k);
  object().SetPosition(from + (to - from) * eased);
}

}  // namespace bm

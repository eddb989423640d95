// FlyCallFirst, Fly, CartrigdeFly and the shadow followers: dropping the air strike, the plane's pass and its shells.
#include "towers/air_strike.h"

#include <algorithm>
#include <cmath>

#include "battle/game_controller.h"
#include "battle_ui/camera_controller.h"
#include "battle_ui/tutorial.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/random.h"
#include "sound/sound_manager.h"
#include "towers/bomb.h"
#include "towers/parent_fire_creacker.h"
#include "util/stored_values.h"

namespace bm {
namespace {

// Carries an air strike from the drag to the blasts. The inherited Update moves the placement
// object with the pointer and calls CallFireCreack, which on a real drop puts the plane on a map
// edge, turns it to the drop point and switches it on. The plane then flies straight ahead and,
// near that point, lets its shells go one at a time, handing over speed, aim and damage before
// each wakes. A shell steers to its own scattered aim point, hurts enemies there and lends its
// explosion effect to the scene until a delayed call takes it back.
void PlaySingle(const AudioClip& clip) {
  if (SoundManager::instan) SoundManager::instan->PlaySingle(clip);
}

// The z angle that turns an object's up direction from `from` towards `to`.
float FacingAngle(Vec3 from, Vec3 to) {
  // atan2 measures from the x axis while MoveUp travels along the object's up direction, so the
  // offset bridges the two.
  return std::atan2(to.y - from.y, to.x - from.x) * kRad2Deg + ParentFireCreacker::kFacingOffset;
}

void MoveUp(SceneObject& o, float distance) {
  const Vec2 up = Rotate({0, 1}, o.angle());
  o.SetPosition(o.position() + Vec3(up * distance));
}

}  // namespace

// ---------------------------------------------------------------- FlyCallFirst

void FlyCallFirst::Start() {
  // Replaces whatever the field held before, so a different height has to be set after Start.
  mapBackgroundHeigh = kMapBackgroundHeigh;
  camera = FindMapCamera();  // no land overlay, no tutorial hand
}

void FlyCallFirst::CallFireCreack(Vec3 posMouse) {
  if (!engine().input.PointerUp()) return;
  const float moved = Vec2::Distance(posAppear.xy(), object().position().xy());
  // A missing plane counts as a cancel too. The delegate has not run at this point, which is why
  // nothing is used up.
  if (moved <= kMinMoveDistance || !fireCreackObject) {
    object().SetActive(false);  // cancelled: the charge stays
    return;
  }
  if (checkMoveObjDelegate) checkMoveObjDelegate();
  GameController* gc = GameController::instan;
  if (gc && IsTutorialMap(gc->mapIndex) && Tutorial::instan && Tutorial::instan->isTutorialFinish &&
      fireCreackObject->name == kTutorialPlaneName)
    Tutorial::instan->OffHandFly();
  SceneObject* plane = fireCreackObject;
  // Position comes first because the angle is computed from it, and the target is stored before
  // the plane wakes and starts measuring its distance to it.
  plane->SetPosition(PosFlightAppear(posMouse));
  plane->SetAngle(FacingAngle(plane->position(), posMouse));
  if (auto* fly = plane->GetComponent<Fly>()) fly->posWhenClickUp = posMouse;
  plane->SetActive(true);  // the plane switches this placement object off when it starts
}

// Picks an edge on the far side of the origin from p, so the plane crosses the map. With h = 5.12,
// p = (3, 1) gives x = -5.12 and y between -5.12 and 0: the left edge, lower half. A zero
// coordinate is handled like a negative one.
Vec3 FlyCallFirst::PosFlightAppear(Vec3 p) const {
  const float h = mapBackgroundHeigh;
  const float r = Random::Range(0.0f, h);
  if (p.x > 0 && p.y > 0) return p.x > p.y ? Vec3{-h, -r, 0} : Vec3{-r, -h, 0};
  if (p.x > 0) return {-h, r, 0};
  if (p.y > 0) return {r, -h, 0};
  return p.x > p.y ? Vec3{h, r, 0} : Vec3{r, h, 0};
}

// ---------------------------------------------------------------- Fly

void Fly::Start() {
  // Detach before switching the placement object off, or the plane would go to sleep with its
  // parent.
  if (SceneObject* placement = object().parent()) {
    object().SetParent(nullptr, true);
    placement->SetActive(false);
  }
  PlaySingle(clipFlyFly);
  Invoke(&Fly::SetOffThis, kLifeSeconds);
}

void Fly::Update() {
  const float dt = engine().time.deltaTime;
  MoveUp(object(), speedMoveFlight * dt);
  if (isUpdate) return;
  if (countCartrigded < static_cast<int>(cartrigdeFlightObject.size())) {
    const float now = static_cast<float>(engine().time.time);
    // t starts at 0, so the first shell leaves as soon as the plane is in range. With the default
    // values the plane needs about 1 s to cross the 3-unit circle, enough for at most seven shells
    // 0.15 s apart; shells still held after that stay on the plane.
    if (Vec2::Distance(object().position().xy(), posWhenClickUp.xy()) < sphereFireFlight && now > t) {
      t = now + timePluseCartrige;
      SceneObject* shell = cartrigdeFlightObject[static_cast<size_t>(countCartrigded)];
      if (shell) {
        if (auto* c = shell->GetComponent<CartrigdeFly>()) {
          c->speedMove = speedMoveCartrigdeFlight;
          c->posTarget = RandomTargetToCartrigde(posWhenClickUp);
          c->damage = damageCartrigdeFlight;
        }
        shell->SetActive(true);
        shell->SetParent(nullptr, true);
      }
      // Counted even for a null entry, otherwise the plane would wait on that slot and never reach
      // the next shell.
      ++countCartrigded;
    }
    return;
  }
  Log::Write(kLogAllOut);
  // Reached one frame after the last release, or on the first frame when the list is empty. The
  // timer from Start is still pending, so the earlier of the two ends the flight; isUpdate keeps
  // this from being queued again.
  Invoke(&Fly::SetOffThis, kAfterLastSeconds);
  isUpdate = true;
}

// The default range is not centred: for p = (1, 2) the aim falls in x 0.4 to 1.8 and y 1.4 to 2.8.
Vec3 Fly::RandomTargetToCartrigde(Vec3 p) const {
  const float a = Random::Range(minDistan, maxDistan);
  const float b = Random::Range(minDistan, maxDistan);
  return {p.x + a, p.y + b, p.z};
}

void Fly::SetOffThis() { object().SetActive(false); }

// ---------------------------------------------------------------- CartrigdeFly

void CartrigdeFly::Update() {
  const Vec3 here = object().position();
  const float distance = Vec2::Distance(here.xy(), posTarget.xy());
  if (distance <= kArriveDistance) {
    Explode();
    return;
  }
  // A step is never longer than the way left, so a fast shell cannot circle its target for ever.
  MoveUp(object(), std::min(speedMove * engine().time.deltaTime, distance));
  // Turning after the step means the first step follows the heading the shell was released with;
  // later steps head for posTarget.
  object().SetAngle(FacingAngle(object().position(), posTarget));
}

void CartrigdeFly::Explode() {
  if (efxCartrigdeFly) {
    // Remembered before the effect is detached, since afterwards its parent no longer tells where
    // it belongs.
    if (!efxHome_) efxHome_ = efxCartrigdeFly->parent();
    efxCartrigdeFly->SetParent(nullptr, true);
    efxCartrigdeFly->SetActive(true);
  }
  if (Camera* main = engine().mainCamera())
    if (auto* shaker = main->object().GetComponent<VibrateCamera>()) shaker->ActionVibrate();
  // Damage is dealt per shape, so an enemy with two shapes in range loses 2 x 60 with the plane's
  // default damage.
  lisEnemy = BlastEnemies(engine(), object().position().xy(), radius, layerEnemy, damage);
  Invoke(&CartrigdeFly::SetOffEfx, kEfxSeconds);
  PlaySingle(clipBombRocket);
  object().SetActive(false);
}

void CartrigdeFly::SetOffEfx() {
  if (!efxCartrigdeFly) return;
  // Back under the object it came from, ready to be shown again.
  efxCartrigdeFly->SetParent(efxHome_ ? efxHome_ : &object(), false);
  efxCartrigdeFly->SetLocalPosition({});
  efxCartrigdeFly->SetActive(false);
}

// ---------------------------------------------------------------- shadows

void Shadow::Update() {
  // The offset is subtracted: parent (2, 3) with posShadow (0.5, 1) puts the shadow at (1.5, 2).
  if (parent && shadow) shadow->SetPosition(parent->position() - posShadow);
}

void ShadowFly::Start() { Invoke(&ShadowFly::SetPosShadow, kDelay); }

// Runs once, so a later move of parent is not followed by this component.
void ShadowFly::SetPosShadow() {
  if (parent && shadow) shadow->SetPosition(parent->position() - posShadow);
}

}  // namespace bm

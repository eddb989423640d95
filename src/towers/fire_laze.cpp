// The continuous towers' weapon switch, their ticks, their loop sounds and the lightning chain.
#include "towers/fire_laze.h"

#include <algorithm>
#include <cmath>

#include "battle/game_controller.h"
#include "battle_ui/tutorial.h"
#include "enemies/enemy.h"
#include "engine/engine.h"
#include "engine/layers.h"
#include "engine/physics2d.h"
#include "sound/sound_manager.h"

namespace bm {
namespace {

// A per-level entry, or 0 past the end of a short table.
template <class T>
T At(const std::vector<T>& v, int i) {
  return i >= 0 && static_cast<size_t>(i) < v.size() ? v[static_cast<size_t>(i)] : T{};
}

void Show(SceneObject* o, bool on) {
  if (o) o->SetActive(on);
}

float Distance2D(const SceneObject& a, const SceneObject& b) {
  return Vec2::Distance(a.position().xy(), b.position().xy());
}

}  // namespace

// ---------------------------------------------------------------- the common weapon switch

void FireLaze::Update() {
  // The order matters: the tap is handled first, then CommonFireCreacker picks, aims and settles
  // isFire, and FireLaze1 acts on the result of that same frame.
  ChooseFeature();
  CommonFireCreacker();
  FireLaze1();
}

// Starts the weapon once per lock and switches it off when the lock is lost or an upgrade runs.
void FireLaze::FireLaze1() {
  if (!CheckEnemy()) {
    if (cartridge && cartridge->activeSelf()) SetOffObj(cartridge);
    return;
  }
  if (isUpleveling) {
    isLaze = false;
    if (cartridge) {
      OnOffAnimationGun("Off");
      SetOffObj(cartridge);
    }
    return;
  }
  if (isFire) {
    // isLaze marks that this lock has already started its weapon, so Fire runs once per lock
    // instead of once per frame; the repeating tick does the rest.
    if (isLaze) return;
    isLaze = true;
    Fire();
    if (isFire) return;
  }
  // Reached when a target is held but isFire is false, as while the turret still turns toward a
  // new one. Clearing isLaze here lets the next lock call Fire again; the lost-lock branch above
  // leaves it set.
  if (cartridge) {
    isLaze = false;
    OnOffAnimationGun("Off");
    SetOffObj(cartridge);
  }
}

// The children get their own flag cleared as well, so showing the parent alone would leave them
// hidden; SetOnChileObj switches them on again. The flame and slow towers override this.
void FireLaze::SetOffObj(SceneObject* obj) {
  if (!obj) return;
  for (size_t i = 0; i < obj->ChildCount(); ++i) obj->GetChild(i)->SetActive(false);
  obj->SetActive(false);
}

// The cartridge member is what moves: it is hung on obj and takes its angle, so the weapon turns
// with the turret from then on.
void FireLaze::RotationObj(SceneObject* /*begin*/, SceneObject* obj) {
  if (!cartridge || !obj) return;
  cartridge->SetParent(obj, true);
  cartridge->SetAngle(obj->angle());
}

void FireLaze::SetOnChileObj(SceneObject* obj) {
  if (!obj) return;
  obj->SetActive(true);
  for (size_t i = 0; i < obj->ChildCount(); ++i) obj->GetChild(i)->SetActive(true);
}

// Stretches a sprite of length heightCartrigde so that it reaches the target.
void FireLaze::ScaleToTarget(SceneObject* obj, SceneObject* target) {
  if (!obj || !target || !CheckEnemy() || heightCartrigde <= 0) return;
  // The y scale is the distance divided by the sprite's length: with heightCartrigde 1 a target
  // 2.5 away gives 2.5, with 0.5 it gives 5. The distance starts at obj itself, so obj must be in
  // place before this call.
  obj->SetLocalScale({obj->localScale().x, Distance2D(*obj, *target) / heightCartrigde, 0});
}

void FireLaze::RotationScaleFlowTarget(SceneObject* obj, SceneObject* target) {
  if (!obj || !target || !CheckEnemy()) return;
  const Vec3 from = obj->position();
  const Vec3 to = target->position();
  obj->SetAngle(std::atan2(to.y - from.y, to.x - from.x) * kRad2Deg + kFacingOffset);
  ScaleToTarget(obj, target);
}

bool FireLaze::IsFiringTarget() const {
  SceneObject* t = targetToFire.get();
  return isFire && t && object().activeInHierarchy() && t->activeInHierarchy();
}

void FireLaze::AttachCartridge() {
  cartridge = objCartrigde;
  RotationObj(cartridge, Turret());
}

void FireLaze::HideCartridge() { Show(cartridge, false); }

// ---------------------------------------------------------------- laser

void FireCrackerLaze::Fire() {
  FireLaze::Fire();
  AttachCartridge();
  ScaleToTarget(cartridge, targetToFire.get());
  SetOnChileObj(cartridge);
  CallLazeLoop();
  Show(cartridge, true);
  // A lock that follows another within one tick must not leave two ticks running.
  CancelInvoke(&FireCrackerLaze::FireLazeRepeat);
  InvokeRepeating(&FireCrackerLaze::FireLazeRepeat, kTickSeconds, kTickSeconds);
}

// Each tick deals the level's damage and stretches the beam again, since the target may have
// moved. Once the lock is gone the tick ends what it kept alive (sound, gun animation, object) and
// cancels itself; the next Fire starts it anew.
void FireCrackerLaze::FireLazeRepeat() {
  if (IsFiringTarget()) {
    LossHeartTarget(DamageNow(), targetToFire.get());
    ScaleToTarget(cartridge, targetToFire.get());
    return;
  }
  StopLazeLoop();
  OnOffAnimationGun("Off");
  HideCartridge();
  CancelInvoke(&FireCrackerLaze::FireLazeRepeat);
}

void FireCrackerLaze::CallLazeLoop() {
  if (SoundManager* s = SoundManager::instan) s->PlayLazeLoop(clipFire, fireCrackerIndex);
}

void FireCrackerLaze::StopLazeLoop() {
  if (SoundManager* s = SoundManager::instan) s->StopLazeLoop(clipFire, fireCrackerIndex);
}

// ---------------------------------------------------------------- flame

void FireCrackerBurnFire::Fire() {
  FireLaze::Fire();
  AttachCartridge();
  SetOnChileObj(cartridge);
  CallBurnFireLoop();
  Show(cartridge, true);
  CancelInvoke(&FireCrackerBurnFire::FireBurnRepeat);
  // The first damage comes after 0.5 s, later hits every 0.05 s. A lock lost within that first
  // half second is noticed only by the first tick, and that tick is what hides the flame.
  InvokeRepeating(&FireCrackerBurnFire::FireBurnRepeat, kFirstTickSeconds, kTickSeconds);
}

void FireCrackerBurnFire::FireBurnRepeat() {
  if (IsFiringTarget()) {
    LossHeartTarget(DamageNow(), targetToFire.get());
    return;
  }
  StopBurnFireLoop();
  OnOffAnimationGun("Off");
  HideCartridge();
  CancelInvoke(&FireCrackerBurnFire::FireBurnRepeat);
}

// The flame only comes off the turret here; its tick hides it.
void FireCrackerBurnFire::SetOffObj(SceneObject* /*obj*/) {
  // The world position is kept, so the flame stays where it was instead of turning with the turret
  // until FireBurnRepeat hides it. AttachCartridge hangs it back on the turret at the next Fire.
  if (cartridge) cartridge->SetParent(nullptr, true);
}

void FireCrackerBurnFire::CallBurnFireLoop() {
  if (SoundManager* s = SoundManager::instan) s->PlayBurnFireLoop(clipFire, fireCrackerIndex);
}

void FireCrackerBurnFire::StopBurnFireLoop() {
  if (SoundManager* s = SoundManager::instan) s->StopBurnFireLoop(clipFire, fireCrackerIndex);
}

// ---------------------------------------------------------------- slow

void FireCrackerSlow::Start() {
  FireLaze::Start();
  if (OnTutorialMap() && numberFireCrackerCurrent > 0) --numberFireCrackerCurrent;  // slow towers do not count
  // The help hand belongs to the first map's tutorial: nothing raises it elsewhere.
  Tutorial* tutorial = Tutorial::instan;
  if (!OnTutorialMap() || !tutorial || !GameController::instan || tutorial->isTutorialFinish) return;
  if (!tutorial->isFireCrackerNormal || tutorial->isAddFireCracker) GameController::instan->OnHandTest();
}

void FireCrackerSlow::Fire() {
  FireLaze::Fire();
  // For this tower damagePerLevel holds the slow amount, not damage. It goes into damageSlow
  // before the area is shown, and enemies read it through SlowAmount.
  damageSlow = DamageNow();
  AttachCartridge();
  SetOnChileObj(cartridge);
  CallSlowLoop();
  Show(cartridge, true);
  CancelInvoke(&FireCrackerSlow::CheckEnemyTarget);
  InvokeRepeating(&FireCrackerSlow::CheckEnemyTarget, kCheckSeconds, kCheckSeconds);
}

// Follows the current slow amount (hell fire multiplies it) and stops the area once the lock is lost.
void FireCrackerSlow::CheckEnemyTarget() {
  damageSlow = DamageNow();
  if (IsFiringTarget()) return;
  StopSlowLoop();
  HideCartridge();
  SetOffObj(cartridge);
  CancelInvoke(&FireCrackerSlow::CheckEnemyTarget);
}

// The area only comes off the turret here; while detached enemies use their fallback slow.
void FireCrackerSlow::SetOffObj(SceneObject* /*obj*/) {
  if (cartridge) cartridge->SetParent(nullptr, true);
}

void FireCrackerSlow::CallSlowLoop() {
  if (SoundManager* s = SoundManager::instan) s->PlaySlowLoop(clipFire, fireCrackerIndex);
}

void FireCrackerSlow::StopSlowLoop() {
  if (SoundManager* s = SoundManager::instan) s->StopSlowLoop(clipFire, fireCrackerIndex);
}

// ---------------------------------------------------------------- lightning

void FireCrackerLightning::Fire() {
  nameLayerEnemy = Layers::GetMask({"Enemy"});
  FireLaze::Fire();
  cartridge = objCartrigde;
  Show(cartridge, true);
  RotationObj(cartridge, Turret());
  CallLightLoop();
  isStartFire = true;
  CancelInvoke(&FireCrackerLightning::FireRepeat);
  InvokeRepeating(&FireCrackerLightning::FireRepeat, 0, kTickSeconds);
}

void FireCrackerLightning::FireRepeat() {
  if (!isStartFire && !(isStateRun1 && isStateRun2 && isStateRun3 && isStateRun4 && isStateRun5)) return;
  if (IsFiringTarget())
    State1();
  else
    State5();
}

bool FireCrackerLightning::FillRay(int k) {
  SceneObject*& slot = rayLight[static_cast<size_t>(k)];
  // A slot is filled once and then kept, so later ticks reuse the same child even after
  // ReattachRays has put it back under the weapon object.
  if (slot) return true;
  if (!objCartrigde) return false;
  slot = objCartrigde->GetChild(static_cast<size_t>(k));
  if (slot) slot->SetParent(nullptr, true);
  return slot != nullptr;
}

void FireCrackerLightning::ReattachRays(int from) {
  for (int k = from; k < kRaySlots; ++k) {
    SceneObject* ray = rayLight[static_cast<size_t>(k)];
    if (!ray) continue;
    // A detached ray is no child of the weapon object, so hiding that object would leave it on
    // screen. Each one is therefore put back and hidden by itself.
    if (objCartrigde && ray->parent() != objCartrigde) ray->SetParent(objCartrigde, true);
    ray->SetActive(false);
  }
}

// The area query finds enemies by their shapes, while this measures centre to centre from the main
// target: an enemy whose edge is in the circle but whose centre is 2.5 away is refused, 2.4 being
// the limit.
bool FireCrackerLightning::ChainTargetUsable(SceneObject* e) const {
  SceneObject* target = targetToFire.get();
  if (!e || !e->activeInHierarchy() || !target) return false;
  Enemy* enemy = EnemyOf(e);
  if (!enemy || enemy->heart < kChainMinHeart) return false;
  return Distance2D(*e, *target) <= kChainReach;
}

// The main ray to the target and its hit.
void FireCrackerLightning::State1() {
  isStateRun1 = false;
  FillRay(0);
  SceneObject* ray = rayLight[0];
  RotationScaleFlowTarget(ray, targetToFire.get());
  Show(ray, true);
  // The ray is aimed before the hit because the hit may clear targetToFire, which is why the lock
  // is tested again below before the chain is built.
  LossHeartTarget(DamageNow(), targetToFire.get());
  isStateRun1 = true;
  if (!targetToFire)
    State5();
  else
    State2();
}

// The enemies around the target, without the target.
void FireCrackerLightning::State2() {
  isStateRun2 = false;
  SceneObject* target = targetToFire.get();
  if (!target) {
    State5();
    return;
  }
  listEnemy.clear();
  const float radius = At(sphereCartrideLight, levelIndex);
  for (Collider2D* c : engine().physics().OverlapCircleAll(target->position().xy(), radius, nameLayerEnemy))
    listEnemy.emplace_back(c);
  isStateRun2 = true;
  if (listEnemy.size() < 2) return;  // the chain rays of the last tick stay as drawn
  for (auto it = listEnemy.begin(); it != listEnemy.end(); ++it) {
    Collider2D* c = it->get();
    if (c && &c->object() == target) {
      // State1 has already hit the main target, so it is taken out to keep it from being hit
      // twice. The erase invalidates the iterator, hence the break at once.
      listEnemy.erase(it);
      break;
    }
  }
  State3();
}

// One chain ray from the target to each usable neighbour, in list order, up to the level's rays.
void FireCrackerLightning::State3() {
  isStateRun3 = false;
  if (!targetToFire) {
    State5();
    return;
  }
  if (listEnemy.empty()) {
    State4();
    return;
  }
  // The chain rays of the last tick are hidden first, so a neighbour that has gone leaves no ray
  // behind. Slot 0, the main ray, stays.
  ReattachRays(1);
  // The table counts the main ray too: an entry of 4 allows slots 1 to 3 for the chain. The cap at
  // kRaySlots keeps k inside rayLight.
  const int rays = std::min(At(numberCartrigdeLightEachLevel, levelIndex), kRaySlots);
  for (int k = 1; k < rays && static_cast<size_t>(k) < listEnemy.size(); ++k) {
    if (!FillRay(k)) break;
    SceneObject* target = targetToFire.get();
    if (!target) {
      State5();
      return;
    }
    Collider2D* shape = listEnemy[static_cast<size_t>(k - 1)].get();
    SceneObject* e = shape ? &shape->object() : nullptr;
    if (!ChainTargetUsable(e)) {
      // An unusable neighbour ends the whole chain for this tick: State4 also hides the rays
      // already drawn, though the damage dealt so far stands.
      State4();
      return;
    }
    SceneObject* ray = rayLight[static_cast<size_t>(k)];
    // A chain ray starts at the main target, not at the tower. Its angle and length are measured
    // from its own position, so it has to be moved first.
    ray->SetPosition(target->position());
    RotationScaleFlowTarget(ray, e);
    ray->SetActive(true);
    LossHeartTarget(DamageNow(), e);
    if (!ChainTargetUsable(e)) {  // the hit may have killed it
      State4();
      return;
    }
  }
  isStateRun3 = true;
}

void FireCrackerLightning::State4() {
  isStateRun4 = false;
  ReattachRays(1);
  listEnemy.clear();
  isStateRun4 = true;
}

// The full stop of the weapon, entered when a state or the tick finds the lock gone. With the tick
// cancelled, nothing is drawn or hit until the next Fire.
void FireCrackerLightning::State5() {
  isStateRun5 = false;
  StopLightLoop();
  OnOffAnimationGun("Off");
  ReattachRays(0);
  CancelInvoke(&FireCrackerLightning::FireRepeat);
  isStateRun5 = true;
}

void FireCrackerLightning::CallLightLoop() {
  if (SoundManager* s = SoundManager::instan) s->PlayLightLoop(clipFire, fireCrackerIndex);
}

void FireCrackerLightning::StopLightLoop() {
  if (SoundManager* s = SoundManager::instan) s->StopLightLoop(clipFire, fireCrackerIndex);
}

}  // namespace bm

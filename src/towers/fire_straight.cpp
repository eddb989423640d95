// Burst firing, the minigun's shot and tutorial hooks, the rocket launch and the homing rocket.
#include "towers/fire_straight.h"

#include <algorithm>
#include <cmath>

#include "battle/game_controller.h"
#include "battle_ui/tutorial.h"
#include "enemies/enemy.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "sound/sound_manager.h"
#include "util/stored_values.h"

namespace bm {
namespace {

template <class T>
T At(const std::vector<T>& v, int i) {
  return i >= 0 && static_cast<size_t>(i) < v.size() ? v[static_cast<size_t>(i)] : T{};
}

float Now(const Component& c) { return static_cast<float>(c.engine().time.time); }

// The tutorial's pointing hand, once the tutorial carries one.
template <class T>
SceneObject* HandOf(const T* tutorial) {
  // HandOf has to be a template: only then may the requires test name a member that the class
  // lacks. Without obj_Hand the result is null, AtTutorialHand is false and taps do not advance
  // the tutorial steps.
  if constexpr (requires { tutorial->obj_Hand; }) {
    return tutorial ? static_cast<SceneObject*>(tutorial->obj_Hand) : nullptr;
  } else {
    return nullptr;
  }
}

// An enemy's "target gone" call back to the rocket homing on it.
struct TargetLost {
  Ref<CartrigdeRocket> rocket;
  void operator()() const {
    if (CartrigdeRocket* r = rocket.get()) r->TargetNull();
  }
};

bool OnMapOne() { return GameController::instan && IsTutorialMap(GameController::instan->mapIndex); }

}  // namespace

// ---------------------------------------------------------------- FireStraight

void FireStraight::Update() {
  ChooseFeature();
  CommonFireCreacker();
  FireStraight1();
}

float FireStraight::ShotInterval(int level) const {
  const float n = At(numberCartrigdeOfTurnEachLevel, level);
  // The cap spreads the shots over the window: 5 shots in 1.001 s give (1.001 - 0.001) / 5 = 0.2
  // s, so a preferred 0.3 s becomes 0.2 s while a preferred 0.1 s stays. A level without shots
  // gets 0 instead of a division by zero.
  const float capped = n > 0 ? (At(timeDelayTurnGunEachLevel, level) - kWindowMargin) / n : 0;
  const float preferred = At(timeDelayOneCartrigdeInTurn, level);
  return preferred < capped ? preferred : capped;
}

void FireStraight::FireStraight1() {
  if (!CheckEnemy()) return;  // CheckEnemy has switched the gun off
  const float now = Now(*this);
  if (isUpleveling) {
    numberCartrigde = 0;
    isTurnGun = false;
    timeTurnGun = now;
    return;
  }
  if (!isFire) {
    OnOffAnimationGun("Off");
    return;
  }
  const float shots = At(numberCartrigdeOfTurnEachLevel, levelIndex);
  const float window = At(timeDelayTurnGunEachLevel, levelIndex);
  if (!isTurnGun) {
    // While isTurnGun is set this wait is not tested and the count is kept: a burst cut off by a
    // lost target after 2 of 4 shots goes on with the other 2 at the next lock.
    if (now <= timeTurnGun) return;  // the pause between bursts
    numberCartrigde = 0;
    isTurnGun = true;
    timeTurnGun = now + window;
  }
  if (now > timeGun && static_cast<float>(numberCartrigde) < shots) {
    // At most one shot is fired per update and the next is timed from now, so a slow frame
    // stretches the burst instead of firing the missed shots together.
    timeGun = now + ShotInterval(levelIndex);
    ++numberCartrigde;
    OnOffAnimationGun("On");
    Fire();
    CallSoundFire();
  } else if (now > timeGun * kGunOffFraction) {
    OnOffAnimationGun("Off");
  }
  // The pause runs from the last shot: with a window of 1 s and 4 shots 0.2 s apart from time 0,
  // the last falls at 0.6 and the next burst starts after 1.6. A level with no shots in its table
  // ends its burst here without firing.
  if (static_cast<float>(numberCartrigde) >= shots) {
    isTurnGun = false;
    OnOffAnimationGun("Off");
    timeTurnGun = now + window;
  }
}

void FireStraight::CallSoundFire() { CallSoundSingle(clipFire); }

// ---------------------------------------------------------------- FireCrackerNormal

void FireCrackerNormal::Start() {
  FireStraight::Start();
  // clickIndex is static and so shared by all minigun towers: only one built before the first
  // tutorial tap sets the steps up. OnMapOne also proves that GameController::instan is set, which
  // OffHand below relies on.
  if (!OnMapOne() || clickIndex != 0 || !Tutorial::instan) return;
  Tutorial::instan->ResetFix();
  isStopParaTutorialStatic = false;
  isCancelInvoWeakest = false;
  clickIndex = 0;
  GameController::instan->OffHand();
  Tutorial::instan->ClickIndex(TypeTutorial::ChoseFirecracker, object().position());
}

bool FireCrackerNormal::AtTutorialHand() const {
  const SceneObject* hand = HandOf(Tutorial::instan);
  return hand && Vec2::Distance(hand->position().xy(), object().position().xy()) < kHandDistance;
}

void FireCrackerNormal::OnTap() {
  // clickIndex is the tutorial's step: even values wait for a tap here, odd ones for a check that
  // Fire schedules. A tap makes 0 into 1, CheckTargetTutorialHellfire 2, a tap 3, TargetWeakest 4
  // and a last tap 5.
  if (TutorialActive() && AtTutorialHand()) {
    Tutorial* tutorial = Tutorial::instan;
    if (clickIndex == 0) {
      Log::Write("Tuto");
      clickIndex = 1;
      ClickTutorial();
      tutorial->ClickIndex(TypeTutorial::Update);
    } else if (clickIndex == 2) {
      clickIndex = 3;
      ClickTutorial();
      isStopParaTutorialStatic = false;
      tutorial->ClickIndex(TypeTutorial::Hellfire);
    } else if (clickIndex == 4) {
      clickIndex = 5;
      ClickTutorial();
      tutorial->ClickIndex(TypeTutorial::Chosetarget);
    }
  }
  if (!TutorialActive()) {
    isCancelInvoWeakest = false;
    ParentFireCreacker::OnTap();
  }
}

void FireCrackerNormal::Update() {
  FireStraight::Update();
  if (!OnMapOne()) return;
  // The static flag asks every minigun to stop its panel refresh, and the tower's own flag makes
  // it do so once. That flag is armed again while the static one is down.
  if (isStopParaTutorialStatic && isStopParaNoStatic) {
    StopParameterUpdateTutorial();
    isStopParaNoStatic = false;
  }
  if (!isStopParaTutorialStatic) isStopParaNoStatic = true;
  // One tower has found the weaker enemy, so each tower drops its own check that may still be
  // pending.
  if (isCancelInvoWeakest) CancelInvoke(&FireCrackerNormal::TargetWeakest);
}

void FireCrackerNormal::Fire() {
  ParentFireCreacker::Fire();
  LossHeartTarget(DamageNow(), targetToFire.get(), 0);
  if (!OnMapOne()) return;
  // The check runs 1 s later and tests the same conditions again, since they may have changed by
  // then and several shots can schedule it.
  if (clickIndex == 1 && hellFirePersend >= kSteps && !isHellFiring)
    Invoke(&FireCrackerNormal::CheckTargetTutorialHellfire, kHellfireCheckDelay);
  if (clickIndex == 3) Invoke(&FireCrackerNormal::TargetWeakest, kWeakestCheckDelay);
}

void FireCrackerNormal::CheckTargetTutorialHellfire() {
  if (hellFirePersend < kSteps || isHellFiring || clickIndex != 1) return;
  ListEnemy();
  // The step needs 3 enemies in range with heart above 88. A list shorter than 3 cannot hold them,
  // so counting is skipped.
  if (static_cast<int>(ListEnemyCollider.size()) < kTutorialStrongCount) return;
  int strong = 0;
  for (const Ref<Collider2D>& c : ListEnemyCollider)
    if (Collider2D* shape = c.get())
      if (Enemy* e = EnemyOf(&shape->object()); e && e->heart > kTutorialStrongHeart) ++strong;
  if (strong < kTutorialStrongCount) return;
  isStopParaTutorialStatic = true;
  if (Tutorial::instan) Tutorial::instan->ClickIndex(TypeTutorial::ChoseFirecracker, object().position());
  clickIndex = 2;
}

void FireCrackerNormal::TargetWeakest() {
  if (clickIndex != 3) return;
  ListEnemy();
  if (static_cast<int>(ListEnemyCollider.size()) < kTutorialWeakCount) return;
  for (const Ref<Collider2D>& c : ListEnemyCollider) {
    Enemy* target = EnemyOf(targetToFire.get());
    if (!target) return;
    Collider2D* shape = c.get();
    Enemy* e = shape ? EnemyOf(&shape->object()) : nullptr;
    // The gap is 100: with a target of 250 heart an enemy of 149 moves the tutorial on, one of 150
    // does not.
    if (e && e->heart < target->heart - kTutorialWeakGap) {
      isStopParaTutorialStatic = true;
      isCancelInvoWeakest = true;
      if (Tutorial::instan) Tutorial::instan->ClickIndex(TypeTutorial::ChoseFirecracker, object().position());
      clickIndex = 4;
      return;
    }
  }
}

void FireCrackerNormal::UpgreadeTutorial(TypeTutorial typeTutorial) {
  if (!Tutorial::instan) return;
  // Up to step 3 a choice of target mode must not advance the tutorial, and after it a late
  // upgrade or hell fire must not; the other types pass.
  const bool early = clickIndex <= 3 && typeTutorial != TypeTutorial::Chosetargeted;
  const bool late = clickIndex > 3 && typeTutorial != TypeTutorial::Updated && typeTutorial != TypeTutorial::Hellfired;
  if (early || late) Tutorial::instan->ClickIndex(typeTutorial);
}

// ---------------------------------------------------------------- FireCrackerRocket

void FireCrackerRocket::Fire() {
  ParentFireCreacker::Fire();
  if (!CheckEnemy()) {
    OnOffAnimationGun("Off");
    return;
  }
  if (cartrigdeObject.empty()) return;
  // The first rocket at rest; when all before the last are flying, the last one is re-aimed.
  SceneObject* rocket = cartrigdeObject.back();
  for (size_t i = 0; i + 1 < cartrigdeObject.size(); ++i)
    if (cartrigdeObject[i] && !cartrigdeObject[i]->activeSelf()) {
      rocket = cartrigdeObject[i];
      break;
    }
  if (!rocket) return;
  cartridge = rocket;
  if (auto* r = rocket->GetComponent<CartrigdeRocket>()) {
    r->damage = DamageNow();  // the value at launch: a hell-fire rocket keeps its damage
    r->targetObject = targetToFire;
    r->speedMove = speedMoveCartrigde;
    r->targetDiedPosition = targetToFire->position();  // retarget from here should the target be gone at once
  }
  // The rocket is switched on last, when target, speed and damage are set, so its first update
  // flies at the target instead of searching for one.
  rocket->SetActive(true);
}

// ---------------------------------------------------------------- CartrigdeRocket

void CartrigdeRocket::Start() {
  isSmootRotaTarget = false;
  nameLayerEnemy = Layers::GetMask({"Enemy"});
}

void CartrigdeRocket::Update() {
  SceneObject* target = targetObject.get();
  Enemy* e = ParentFireCreacker::EnemyOf(target);
  if (target && e && e->heart > kAliveHeart) {
    MoveToTarget(target);
    // Set every frame: unchanged when it already calls this rocket.
    const auto* held = e->dele_CheckTargetNull.target<TargetLost>();
    if (!held || held->rocket.get() != this) e->dele_CheckTargetNull = TargetLost{Ref<CartrigdeRocket>(this)};
    if (Vec2::Distance(object().position().xy(), target->position().xy()) < kHitDistance) {
      CallSoundSingle(clip);
      e->LossHeartEnemy(damage);
      e->EffectWhenCatrigded(1);
      DestroyThis();
    }
    return;
  }
  // The target is gone or dead, so the search starts from the place it was last seen. The rocket
  // does not move in this update; it flies on in the next, or is put away when nobody is near.
  targetObject = ChoseTartgetNearest(targetDiedPosition);
  SceneObject* next = targetObject.get();
  if (!next || !next->activeInHierarchy()) DestroyThis();
}

void CartrigdeRocket::TargetNull() { targetObject.Reset(); }

void CartrigdeRocket::MoveToTarget(SceneObject* target) {
  targetDiedPosition = target->position();
  const float dt = engine().time.deltaTime;
  // The rocket flies along its present heading first and steers from the new place afterwards, so
  // one that is still turning flies a curve.
  const Vec2 up = Rotate({0, 1}, object().angle());
  object().SetPosition(object().position() + Vec3(up * (speedMove * dt)));
  const Vec3 here = object().position();
  const float a = std::atan2(targetDiedPosition.y - here.y, targetDiedPosition.x - here.x) * kRad2Deg +
                  ParentFireCreacker::kFacingOffset;
  if (!isSmootRotaTarget) {
    object().SetAngle(a);
    return;
  }
  const float current = object().angle();
  // Each frame closes a share of the remaining turn: 0.02 s with speedRotation 10 gives 0.2, so 90
  // degrees off becomes 72. The clamp keeps a long frame from turning past the goal.
  const float t = std::clamp(dt * speedRotation, 0.0f, 1.0f);
  object().SetAngle(current + DeltaAngle(current, a) * t);
  if (std::fabs(DeltaAngle(object().angle(), a)) < kHeadingTolerance) isSmootRotaTarget = false;
}

void CartrigdeRocket::DestroyThis() {
  isSmootRotaTarget = false;
  if (!objChild) objChild = object().GetChild(0);
  if (objChild) {
    objChild->SetParent(object().parent(), true);  // the trail stays where it is for a moment
    Invoke(&CartrigdeRocket::PosChild, kTrailDetachSeconds);
  }
  // Nothing is destroyed: the rocket returns to its launcher and is switched off, which
  // FireCrackerRocket::Fire reads as ready to launch. The trail has to leave before this move, or
  // it would jump back with the rocket.
  if (SceneObject* launcher = object().parent()) object().SetPosition(launcher->position());
  object().SetActive(false);
}

void CartrigdeRocket::PosChild() {
  if (!objChild) return;
  objChild->SetParent(&object(), true);
  objChild->SetLocalPosition({});
  objChild->SetActive(true);
}

SceneObject* CartrigdeRocket::ChoseTartgetNearest(Vec3 objectOrigin) {
  // From here the turn is eased, since the new target may lie far off the heading. On its first
  // flight the rocket is pointed straight at its target each frame.
  isSmootRotaTarget = true;
  SceneObject* best = nullptr;
  float bestDistance = 0;
  for (Collider2D* c : engine().physics().OverlapCircleAll(objectOrigin.xy(), kRetargetRadius, nameLayerEnemy)) {
    Enemy* e = ParentFireCreacker::EnemyOf(&c->object());
    if (!e || !(e->heart > kAliveHeart)) continue;
    const float d = Vec2::Distance(c->object().position().xy(), objectOrigin.xy());
    if (!best || d < bestDistance) {
      best = &c->object();
      bestDistance = d;
    }
  }
  return best;
}

void CartrigdeRocket::CallSoundSingle(const AudioClip& ac) {
  if (SoundManager::instan) SoundManager::instan->PlaySingle(ac);
}

}  // namespace bm

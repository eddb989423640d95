// Enemy: the walk along a road's point list, damage and death, hit effects, burn, slow, freeze and tunnels.
#include "enemies/enemy.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "battle/enemy_move_controller.h"
#include "battle/game_controller.h"
#include "enemies/tower_touch.h"
#include "engine/engine.h"
#include "engine/float_text.h"
#include "engine/log.h"
#include "engine/physics2d.h"
#include "engine/random.h"
#include "roads/turn_step.h"
#include "sound/sound_manager.h"

namespace bm {
namespace {

constexpr float kStepDivisor = 2.3f;
constexpr float kSpeedTolerance = 0.01f;
constexpr float kSlowedStepNumerator = 0.09f;
constexpr float kAfterStepWait = 0.001f;
constexpr float kBoatExtraWait = 1.68f;
constexpr float kFacingOffset = -90;
constexpr float kKillThreshold = -10000000;
constexpr float kHideAfterDeath = 0.5f;
constexpr float kHitEffectLife = 45;
constexpr float kHitScatter = 0.1f;
constexpr float kSlowTestRadius = 0.1f;
constexpr float kFirstBurnTick = 0.8f;
constexpr float kBurnTickInterval = 0.56f;
constexpr float kFallbackSlow = 0.86f;

// Road points one step covers, worked out in double and bounded to the road: a wild speed, time
// scale or device factor can neither overflow the int nor walk backwards (NaN and negatives give 0).
int RoadStep(float speed, float timeScale, float testDevice, int count) {
  // Float maths as the step always used, so every battle walks exactly as before; an overflow is inf.
  const float raw = speed * timeScale * testDevice / kStepDivisor;
  if (!(raw > 0)) return 0;
  return raw >= static_cast<float>(count) + 1 ? count + 1 : static_cast<int>(raw);
}
constexpr float kFreezeSeconds = 8.6f;
constexpr float kSlowOffInterval = 0.5f;
constexpr float kDestroyAllDamage = 999999;
constexpr int kTunnelLayer = 0;


// The component on the object three levels above a tower's flame or slow shape, or nullptr.
template <class T>
T* TowerAbove(const SceneObject& touched) {
  const SceneObject* o = touched.parent();
  if (o) o = o->parent();
  if (o) o = o->parent();
  return o ? o->GetComponent<T>() : nullptr;
}

void Hide(SceneObject* o) {
  if (o) o->SetActive(false);
}

// Float text as the shortest form that reads back to the same value.
std::string FloatText(float v) { return ShortFloatText(v); }

LayerMask SlowMask() {
  static const LayerMask mask = Layers::GetMask({"Slow"});
  return mask;
}

}  // namespace

void Enemy::Start() {
  heartMax = heart;
  speedMoveDefault = speedMove;
  if (heartObject) scaleHeartDefaultX = heartObject->localScale().x;
}

void Enemy::MakeEffects() {
  if (!makeEffects) return;
  const auto make = std::move(makeEffects);
  makeEffects = nullptr;
  Engine::BuildScope scope(engine());
  make(*this);
}

void Enemy::Move(float timeDelayNewEnemy, float testDevice) { StartRoutine(MoveByList(timeDelayNewEnemy, testDevice)); }

float Enemy::GetSpeedMove() const { return speedMove * engine().time.timeScale; }

Routine Enemy::MoveByList(float timeDelay, float testDevice) {
  // The road is fixed when the walk starts; the scheduler may hand out other roads later.
  const std::span<const Vec3> road = pos_Lis;
  const std::span<const float> angles = rotateZ_lis;
  const int alarmAt = alarmIndex;
  const Clocks& clock = engine().time;
  SceneObject& self = object();

  co_await WaitForSeconds(timeWaiteBoat);
  const float speedMoveCurrent = speedMove;
  co_await WaitForSeconds(timeDelay);
  if (EnemyMoveController* waves = EnemyMoveController::instan) {
    waves->numberEnemyInWave -= 1;
    waves->DisplayNumberEnemyInWave();
  }
  if (isBoat) co_await WaitForSeconds(kBoatExtraWait);

  const int count = static_cast<int>(road.size());
  int i = 0;
  bool alarmRaised = false;
  for (;;) {
    if (i >= count) {
      if (heart > 0 && GameController::instan) GameController::instan->AddHelth(-1);
      engine().Destroy(&self);
      co_return;
    }
    if (objectShadow) objectShadow->SetPosition(self.position() - posShadow);

    const float scaledSpeed = speedMove * clock.timeScale;
    if (scaledSpeed == 0 || isSlowAll) {
      // Standing still: take the coming step back so the index stays put (a zero step still adds 1).
      i -= RoadStep(speedMove, clock.timeScale, testDevice, count);
      co_await WaitOneFrame{};
    } else {
      // A step can go below the start when the speed changed between the take-back and the step.
      if (i < 0) i = 0;
      self.SetPosition(road[static_cast<size_t>(i)]);
      if (static_cast<size_t>(i) < angles.size()) {
        const float amount = std::clamp(clock.deltaTime * speedRotation, 0.0f, 1.0f);
        self.SetAngle(TurnStep(self.angle(), angles[static_cast<size_t>(i)] + kFacingOffset, amount));
        KeepHeartUpright();
      }
      if (!alarmRaised && i > alarmAt) {
        alarmRaised = true;
        if (GameController::instan) GameController::instan->Alarm();
      }
      if (std::fabs(speedMove - speedMoveCurrent) < kSpeedTolerance)
        co_await WaitOneFrame{};
      else
        co_await WaitForSeconds(kSlowedStepNumerator / (speedMove * clock.timeScale));
    }
    co_await WaitForSeconds(kAfterStepWait);
    int step = RoadStep(speedMove, clock.timeScale, testDevice, count);
    if (step == 0) step = 1;
    i += step;
  }
}

// The health bar stays level above the vehicle however it turns: the parent's turn is taken back.
void Enemy::KeepHeartUpright() {
  if (!heartObject || !heartObject->activeSelf()) return;
  if (heartRest_ < 0) heartRest_ = heartObject->localPosition().y;
  const float a = object().angle();
  const float r = -a * 3.14159265f / 180;
  heartObject->SetLocalAngle(-a);
  heartObject->SetLocalPosition({-std::sin(r) * heartRest_, std::cos(r) * heartRest_, heartObject->localPosition().z});
}

void Enemy::LossHeartEnemy(float lossHeart) {
  heart -= lossHeart;
  if (heartObject) heartObject->SetActive(true);
  KeepHeartUpright();
  if (heart > 0) {
    if (heartObject && heartMax > 0)
      heartObject->SetLocalScale({scaleHeartDefaultX * heart / heartMax, heartObject->localScale().y, 0});
    return;
  }
  if (heart <= kKillThreshold) return;  // already dead: money is paid once

  heart = kDeadMarker;
  if (heartObject) heartObject->SetLocalScale({0, 0, 0});
  if (!clipEnemyDie.empty())
    CallSoundSingle(clipEnemyDie[static_cast<size_t>(Random::Range(0, static_cast<int>(clipEnemyDie.size())))]);
  if (GameController::instan) GameController::instan->AddMoney(getMoney);
  speedMove = 0;
  MakeEffects();
  if (efxWhenDie) {
    efxWhenDie->SetActive(true);
    efxWhenDie->SetParent(nullptr, true);
  }
  // Leaving the scheduler's enemy parent takes it out of the count of enemies on the map.
  object().SetParent(nullptr, true);
  object().SetLayer(layer::EnemyDead);
  StartRoutine(SetActiveFalseObj(&object(), kHideAfterDeath));
}

Routine Enemy::SetActiveFalseObj(SceneObject* obj, float tActive) {
  Ref<SceneObject> target(obj);
  co_await WaitForSeconds(tActive);
  SceneObject* o = target.get();
  if (!o) co_return;
  o->SetActive(false);
  for (size_t k = 0; k < o->ChildCount(); ++k) Hide(o->GetChild(k));
}

Vec3 Enemy::PosEfxRandom() const {
  const Vec3 p = object().position();
  return {p.x + Random::Range(-kHitScatter, kHitScatter), p.y + Random::Range(-kHitScatter, kHitScatter), p.z};
}

void Enemy::EffectWhenCatrigded(int stypeCatrigded) {
  SceneObject* efx = nullptr;
  MakeEffects();
  if (stypeCatrigded == 0) {
    if (efxCartrigdedStraight.empty()) return;
    if (efxStraightIndex < 0 || efxStraightIndex >= static_cast<int>(efxCartrigdedStraight.size()))
      efxStraightIndex = 0;
    efx = efxCartrigdedStraight[static_cast<size_t>(efxStraightIndex)];
    if (++efxStraightIndex >= static_cast<int>(efxCartrigdedStraight.size())) efxStraightIndex = 0;
  } else {
    efx = efxCartrigdedRocket;
  }
  if (!efx || efx->activeSelf() || !object().activeInHierarchy()) return;
  efx->SetPosition(PosEfxRandom());
  efx->SetActive(true);
  StartRoutine(SetActiveFalseObj(efx, kHitEffectLife));
}

void Enemy::EffectWhenCatrigded(SceneObject* objEfxCatrigded) {
  if (objEfxCatrigded && !objEfxCatrigded->activeSelf() && object().activeInHierarchy())
    objEfxCatrigded->SetActive(true);
}

void Enemy::EffectWhenCatrigded(SceneObject* objEfxCatrigded, float timeDes) {
  if (!objEfxCatrigded || objEfxCatrigded->activeSelf() || !object().activeInHierarchy()) return;
  objEfxCatrigded->SetActive(true);
  efxBurn = StartRoutine(SetActiveFalseObj(objEfxCatrigded, timeDes));
}

void Enemy::ActiveFalseEfxWhenDie() {
  if (!efxWhenDie) return;
  efxWhenDie->SetActive(false);
  efxWhenDie->SetParent(&object(), true);
  efxWhenDie->SetPosition(object().position());
}

float Enemy::BurnDamage(float base, int level, bool hellFiring) {
  const int b = static_cast<int>(static_cast<float>(level) * 1.5f) + 1;
  const int a = b * b - 2 * b;
  const int m = a > 0 ? 2 * a : 1;
  float damage = base * static_cast<float>(m);
  if (hellFiring) damage *= 4;
  return damage;
}

void Enemy::BurnFire() { LossHeartEnemy(damageBurnFire); }

void Enemy::CancleBurnFire() { CancelInvoke(&Enemy::BurnFire); }

void Enemy::SetOffIsSlowAll() {
  isSlowAll = false;
  if (heart > 0) speedMove = speedMoveDefault;  // a dead enemy stays still
  if (effectSlow) {
    effectSlow->SetActive(false);
    effectSlow = nullptr;
  }
  if (efxCartrigdedSlow && efxCartrigdedSlow->activeSelf()) efxCartrigdedSlow->SetActive(false);
}

void Enemy::SlowOff() {
  if (engine().physics().OverlapCircle(object().position().xy(), kSlowTestRadius, SlowMask())) return;
  if (heart > 0) speedMove = speedMoveDefault;  // a dead enemy stays still
  if (effectSlow) {
    effectSlow->SetActive(false);
    effectSlow = nullptr;
  }
  if (efxCartrigdedSlow && efxCartrigdedSlow->activeSelf()) efxCartrigdedSlow->SetActive(false);
}

void Enemy::CallSoundSingle(const AudioClip& ac) {
  if (SoundManager::instan) SoundManager::instan->PlaySingle(ac);
}

void Enemy::OnTriggerEnter2D(SceneObject& other) {
  const std::string& name = other.name;
  if (name == "Subway") {
    if (dele_CheckTargetNull) {
      // Emptied before the call, so a callback that assigns a new one keeps it.
      Dele_CheckTargetNull callback = std::move(dele_CheckTargetNull);
      dele_CheckTargetNull = nullptr;
      callback();
    }
    if (heart > 0) {  // a dead enemy stays on the dead layer
      object().SetTag("Untagged");
      object().SetLayer(kTunnelLayer);
    }
  } else if (name == "Phun Lua1") {
    MakeEffects();
    if (efxBurn) {
      StopRoutine(efxBurn);
      Hide(efxCartrigdedBurnFire);
    }
    EffectWhenCatrigded(efxCartrigdedBurnFire, timeBurn);
    CancelInvoke(&Enemy::CancleBurnFire);
    Invoke(&Enemy::CancleBurnFire, timeBurn);
    if (const auto* flame = TowerAbove<BurnSource>(other))
      damageBurnFire = BurnDamage(multileDamageBurnFire, flame->BurnLevel(), flame->BurnsInHellFire());
    else
      damageBurnFire = multileDamageBurnFire;
    CancelInvoke(&Enemy::BurnFire);
    InvokeRepeating(&Enemy::BurnFire, kFirstBurnTick, kBurnTickInterval);
  } else if (name == "Dan Slow") {
    const auto* slow = TowerAbove<SlowSource>(other);
    damageSlow = damageSlowCurrent = slow ? slow->SlowAmount() : kFallbackSlow;
    isSpeedHellfire = false;
    CancelInvoke(&Enemy::SlowOff);
    InvokeRepeating(&Enemy::SlowOff, kSlowOffInterval, kSlowOffInterval);
  } else if (name == "SlowAll") {
    isSlowAll = true;
    MakeEffects();
    if (!effectSlow) EffectWhenCatrigded(efxCartrigdedSlow);
    // The freeze lasts from the latest "SlowAll" contact.
    CancelInvoke(&Enemy::SetOffIsSlowAll);
    Invoke(&Enemy::SetOffIsSlowAll, kFreezeSeconds);
  } else if (name == "DesAllEnemy") {
    LossHeartEnemy(kDestroyAllDamage);
  }
}

void Enemy::OnTriggerStay2D(SceneObject& other) {
  if (other.name != "Dan Slow") return;
  const auto* slow = TowerAbove<SlowSource>(other);
  damageSlow = slow ? slow->SlowAmount() : kFallbackSlow;
  MakeEffects();
  if (!effectSlow) EffectWhenCatrigded(efxCartrigdedSlow);
  if (heart <= 0) return;  // a dead enemy stays still
  if (speedMove == speedMoveDefault) {
    speedMove -= damageSlow;
    return;
  }
  const float c = damageSlowCurrent;
  if (std::fabs(damageSlow - 2 * c) < kSpeedTolerance && !isSpeedHellfire) {
    isSpeedHellfire = true;
    speedMove -= c;
    Log::Write("Hellfire " + FloatText(speedMove));
    return;
  }
  if (!isSpeedHellfire) return;
  if (std::fabs(damageSlow - c) < kSpeedTolerance) {
    isSpeedHellfire = false;
    speedMove += c;
  }
}

void Enemy::OnTriggerExit2D(SceneObject& other) {
  if (other.name != "Subway") return;
  if (heart <= 0) return;  // a dead enemy stays on the dead layer
  object().SetTag("Enemy");
  object().SetLayer(layer::Enemy);
}

}  // namespace bm

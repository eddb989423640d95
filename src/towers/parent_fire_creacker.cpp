// ParentFireCreacker: targeting, aiming, damage helpers, selection, panel link, upgrades, selling, hell fire.
#include "towers/parent_fire_creacker.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <typeinfo>

#include "battle/command_cost.h"
#include "battle/enemy_move_controller.h"
#include "battle/game_controller.h"
#include "battle_ui/button_game.h"
#include "battle_ui/menu_button_parameter.h"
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

template <class T>
T* At(const std::vector<T*>& v, int i) {
  return i >= 0 && static_cast<size_t>(i) < v.size() ? v[static_cast<size_t>(i)] : nullptr;
}

void Show(SceneObject* o, bool on) {
  if (o) o->SetActive(on);
}

float Distance2D(const SceneObject& a, const SceneObject& b) {
  return Vec2::Distance(a.position().xy(), b.position().xy());
}

// TargetMode's names as literals, for compares the compiler can inline.
constexpr std::string_view kNearestName = "TargetNearest";
constexpr std::string_view kWeakName = "TargetWeak";
constexpr std::string_view kStrongName = "TargetStrong";

// One buffer for every tower's range query: the hits are copied out at once.
std::vector<Collider2D*> foundBuffer;

EnemyMoveController* Waves() {
  if (GameController::instan) return GameController::instan->Waves();
  return EnemyMoveController::instan;
}

// The z angle (degrees) that points a turret's up axis from `from` toward `to`.
float FacingAngle(Vec3 from, Vec3 to) {
  return std::atan2(to.y - from.y, to.x - from.x) * kRad2Deg + ParentFireCreacker::kFacingOffset;
}

// An enemy's "target gone" call back to the tower aiming at it.
struct TargetLost {
  Ref<ParentFireCreacker> tower;
  // The Ref yields null once the tower is gone, so a late call does nothing.
  void operator()() const {
    if (ParentFireCreacker* t = tower.get()) t->targetInSubway();
  }
};

float Wrap360(float a) {
  // fmod keeps the sign of its input, so -30 stays -30 and needs the added 360 to become 330; 370
  // becomes 10.
  a = std::fmod(a, 360.0f);
  return a < 0 ? a + 360 : a;
}

}  // namespace

// The shortest signed turn from a to b, above -180 and up to 180: from 350 to 10 the raw -340
// becomes 20, from 10 to 350 the raw 340 becomes -20. A half turn counts as +180.
float DeltaAngle(float a, float b) {
  float d = std::fmod(b - a, 360.0f);
  if (d > 180) d -= 360;
  if (d <= -180) d += 360;
  return d;
}

Enemy* ParentFireCreacker::EnemyOf(SceneObject* o) {
  if (!o) return nullptr;
  // An enemy's own component comes first: a type check on it spares the search by cast.
  const auto& components = o->components();
  if (!components.empty()) {
    Component& first = *components.front();
    // typeid matches Enemy exactly, which makes the static_cast valid; a class derived from Enemy
    // is left to GetComponent below.
    if (typeid(first) == typeid(Enemy)) return static_cast<Enemy*>(&first);
  }
  return o->GetComponent<Enemy>();
}
// Reads the table entry that HellFire multiplies in place, so towers that ask at each hit get the
// boost without knowing of it.
float ParentFireCreacker::DamageNow() const { return At(damagePerLevel, levelIndex); }
float ParentFireCreacker::RangeNow() const { return At(sphereGunPerLevel, levelIndex); }
bool ParentFireCreacker::OnTutorialMap() const { return GameController::instan && IsTutorialMap(GameController::instan->mapIndex); }
bool ParentFireCreacker::TutorialActive() const { return Tutorial::instan && Tutorial::instan->isTutorial; }

// ---------------------------------------------------------------- start

void ParentFireCreacker::Start() {
  GameController* gc = GameController::instan;
  if (OnTutorialMap()) ++numberFireCrackerCurrent;
  // Without a running tutorial the help hand has done its job once a tower stands.
  if (OnTutorialMap() && !Tutorial::instan && gc) gc->OffHand();
  if (GameController::numberFireCreacker == 0) {  // the first tower of the battle starts the first wave
    GameController::numberFireCreacker = 1;
    if (EnemyMoveController* waves = Waves()) waves->CallWave(kFirstWaveCountdown);
    if (ButtonGame::instan) {
      ButtonGame::instan->CallFly();
      ButtonGame::instan->TextureButtonWaveOnOff("Off");
    }
  }
  // Gives each tower its own number, which the continuous towers pass along with their loop
  // sounds.
  fireCrackerIndex = ++fireCrackerIndexStatic;
  if (SoundManager* s = SoundManager::instan) {
    clipUpLevel = s->clipUpLevel;
    clipUpComplete = s->clipUpComplete;
    clipHellFire = s->clipHellFire;
    clipButtonTargetNearest = s->clipButtonTargetNearest;
    clipButtonTargetStrongest = s->clipButtonTargetStrongest;
    clipButtonTargetWeakest = s->clipButtonTargetWeakest;
    clipButtonSell = s->clipButtonSell;
  }
  if (MenuButtonParameter* panel = MenuButtonParameter::instan) {
    cameraButton = panel->cameraButton;
    cameraZommMove = panel->cameraZoomMove;
  }
  priceSell = At(priceSellEachLevel, 0);
  moneyUpLevel = At(moneyUpEachLevel, 0);
  PayPrice(At(moneyUpEachLevel, 0), CostMode::Execute);  // the tower put down pays for itself
  if (textPhanTramUpLevel) textPhanTramUpLevel->text.clear();
  SphereFire();
  OnOffSphereFire(false);
  // Remembers where each level's shadow lies, since CommonFireCreacker puts the shadow back there
  // while the turret turns.
  for (int i = 0; i < kLevelCount; ++i)
    if (SceneObject* s = At(fireCreackerShadow, i)) posSadow[i] = s->position();
  // ChooseFeature ignores towers that are not chosen, so this lets a new tower answer the panel's
  // buttons without a tap on it first.
  isChosed = true;
}

// ---------------------------------------------------------------- targeting

void ParentFireCreacker::CommonFireCreacker() {
  // An upgrading tower holds no target, so CheckEnemy fails in the weapon code and nothing fires
  // until the upgrade ends.
  if (isUpleveling) {
    targetToFire.Reset();
    return;
  }
  SceneObject* target = targetToFire.get();
  // Without a usable target the aim starts over: with isTypeRotation false the next updates turn
  // step by step. A target chosen here is not aimed at before the next update.
  if (!target || !target->activeInHierarchy()) {
    isFire = false;
    isTypeRotation = false;
    isSmootRotation = true;
    targetToFire = ChoseTarget(nameTargetOldRotate);
    return;
  }
  // The three sight tests of this frame (aim, lock and keep) share one distance, and the aim the two
  // positions: nothing below moves the tower or its target, and the range stays the level's.
  const Vec3 here = object().position();
  const Vec3 there = target->position();
  const float distance = Vec2::Distance(here.xy(), there.xy());
  const float range = RangeNow();
  if (distance <= range + -epsilon) {
    // Rotation(target), its own sight test being the one just passed.
    if (isTypeRotation) {
      // Aiming has two phases: turn at limited speed until lined up, then follow exactly. The
      // first clears isFire and the second sets it, so firing starts one update after the turret
      // lines up.
      if (!RotationFixAt(target, here, there)) isTypeRotation = false;
    } else if (SmootRotationAt(target, here, there)) {
      isTypeRotation = true;
    }
    if (SceneObject* shadow = At(fireCreackerShadow, levelIndex)) shadow->SetPosition(posSadow[levelIndex]);
    if (Enemy* e = EnemyOf(target)) {
      // Set every frame the target stays in sight: unchanged when it already calls this tower.
      const auto* held = e->dele_CheckTargetNull.target<TargetLost>();
      if (!held || held->tower.get() != this) e->dele_CheckTargetNull = TargetLost{Ref<ParentFireCreacker>(this)};
    }
    if (!(distance <= range + distanPluseSphereGunToRotate)) targetToFire.Reset();
  } else {
    // The target left the range. Clearing targetRotatOld as well makes RotationFixAt refuse until
    // the turret has turned to a target again.
    targetToFire.Reset();
    targetRotatOld.Reset();
    isFire = false;
  }
}

// This is more than a question: without an active target it also switches the gun animation off
// and clears isFire, which FireStraight1 and FireLaze1 rely on when they return early.
bool ParentFireCreacker::CheckEnemy() {
  SceneObject* t = targetToFire.get();
  if (t && t->activeInHierarchy()) return true;
  OnOffAnimationGun("Off");
  isFire = false;
  return false;
}

void ParentFireCreacker::TellGun(bool on) {
  SceneObject* turret = Turret();
  if (!turret) return;
  // Called every frame by idle towers: the turret's animator is looked up once per turret (a level's
  // turret and its components live as long as the tower).
  if (turret != gunTurret_) {
    gunTurret_ = turret;
    gunAnimator_ = turret->GetComponent<Animator>();
    // -1 is neither on nor off, so the first call after a change of turret always reaches its
    // animator.
    gunOn_ = -1;
  }
  // Only this tower sets its turret's "isGun": tell the animator when it changes.
  const int wanted = on ? 1 : 0;
  if (gunAnimator_ && wanted != gunOn_) {
    gunAnimator_->SetBool("isGun", wanted == 1);
    gunOn_ = wanted;
  }
}

void ParentFireCreacker::Fire() { OnOffAnimationGun("On"); }

// The version for single shots: it plays the hit effect and drops the lock at once when the shot
// kills the target. Killing some other enemy leaves the lock alone.
void ParentFireCreacker::LossHeartTarget(float damage, SceneObject* enemy, int efx) {
  Enemy* e = EnemyOf(enemy);
  if (!e) return;
  e->LossHeartEnemy(damage);
  e->EffectWhenCatrigded(efx);
  if (e->heart <= 0 && targetToFire.get() == enemy) targetToFire.Reset();
}

// The version for ticks: it plays no hit effect and drops the lock itself only for an enemy
// already at 0 or below. A target of 3 heart hit for 5 is let go by the next tick at the latest.
void ParentFireCreacker::LossHeartTarget(float damage, SceneObject* enemy) {
  Enemy* e = EnemyOf(enemy);
  if (!e) return;
  if (e->heart > 0)
    e->LossHeartEnemy(damage);
  else
    targetToFire.Reset();
}

// The mode is remembered in nameTargetOldRotate, which CommonFireCreacker passes in again whenever
// the target is lost. An unknown name finds nothing.
SceneObject* ParentFireCreacker::ChoseTarget(const std::string& modeName) {
  ListEnemy();
  // Idle towers pass their own mode every frame: nothing to copy then.
  if (&modeName != &nameTargetOldRotate) nameTargetOldRotate = modeName;
  // Every mode finds nothing in an empty range.
  if (ListEnemyCollider.empty()) return nullptr;
  // The names differ in length, so each test is a length compare and one short inline compare.
  const std::string_view mode = modeName;
  if (mode == kNearestName) return TargetNearest();
  if (mode == kWeakName) return TargetWeak();
  if (mode == kStrongName) return TargetStrong();
  return nullptr;
}

void ParentFireCreacker::ListEnemy() {
  ListEnemyCollider.clear();
  // A level without a range entry leaves no positive radius, so the list stays empty and the tower
  // finds no target.
  const float radius = RangeNow() - epsilon - kQueryMargin;
  if (radius <= 0) return;
  std::vector<Collider2D*>& found = foundBuffer;
  rangeQuery_.Query(engine().physics(), object().position().xy(), radius, enemyLayerMask, found);
  for (Collider2D* f : found) ListEnemyCollider.emplace_back(f);
}

SceneObject* ParentFireCreacker::TargetNearest() {
  SceneObject* best = nullptr;
  float bestDistance = 0;
  const Vec2 here = object().position().xy();  // read once: no candidate moves the tower
  for (const Ref<Collider2D>& c : ListEnemyCollider) {
    Collider2D* shape = c.get();
    if (!shape) continue;
    const float d = Vec2::Distance(shape->object().position().xy(), here);
    if (!best || d < bestDistance) {
      best = &shape->object();
      bestDistance = d;
    }
  }
  // Only the nearest enemy is checked: if it has no heart left the answer is none, and
  // CommonFireCreacker asks again at the next update.
  return CheckHeartTargetEnemy(best);
}

namespace {

// The weak (sign 1) or strong (sign -1) search among enemies whose centre is inside the range.
SceneObject* ByHeart(const std::vector<Ref<Collider2D>>& list, const SceneObject& tower, float limit, float sign) {
  SceneObject* best = nullptr;
  float bestHeart = 0;
  const Vec2 here = tower.position().xy();  // read once: no candidate moves the tower
  for (const Ref<Collider2D>& c : list) {
    Collider2D* shape = c.get();
    if (!shape) continue;
    // This compares centres, like the sight test, so an enemy that only reaches in with its edge
    // is not picked here and dropped one update later.
    if (!(Vec2::Distance(shape->object().position().xy(), here) < limit)) continue;
    Enemy* e = ParentFireCreacker::EnemyOf(&shape->object());
    if (!e) continue;
    // The sign makes one compare serve both searches: with hearts 30 and 50, sign 1 keeps 30,
    // while sign -1 compares -50 with -30 and takes 50. On a tie the earlier entry stays.
    if (!best || sign * e->heart < sign * bestHeart) {
      best = &shape->object();
      bestHeart = e->heart;
    }
  }
  return best;
}

}  // namespace

SceneObject* ParentFireCreacker::TargetWeak() {
  // An enemy at 0 heart that is still listed wins the weak search; CheckHeartTargetEnemy refuses
  // it and the nearest is tried instead, as it is when no centre lies within the range.
  if (SceneObject* t = CheckHeartTargetEnemy(ByHeart(ListEnemyCollider, object(), RangeNow() - epsilon, 1))) return t;
  return TargetNearest();
}

SceneObject* ParentFireCreacker::TargetStrong() {
  if (SceneObject* t = CheckHeartTargetEnemy(ByHeart(ListEnemyCollider, object(), RangeNow() - epsilon, -1))) return t;
  return TargetNearest();
}

// A null argument comes back as null, so the searches can pass on their result without testing it.
SceneObject* ParentFireCreacker::CheckHeartTargetEnemy(SceneObject* enemy) const {
  Enemy* e = EnemyOf(enemy);
  return e && e->heart > 0 ? enemy : nullptr;
}

bool ParentFireCreacker::IsTargetInSights(float dis) const {
  SceneObject* t = targetToFire.get();
  if (!t) return false;
  return Distance2D(object(), *t) <= RangeNow() + dis;
}

// ---------------------------------------------------------------- aiming

void ParentFireCreacker::Rotation(SceneObject* target) {
  if (isTypeRotation) {
    if (!RotationFix(target)) isTypeRotation = false;
  } else if (SmootRotation(target) && IsTargetInSights(-epsilon)) {
    isTypeRotation = true;
  }
}

bool ParentFireCreacker::SmootRotation(SceneObject* target) {
  if (!target) return SmootRotationAt(nullptr, {}, {});
  return SmootRotationAt(target, object().position(), target->position());
}

bool ParentFireCreacker::SmootRotationAt(SceneObject* target, Vec3 here, Vec3 there) {
  // Remembers whom the turret is turning to. RotationFixAt accepts only this target, so after a
  // swap the turret has to turn to the new one first.
  targetRotatOld = target;
  isSmootRotation = true;
  isFire = false;
  if (!target) return false;
  // The turret turns in the map plane toward the goal by at most speedRotation degrees per second.
  float g = 0;
  if (SceneObject* turret = Turret()) {
    const float current = turret->angle();
    const float goal = FacingAngle(here, there);
    const float maxStep = engine().time.deltaTime * speedRotation;
    const float delta = DeltaAngle(current, goal);
    // Steps the short way round and lands exactly on the goal once it is within one step: at 350
    // with goal 20 and a step of 6 the turret goes to 356.
    turret->SetAngle(std::fabs(delta) <= maxStep ? goal : current + (delta > 0 ? maxStep : -maxStep));
    g = Wrap360(turret->angle());
  }
  // Bearing: the unsigned angle between the direction to the target and +y.
  const Vec2 dir = (there - here).xy();
  const float len = dir.Length();
  // Rounding can push the quotient just past 1, where acos gives no number, so it is clamped. A
  // target on the tower's own spot counts as straight up.
  const float b = len > 0 ? std::acos(std::clamp(dir.y / len, -1.0f, 1.0f)) * kRad2Deg : 0;
  // Left of the tower the turret angle equals the bearing; otherwise it is 360 minus it.
  // Compared round the circle, so a target straight above (g 0 against 360) locks too.
  const float expected = there.x < here.x ? b : 360 - b;
  return std::fabs(DeltaAngle(g, expected)) < kAimTolerance;
}

bool ParentFireCreacker::RotationFix(SceneObject* target) {
  if (!target || target != targetRotatOld.get()) {
    isSmootRotation = false;
    return false;
  }
  return RotationFixAt(target, object().position(), target->position());
}

bool ParentFireCreacker::RotationFixAt(SceneObject* target, Vec3 here, Vec3 there) {
  isSmootRotation = false;
  if (!target || target != targetRotatOld.get()) return false;
  if (SceneObject* turret = Turret()) turret->SetAngle(FacingAngle(here, there));
  isFire = true;
  return true;
}

// Reached through the enemy's call back; the next CommonFireCreacker then picks another target.
void ParentFireCreacker::targetInSubway() { targetToFire.Reset(); }

void ParentFireCreacker::SphereFire() {
  if (!sphereFire || sphereTextureHeight <= 0) return;
  // Pixels divided by pixels per unit give the sprite's height in world units: a height of 2 and a
  // range of 3 give scale 1.5. It must run again whenever levelIndex changes, as TimeDelayUplevel
  // does.
  const float s = RangeNow() / (sphereTextureHeight / kSpherePixelsPerUnit);
  sphereFire->SetLocalScale({s, s, 0});
}

void ParentFireCreacker::OnOffSphereFire(bool on) { Show(sphereFire, on); }

// ---------------------------------------------------------------- selection and the panel

void ParentFireCreacker::OnTap() {
  if (TutorialActive()) return;
  Select();
}

// Selects without the tutorial block in OnTap, so that the tutorial's own steps can open the
// panel.
void ParentFireCreacker::ClickTutorial() { Select(); }

void ParentFireCreacker::Select() {
  isChosed = true;
  // Tapping a tower that is already selected would otherwise leave two refresh routines running.
  if (cor_UpdateParameter) StopRoutine(cor_UpdateParameter);
  cor_UpdateParameter = StartRoutine(UpdateParameter());
  OnOffSphereFire(true);
}

// The panel itself stays open; callers that want it closed also call OnOffMenuButton(0).
void ParentFireCreacker::StopUpdateParameter() {
  isChosed = false;
  OnOffSphereFire(false);
  if (cor_UpdateParameter) StopRoutine(cor_UpdateParameter);
  cor_UpdateParameter = {};
}

void ParentFireCreacker::StopParameterUpdateTutorial() {
  StopUpdateParameter();
  if (MenuButtonParameter::instan) MenuButtonParameter::instan->OnOffMenuButton(0);
}

Routine ParentFireCreacker::UpdateParameter() {
  // The loop has no end of its own: StopUpdateParameter stops it. Changes of price, charge or
  // damage reach the panel with the next refresh.
  for (;;) {
    if (MenuButtonParameter* panel = MenuButtonParameter::instan) {
      const float damage = DamageNow();
      // At the top level there is no next value, so the current damage is passed for both.
      const float damageUp = levelIndex < kLevelCount - 1 ? At(damagePerLevel, levelIndex + 1) : damage;
      panel->ParameterFireCracker(name, nameTargetOldRotate, priceSell, moneyUpLevel, isUpleveling, hellFire,
                                  isHellFiring, levelIndex, damage, damageUp, multiDamageHellfire, holdHellfire,
                                  texFiedItem6);
    }
    co_await WaitForSeconds(kRefreshSeconds);
  }
}

// Until the panel has reached its place, taps on sell, upgrade and hell fire are ignored; the
// target mode buttons do not ask. A missing panel counts as not settled.
bool ParentFireCreacker::PanelSettled() const {
  MenuButtonParameter* panel = MenuButtonParameter::instan;
  if (!panel || !panel->menuButton || !panel->posMenuButtonAppear) return false;
  return Vec2::Distance(panel->menuButton->position().xy(), panel->posMenuButtonAppear->position().xy()) <= epsilon;
}

SceneObject* ParentFireCreacker::PickThrough(Camera* camera) {
  // Cleared first, so a pick that returns early leaves no hit from the tap before.
  hit = {};
  if (!camera || !camera->enabled() || !camera->object().activeInHierarchy()) return nullptr;
  const Vec2 p = engine().input.pointerPosition();
  if (!camera->ContainsScreenPoint(p)) return nullptr;
  if (!engine().picking().Raycast(camera->ScreenPointToRay(p), std::numeric_limits<float>::infinity(),
                                  camera->cullingMask, hit))
    return nullptr;
  return hit.object;
}

void ParentFireCreacker::ChooseFeature() {
  if (!isChosed || !engine().input.PointerDown()) return;
  // The panel's camera is asked first and a hit there ends in a return, so a tap on a button never
  // also counts as a tap on the map behind it.
  if (SceneObject* button = PickThrough(cameraButton)) {
    const std::string& n = button->name;
    const bool tutoItem6 = GameController::instan && GameController::instan->isTutoItem6;
    if (n == "ButtonSell") {
      if (PanelSettled() && !tutoItem6) SellFireCreaker();
    } else if (n == "ButtonUpgrade") {
      if (PanelSettled()) UpgreadeFireCeraker();
    } else if (n == "ButtonHellFire") {
      if (PanelSettled()) {
        WhenClickFireItem6();
        ChoseHellFire();
      }
    } else if (n == "ButtonTargetNearest") {
      ChoseTargetNearest();
    } else if (n == "ButtonTargetStrong") {
      ChoseTargetStrongest();
    } else if (n == "ButtonTargetWeakest") {
      ChoseTargetWeakest();
    } else if (n == "ButtonClosePanel") {
      // The panel's own close button does what a tap beside the tower does, with the same tutorial block.
      if (TutorialActive() || tutoItem6) return;
      StopUpdateParameter();
      if (MenuButtonParameter::instan) MenuButtonParameter::instan->OnOffMenuButton(0);
    }
    return;
  }
  if (TutorialActive() || (GameController::instan && GameController::instan->isTutoItem6)) return;
  if (SceneObject* other = PickThrough(cameraZommMove)) {
    if (other == &object() || other->IsChildOf(object())) return;  // tapped itself: stays selected
    Log::Write("Stop parameter");
    // Something else was tapped: this tower lets go but leaves the panel open, since another tower
    // selected by the same tap goes on using it.
    StopUpdateParameter();
    return;
  }
  StopUpdateParameter();
  if (MenuButtonParameter::instan) MenuButtonParameter::instan->OnOffMenuButton(0);
}

// ---------------------------------------------------------------- selling

void ParentFireCreacker::SellFireCreaker() {
  if (TutorialActive()) return;
  Sell();
  CallSoundSingle(clipButtonSell);
  StopUpdateParameter();
  if (MenuButtonParameter::instan) MenuButtonParameter::instan->OnOffMenuButton(0);
}

void ParentFireCreacker::Sell() {
  if (OnTutorialMap()) {
    --numberFireCrackerCurrent;
    // The count is kept from going below 0, and the tutorial is told when the last counted tower
    // is gone.
    if (numberFireCrackerCurrent <= 0) {
      numberFireCrackerCurrent = 0;
      if (Tutorial::instan) Tutorial::instan->AddFireCrackerNotFix();
    }
  }
  isSmootRotation = true;
  object().SetActive(false);  // hidden, not destroyed: its step, routines and firing stop
  if (GameController::instan) GameController::instan->AddMoney(At(priceSellEachLevel, levelIndex));
}

// ---------------------------------------------------------------- upgrading

void ParentFireCreacker::UpgreadeFireCeraker() {
  if ((Tutorial::instan && Tutorial::instan->isTutorialHellFireTarget) || isHellFiring) return;
  // An upgrade the money does not cover is refused out loud (the panel still closes, as after any choice).
  GameController* gc = GameController::instan;
  // This has to be read before UpLevel, which spends the money and sets isUpleveling. The tests
  // mirror those of UpLevel, so the refusal is shown when money is what is lacking.
  const bool refused = gc && levelIndex <= kTopUpgradeLevel && !isUpleveling && gc->GetMoney() < At(moneyUpEachLevel, levelIndex);
  StopUpdateParameter();
  if (MenuButtonParameter* panel = MenuButtonParameter::instan) {
    if (refused) panel->RefuseNotEnoughMoney();
    panel->OnOffMenuButton(0);
    panel->PateColorTextNormal(panel->textUpgrade);
  }
  if (OnTutorialMap()) UpgreadeTutorial(TypeTutorial::Updated);
  UpLevel();
}

void ParentFireCreacker::UpLevel() {
  GameController* gc = GameController::instan;
  if (isHellFiring || levelIndex > kTopUpgradeLevel || isUpleveling) return;
  const int price = At(moneyUpEachLevel, levelIndex);
  // The price is tested before anything changes and paid only afterwards, so a refused upgrade
  // costs nothing.
  if (!gc || !PayPrice(price, CostMode::Test)) return;
  CallSoundSingle(clipUpLevel);
  PayPrice(price, CostMode::Execute);
  targetToFire.Reset();
  isUpleveling = true;
  isSmootRotation = true;
  StartRoutine(TimeDelayUplevel());
}

Routine ParentFireCreacker::TimeDelayUplevel() {
  // The upgrade time of the level being left is split into kSteps equal waits, one for each number
  // shown.
  const float step = At(timeUpEachLevel, levelIndex) / kSteps;
  for (int k = 1; k <= kSteps; ++k) {
    if (textPhanTramUpLevel) textPhanTramUpLevel->text = std::to_string(k) + "%";
    co_await WaitForSeconds(step);
  }
  CallSoundSingle(clipUpComplete);
  isUpleveling = false;
  if (textPhanTramUpLevel) textPhanTramUpLevel->text.clear();
  // Switching off and on again restarts an effect that is still on from the upgrade before.
  Show(effectUplevel, false);
  Show(effectUplevel, true);
  // The old turret and body are fetched before levelIndex moves on, because the lookups follow it.
  // The new turret then takes over the old angle, so the aim does not jump.
  SceneObject* oldTurret = Turret();
  SceneObject* oldBody = At(fireCreackerObject, levelIndex);
  ++levelIndex;
  if (SceneObject* turret = Turret(); turret && oldTurret) turret->SetAngle(oldTurret->angle());
  Show(oldBody, false);
  Show(At(fireCreackerObject, levelIndex), true);
  priceSell = At(priceSellEachLevel, levelIndex);
  moneyUpLevel = At(moneyUpEachLevel, levelIndex);
  SphereFire();
  // Charging begins on reaching level index 1; later upgrades leave the charge as it is.
  if (levelIndex == 1) HellFireStart();
}

// ---------------------------------------------------------------- hell fire

void ParentFireCreacker::HellFireStart() {
  isHellFiring = false;
  hellFirePersend = 0;
  CancelInvoke(&ParentFireCreacker::HellFireReset);
  // A charge already running is stopped first, or two routines would raise the same counter.
  if (cor_HellFirePersend) StopRoutine(cor_HellFirePersend);
  cor_HellFirePersend = StartRoutine(HellFirePersend());
}

Routine ParentFireCreacker::HellFirePersend() {
  Show(objHellfire, false);
  // Read once, so an upgrade during the charge does not change its pace.
  const float step = At(timeHellfire, levelIndex) / kSteps;
  for (;;) {
    // hellFire trails the counter by one: on the first pass it is 0 while the counter goes to 1.
    // ChoseHellFire tests hellFire, while the end of this loop tests the counter.
    hellFire = hellFirePersend;
    ++hellFirePersend;
    co_await WaitForSeconds(step);
    if (hellFirePersend >= kChargeComplete) {
      Show(objHellfire, true);
      co_return;
    }
  }
}

void ParentFireCreacker::ChoseHellFire() {
  // Refused during an upgrade: the boost would be taken off the next level's damage.
  if (hellFire < kSteps || isHellFiring || isUpleveling) return;
  Show(objHellfire, false);
  CallSoundSingle(clipHellFire);
  HellFire();
  if (OnTutorialMap()) UpgreadeTutorial(TypeTutorial::Hellfired);
  if (MenuButtonParameter* panel = MenuButtonParameter::instan) panel->PateColorTextNormal(panel->textHellFire);
}

void ParentFireCreacker::HellFire() {
  if (hellFire < kSteps || isHellFiring || isUpleveling) return;
  hellFire = kSteps;
  isHellFiring = true;
  // The boost is written into the damage table itself: 10 with a factor of 3 reads 30 until
  // HellFireReset divides it back to 10. The level must not change in between, and UpLevel keeps
  // to that by refusing while isHellFiring is set.
  if (static_cast<size_t>(levelIndex) < damagePerLevel.size())
    damagePerLevel[static_cast<size_t>(levelIndex)] *= multiDamageHellfire;
  Show(objectPictureHellFire, true);
  holdHellfire = 0;
  HoldHellfire();  // the first hold tick at once, then one every 0.4 s
  // The first hold tick may already have ended the hell fire, and then no timer must be started.
  if (isHellFiring) InvokeRepeating(&ParentFireCreacker::HoldHellfire, kRefreshSeconds, kRefreshSeconds);
}

void ParentFireCreacker::HoldHellfire() {
  holdHellfire += kHoldPerTick;
  // Since the first tick comes at once, a hold of n ticks lasts n - 1 intervals.
  if (holdHellfire >= timeHoldHellfire) {
    CancelInvoke(&ParentFireCreacker::HoldHellfire);
    HellFireReset();
    holdHellfire = 0;
  }
}

// Ends the boost and starts the next charge from 0, so hell fire can be used again once that
// charge is full.
void ParentFireCreacker::HellFireReset() {
  Show(objectPictureHellFire, false);
  if (static_cast<size_t>(levelIndex) < damagePerLevel.size() && multiDamageHellfire != 0)
    damagePerLevel[static_cast<size_t>(levelIndex)] /= multiDamageHellfire;
  isHellFiring = false;
  hellFirePersend = 0;
  CancelInvoke(&ParentFireCreacker::HellFireReset);
  if (cor_HellFirePersend) StopRoutine(cor_HellFirePersend);
  cor_HellFirePersend = StartRoutine(HellFirePersend());
}

void ParentFireCreacker::FiredItem6(int perLoad) {
  hellFire = perLoad;
  isHellFiring = !isFire;
  texFiedItem6 = perLoad < kSteps ? "Loading" : "Click->Fire";
}

// ---------------------------------------------------------------- targeting mode buttons

void ParentFireCreacker::ChoseTargetNearest() {
  nameTargetOldRotate = TargetMode::nearest;
  CallSoundSingle(clipButtonTargetNearest);
  PateColorTarget(MenuButtonParameter::instan ? MenuButtonParameter::instan->textTargetNearest : nullptr);
  // Dropping the target makes CommonFireCreacker choose again under the new mode, even if the old
  // target is still in range.
  targetToFire.Reset();
}

void ParentFireCreacker::ChoseTargetStrongest() {
  nameTargetOldRotate = TargetMode::strong;
  CallSoundSingle(clipButtonTargetStrongest);
  PateColorTarget(MenuButtonParameter::instan ? MenuButtonParameter::instan->textTargetStrongest : nullptr);
  targetToFire.Reset();
}

void ParentFireCreacker::ChoseTargetWeakest() {
  // Of the three target modes only this one reports to the tutorial.
  if (OnTutorialMap()) UpgreadeTutorial(TypeTutorial::Chosetargeted);
  nameTargetOldRotate = TargetMode::weak;
  CallSoundSingle(clipButtonTargetWeakest);
  PateColorTarget(MenuButtonParameter::instan ? MenuButtonParameter::instan->textTargetWeak : nullptr);
  targetToFire.Reset();
}

void ParentFireCreacker::PateColorTarget(TextLabel* textColor) {
  if (MenuButtonParameter* panel = MenuButtonParameter::instan) {
    // The labels are reset first, so the colour of the mode chosen before does not stay. textColor
    // is null only when there is no panel, and then nothing is done.
    panel->ResetColorTextTarget();
    panel->PateColorTextCanChose(textColor);
  }
}

void ParentFireCreacker::CallSoundSingle(const AudioClip& c) {
  if (SoundManager::instan) SoundManager::instan->PlaySingle(c);
}

}  // namespace bm

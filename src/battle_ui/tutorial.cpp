// Tutorial lessons and tower requests on the first map; TutorialVideo's hint notes.
#include "battle_ui/tutorial.h"

#include <optional>

#include "battle/game_controller.h"
#include "battle_ui/button_game.h"
#include "battle_ui/buy_bar.h"
#include "battle_ui/ui_game.h"
#include "enemies/enemy.h"
#include "engine/animator.h"
#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/physics2d.h"
#include "engine/presentation.h"
#include "engine/shape_renderer.h"
#include "engine/scene_object.h"
#include "towers/fire_straight.h"
#include "towers/parent_fire_creacker.h"
#include "util/stored_values.h"
#include "util/time_util.h"

namespace bm {
namespace {

constexpr float kUpdateHandDelay = 0.4f;
constexpr float kHellfireHandDelay = 0.4f;
constexpr float kTargetHandDelay = 0.46f;
constexpr float kFirstRequestCheck = 9;
constexpr float kCheckInterval = 1;
constexpr float kHandTapRadius = 0.45f;  // world units around a tower hand's tip that count as its tap

void SetMoveFlag(SceneObject* hand, bool on) {
  if (!hand) return;
  if (auto* anim = hand->GetComponent<Animator>()) anim->SetBool("isMove", on);
}

// Recurses through the whole subtree, so that every part of the hand lands on one layer. The
// object must not be null; SetHandLayer checks that.
void SetLayerDeep(SceneObject* o, int layer) {
  o->SetLayer(layer);
  for (size_t i = 0; i < o->ChildCount(); ++i) SetLayerDeep(o->GetChild(i), layer);
}

// Where the screen camera shows a map point: the map camera's pixel read back on the screen layer.
std::optional<Vec3> ScreenLayerPointOver(Engine& e, Vec3 mapPoint) {
  Camera* map = e.mainCamera();
  SceneObject* uiObject = e.Find("CameraButton");
  Camera* ui = uiObject ? uiObject->GetComponent<Camera>() : nullptr;
  if (!map || !ui) return std::nullopt;
  Vec3 pixel = map->WorldToScreenPoint(mapPoint);
  // Only the pixel's x and y carry over, and z is then flattened to 0, because the map camera's
  // depth means nothing on the screen layer.
  Vec3 p = ui->ScreenToWorldPoint({pixel.x, pixel.y, 0});
  p.z = 0;
  return p;
}

}  // namespace

// ---------------------------------------------------------------- start, pauses, hands

void Tutorial::Start() {
  isTutorialFinish = false;
  ParentFireCreacker::numberFireCrackerCurrent = 0;
  FireCrackerNormal::clickIndex = 0;
  if (!GameController::instan || !IsTutorialMap(GameController::instan->mapIndex)) {
    engine().Destroy(&object());
    return;
  }
  if (obj_Hand) obj_Hand->SetActive(false);
  if (obj_Caption) obj_Caption->SetActive(false);
  InvokeRepeating(&Tutorial::CheckEnemyToAddFireCracker, kFirstRequestCheck, kCheckInterval);
}

// The caption follows the hand: beside its tip on the screen layer, on the side with more room.
void Tutorial::Update() { PlaceCaption(); }

std::string Tutorial::CaptionNow() const {
  if (obj_Hand && obj_Hand->activeInHierarchy()) {
    if (!handMarker_) return captionTapTower;
    if (handMarker_ == tra_PosUpdate) return captionUpgrade;
    if (handMarker_ == tra_PosHellfire) return captionHellFire;
    if (handMarker_ == tra_TargetWeakest) return captionWeakest;
    return captionAirStrike;
  }
  const GameController* gc = GameController::instan;
  if (gc && gc->objHand && gc->objHand->activeInHierarchy()) return captionPlace;
  return "";
}

void Tutorial::PlaceCaption() {
  if (!obj_Caption) return;
  const std::string text = CaptionNow();
  if (text.empty()) {
    if (obj_Caption->activeSelf()) obj_Caption->SetActive(false);
    return;
  }
  // A moving hand (the air strike's drag, the help hand's) keeps its caption at where it starts.
  const bool tutorialHand = obj_Hand && obj_Hand->activeInHierarchy();
  const SceneObject* anchor = tutorialHand ? (handMarker_ == tra_Fly && tra_Fly ? tra_Fly : obj_Hand)
                                           : engine().Find("Button_BuyFireCreacker1");
  if (!anchor) return;
  Vec3 at = anchor->position();
  if (anchor->layer() != layer::UI)
    if (auto p = ScreenLayerPointOver(engine(), at)) at = *p;
  const float halfWidth = 0.15f + 0.048f * static_cast<float>(text.size());
  if (auto* label = obj_Caption->GetComponent<TextLabel>()) label->text = text;
  if (auto* plate = obj_Caption->GetComponent<ShapeRenderer>()) plate->size = {2 * halfWidth, 0.34f};
  // Beside the tip on the side towards the screen's middle, clear of the hand's picture (below and
  // right of the tip): right of a panel button's whole width, above a card.
  SceneObject* uiObject = engine().Find("CameraButton");
  const Vec3 middle = uiObject ? uiObject->position() : Vec3{};
  const bool panelButton = tutorialHand && handMarker_ && handMarker_ != tra_Fly;
  Vec3 to;
  if (panelButton) to = {at.x + 1.2f + halfWidth, at.y, 0};
  else if (!tutorialHand || handMarker_ == tra_Fly) to = {at.x + (at.x > middle.x ? -halfWidth : halfWidth) - 0.3f, at.y + 0.95f, 0};
  else to = {at.x + (at.x > middle.x ? -(halfWidth + 0.25f) : halfWidth + 0.25f), at.y + 0.32f, 0};
  obj_Caption->SetPosition(to);
  if (!obj_Caption->activeSelf()) obj_Caption->SetActive(true);
}

void Tutorial::TogglePause() {
  if (ButtonGame::instan) ButtonGame::instan->PauseGame(pauseTutorial);
}

void Tutorial::SetHandLayer(int layer) {
  if (obj_Hand) SetLayerDeep(obj_Hand, layer);
}

void Tutorial::OnHand(Vec3 pos) {
  if (engine().time.timeScale != 0) TogglePause();
  isTutorial = true;
  isFireCrackerNormal = true;
  handMarker_ = nullptr;
  if (!obj_Hand) return;
  SetHandLayer(handLayerMap);
  obj_Hand->SetLocalScale({handScale, handScale, 1});
  obj_Hand->SetPosition(pos);
  obj_Hand->SetActive(true);
}

// The marker and its layer must be set after OnHand, which clears handMarker_ and puts the hand on
// the map layer. A null marker leaves everything as it was.
void Tutorial::PointAt(SceneObject* marker) {
  if (!marker) return;
  OnHand(marker->position());
  handMarker_ = marker;
  SetHandLayer(marker->layer());
}

void Tutorial::OffHand() {
  if (engine().time.timeScale == 0) TogglePause();
  isTutorialHellFireTarget = false;
  isTutorial = false;
  handMarker_ = nullptr;
  if (obj_Hand) obj_Hand->SetActive(false);
  SetMoveFlag(obj_Hand, false);
}

void Tutorial::ResetFix() {
  if (engine().time.timeScale == 0) TogglePause();
  isAddFireCracker = false;
}

bool Tutorial::TapAtHand(Vec2 screenPoint) {
  if (!isTutorial || handMarker_ || !obj_Hand || !obj_Hand->activeInHierarchy()) return false;
  Camera* map = engine().mainCamera();
  if (!map || map->orthographicSize <= 0) return false;
  const float reach = kHandTapRadius * engine().screenSize.y / (2 * map->orthographicSize);
  if (Vec2::Distance(map->WorldToScreenPoint(obj_Hand->position()).xy(), screenPoint) > reach) return false;
  for (Collider2D* c : engine().physics().OverlapCircleAll(obj_Hand->position().xy(), 0.1f, Layers::MaskOf(layer::FireCreacker)))
    if (auto* gun = c->object().GetComponentInParent<FireCrackerNormal>()) {
      gun->OnTap();
      return true;
    }
  return false;
}

// ---------------------------------------------------------------- lesson notifications

void Tutorial::ClickIndex(TypeTutorial type, Vec3 posChoseFireCracker) {
  // Once the last lesson began no hand may come back: nothing would ever take it away.
  if (isTutorialFinish) return;
  if (type == TypeTutorial::ChoseFirecracker) OnHand(posChoseFireCracker);
}

void Tutorial::ClickIndex(TypeTutorial type) {
  if (isTutorialFinish) return;
  switch (type) {
    case TypeTutorial::Update:
      // Raised before the routine's 0.4 s delay, so code reading the flag already sees the lesson
      // as running.
      isTutorial = true;
      TutorialUpdate();
      break;
    case TypeTutorial::Hellfire: TutorialHellfire(); break;
    case TypeTutorial::Chosetarget: TutorialTargetWeakest(); break;
    case TypeTutorial::Updated:
    case TypeTutorial::Hellfired: OffHand(); break;
    case TypeTutorial::Chosetargeted:
      OffHand();
      TutorialFly();
      break;
    // Ignored here because this lesson needs a position, which only the other overload receives.
    case TypeTutorial::ChoseFirecracker: break;
  }
}

void Tutorial::TutorialUpdate() { StartRoutine(TutoUpdate()); }
void Tutorial::TutorialHellfire() { StartRoutine(TutoHellfire()); }
void Tutorial::TutorialTargetWeakest() { StartRoutine(TutoTarget()); }

// The hand routines run on real time: the game is paused while a hand is up.
Routine Tutorial::TutoUpdate() {
  co_await TimeUtil::WaitForRealSeconds(kUpdateHandDelay);
  PointAt(tra_PosUpdate);
}

Routine Tutorial::TutoHellfire() {
  co_await TimeUtil::WaitForRealSeconds(kHellfireHandDelay);
  // OffHand clears both flags set below, so it has to come first. It also restarts a stopped
  // clock, which PointAt stops again.
  OffHand();
  isTutorialHellFireTarget = true;
  isTutorial = true;
  PointAt(tra_PosHellfire);
}

Routine Tutorial::TutoTarget() {
  co_await TimeUtil::WaitForRealSeconds(kTargetHandDelay);
  OffHand();
  isTutorialHellFireTarget = true;
  isTutorial = true;
  PointAt(tra_TargetWeakest);
}

// ---------------------------------------------------------------- tower requests

int Tutorial::GetHellMin() const {
  // The more towers stand, the tougher the enemies must be: with two towers a request needs health
  // above 68. The repeating check stops at three towers, so it uses only the first three cases.
  switch (ParentFireCreacker::numberFireCrackerCurrent) {
    case 0: return 0;
    case 1: return 10;
    case 2: return 68;
    case 3: return 258;
    case 4: return 300;
    default: return hellNull;
  }
}

bool Tutorial::IsTargetWithHeltMin(int hellMin) const {
  const std::vector<Collider2D*> near =
      engine().physics().OverlapCircleAll(object().position().xy(), kRequestRadius, layerMaskEnemy);
  // Three strong enemies are needed, so two or fewer colliders settle it early.
  if (near.size() <= 2) return false;
  int strong = 0;
  for (Collider2D* c : near) {
    const Enemy* e = c->object().GetComponent<Enemy>();
    // The count rises only for enemies that pass the health test. With hellMin 10 and healths 10,
    // 11, 40 and 50, the 10 is skipped and the 50 is the third, which returns true.
    if (e && e->heart > hellMin && ++strong > 2) return true;
  }
  return false;
}

void Tutorial::CheckEnemyToAddFireCracker() {
  // Once either limit is passed the check cancels itself and does not resume by itself.
  if (FireCrackerNormal::clickIndex > 2 || ParentFireCreacker::numberFireCrackerCurrent >= 3) {
    CancelInvoke(&Tutorial::CheckEnemyToAddFireCracker);
    return;
  }
  GameController* gc = GameController::instan;
  if (!gc || gc->GetMoney() < kMinMoneyRequest) return;
  const int t = GetHellMin();
  if (t == hellNull) return;
  if (IsTargetWithHeltMin(t)) AddFireCrackerNotFix();
}

void Tutorial::AddFireCrackerNotFix() {
  // After the lessons a request would pause the game under the tutorial with nothing to lift it.
  if (isTutorialFinish) return;
  Log::Write(" Them phao not fix");
  isAddFireCracker = true;
  if (engine().time.timeScale != 0) TogglePause();
  // A value above 2 would make the repeating check cancel itself, so going back to 0 keeps it
  // alive.
  FireCrackerNormal::clickIndex = 0;
  GameController* gc = GameController::instan;
  if (gc) gc->OnHandTest();
  // No free spot to show: nothing can be asked for, so the game goes on.
  if (!gc || gc->isOffHand) ResetFix();
}

// ---------------------------------------------------------------- air-strike lesson

void Tutorial::TutorialFly() { InvokeRepeating(&Tutorial::CheckEnemyForFly, kCheckInterval, kCheckInterval); }

void Tutorial::CheckEnemyForFly() {
  ButtonBuyBar* bar = ButtonBuyBar::instan;
  // The strike must be fully charged; until then the check simply runs again a second later.
  if (!bar || bar->percentageFireFight < 100) return;
  // Without the watched marker the full charge alone starts the lesson.
  if (ifly >= 0 && static_cast<size_t>(ifly) < lis_TraCheckEnemy.size() && lis_TraCheckEnemy[static_cast<size_t>(ifly)]) {
    const Vec2 at = lis_TraCheckEnemy[static_cast<size_t>(ifly)]->position().xy();
    int strong = 0;
    for (Collider2D* c : engine().physics().OverlapCircleAll(at, radiusCheckEnemy, layerMaskEnemy))
      if (const Enemy* e = c->object().GetComponent<Enemy>(); e && e->heart > kFlyHeart) ++strong;
    // One enemy is enough, but its health must exceed 268: exactly 268 does not count.
    if (strong == 0) return;
  }
  // This blocks later ClickIndex calls, but not the hand below, because PointAt does not read the
  // flag.
  isTutorialFinish = true;
  // Must precede MoveHandFly, which returns at once unless isTutorial is set.
  PointAt(tra_Fly);
  isTutoFly = true;
  MoveHandFly();
  CancelInvoke(&Tutorial::CheckEnemyForFly);
}

void Tutorial::MoveHandFly() {
  if (!obj_Hand || !tra_Fly || !isTutorial) return;
  // The drag ends over the watched road point as the screen shows it now (the window may have changed).
  if (tra_FlyMove && ifly >= 0 && static_cast<size_t>(ifly) < lis_TraCheckEnemy.size() && lis_TraCheckEnemy[static_cast<size_t>(ifly)])
    if (auto p = ScreenLayerPointOver(engine(), lis_TraCheckEnemy[static_cast<size_t>(ifly)]->position())) tra_FlyMove->SetPosition(*p);
  obj_Hand->SetLocalScale({kFlyHandScale, kFlyHandScale, 1});
  obj_Hand->SetPosition(tra_Fly->position());
  SetMoveFlag(obj_Hand, false);
  if (UiGame* ui = UiGame::instan; ui && tra_FlyMove) {
    Ref<Tutorial> self(this);
    ui->moveFinish = [self] {
      if (Tutorial* t = self.get()) t->MoveHandFly();
    };
    ui->MoveTowarPos(obj_Hand, tra_FlyMove, speedMoveHand);
  }
}

void Tutorial::StopFlyDemonstration() {
  if (UiGame* ui = UiGame::instan) {
    ui->moveFinish = nullptr;
    ui->StopMoveTowarPos();
  }
  if (obj_Hand) obj_Hand->SetLocalScale({handScale, handScale, 1});
}

void Tutorial::OffHandFly() {
  StopFlyDemonstration();
  OffHand();
  // The lessons are over: a help hand a slow tower raised goes with them.
  if (GameController* gc = GameController::instan; gc && !gc->isOffHand) gc->OffHand();
}

// ---------------------------------------------------------------- hint notes

void TutorialVideo::DisplayNote(TypeNote type) {
  OffAllNote();
  SceneObject* note = type == TypeNote::noteSetting   ? obj_NoteSetting
                      : type == TypeNote::noteGetMoney ? obj_NoteGetMoney
                                                       : obj_NoteGetHelth;
  if (note) note->SetActive(true);
  if (type != TypeNote::noteSetting) return;
  // The note beside the gear fades; the dot on the gear keeps the news until the panel opens.
  if (obj_DotSetting) obj_DotSetting->SetActive(true);
  if (fade_) StopRoutine(fade_);
  fade_ = StartRoutine(FadeNoteSetting());
}

Routine TutorialVideo::FadeNoteSetting() {
  co_await TimeUtil::WaitForRealSeconds(kNoteSettingSeconds);
  if (obj_NoteSetting) obj_NoteSetting->SetActive(false);
}

void TutorialVideo::OffAllNote() {
  for (SceneObject* n : {obj_NoteSetting, obj_NoteGetMoney, obj_NoteGetHelth, obj_DotSetting})
    if (n) n->SetActive(false);
}

}  // namespace bm

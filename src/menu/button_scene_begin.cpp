// ButtonSceneBegin: one frame of menu input (taps, Back, pop-up), the choice of a map and the idle advert.
#include "menu/button_scene_begin.h"

#include <cmath>
#include <limits>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "menu/controller_sene_begin.h"
#include "menu/set_animation_next_scene.h"
#include "platform/application.h"
#include "services/ad_mob_class.h"
#include "services/links.h"
#include "services/online_manager.h"
#include "services/service_config.h"
#include "sound/sound_scene_begin.h"
#include "util/stored_values.h"
#include "util/time_util.h"

namespace bm {
namespace {

// Turns each frame's pointer and Back input into menu actions. Update counts presses, restarts the
// idle wait on a release, toggles the quit pop-up on Back, then casts a ray and acts on the object
// hit. While the pop-up is away from its hiding place it takes the taps; otherwise a press and
// release on an unlocked icon lead to Choose, which stores the map number, starts the closing
// animation and locks Update. Waits and glides run as routines beside Update.
constexpr float kSamePlace = 0.00001f;

bool IsServiceButton(const std::string& n) {
  return n == "ClickIcon" || n == "OffThisPobup" || n == "DownloadBrakmoor2" || n == "TakeScreenShot" || n == "Leaderboard";
}

Animator* AnimatorOf(SceneObject* o) { return o ? o->GetComponent<Animator>() : nullptr; }

}  // namespace

int ButtonSceneBegin::MapNumberOf(const std::string& name) {
  // Six digits at most keep n within 999999, so it cannot overflow; "12" gives 1, then 1 * 10 + 2
  // = 12.
  if (name.empty() || name.size() > 6) return 0;
  int n = 0;
  for (char c : name) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + (c - '0');
  }
  return n;
}

bool ButtonSceneBegin::MapOpen(const Prefs& prefs, int d, int mapCount) {
  if (d < 1 || d > mapCount) return false;
  return d <= UnlockedMap(prefs, mapCount + 1);
}

void ButtonSceneBegin::Start() {
  if (isBackFromGamePlay)
    if (Animator* a = AnimatorOf(SelectMap)) a->SetBool("isSelectMap", true);
}

void ButtonSceneBegin::OnApplicationPause(bool paused) {
  if (!paused) ShowFullBanner();
}

void ButtonSceneBegin::ShowFullBanner() {
  ++fullBannerCount;
  // The advert controller may be missing (a menu started on its own): then there is nothing to show.
  if (AdMobClass::instan) AdMobClass::instan->ShowFullBanner();
  Log::Write("Menu: full-screen advert");
}

Routine ButtonSceneBegin::CheckTouchScreen() {
  co_await TimeUtil::WaitForRealSeconds(kIdleAdvertSeconds);
  // A press during the wait raises the count, so a pointer still held when the time runs out holds
  // the advert back; its release starts a new wait.
  if (checkClickWhenPause <= 0) ShowFullBanner();
}

Routine ButtonSceneBegin::PobQuitGame(Ref<SceneObject> tPos) {
  // The step is per frame, not per second: a distance of 1 shrinks to 0.32, then to about 0.10,
  // and falls below kSamePlace after 11 frames.
  while (pobUp && tPos && Vec3::Distance(pobUp->position(), tPos->position()) >= kSamePlace) {
    const Vec3 p = pobUp->position();
    pobUp->SetPosition(p + (tPos->position() - p) * kPobUpFactor);
    co_await WaitOneFrame{};
  }
  if (pobUp && tPos) pobUp->SetPosition(tPos->position());
}

void ButtonSceneBegin::PlaySoundSingle(const AudioClip& clip) {
  if (SoundSceneBegin::instan) SoundSceneBegin::instan->PlaySingle(clip);
}

bool ButtonSceneBegin::PobUpHidden() const {
  // A missing pop-up or marker counts as hidden, so the menu stays usable; a pop-up still gliding
  // away counts as shown and keeps taps from the map list.
  return !pobUp || !posEnablePobUp || Vec3::Distance(pobUp->position(), posEnablePobUp->position()) < kSamePlace;
}

bool ButtonSceneBegin::Cast(RaycastHit& out) const {
  // A true result also guarantees a camera, which Update relies on when it uses cameraView after
  // the cast.
  if (!cameraView || !cameraView->enabled()) return false;
  const Vec2 p = engine().input.pointerPosition();
  if (!cameraView->ContainsScreenPoint(p)) return false;
  return engine().picking().Raycast(cameraView->ScreenPointToRay(p), std::numeric_limits<float>::infinity(),
                                    cameraView->cullingMask, out);
}

void ButtonSceneBegin::MovePobUp(SceneObject* to) {
  // The earlier glide must end first, or two routines would pull the pop-up towards different
  // places.
  StopRoutine(corPobUpQuit);
  corPobUpQuit = StartRoutine(PobQuitGame(to));
}

void ButtonSceneBegin::Update() {
  if (isLoadScene) return;
  Engine& e = engine();
  const Input& in = e.input;
  const bool down = in.PointerDown();
  if (down) {
    pressSeen_ = true;
    checkClickWhenPause += 1;
    RaycastHit first;
    if (Cast(first) && IsServiceButton(first.object->name)) return;  // those buttons act on their own
  }
  // A release, the wheel and any key are a player at work: the idle advert waits again.
  // A release whose press a card took (the tap that closed it) is the card's, not the player's work here.
  const bool released = in.PointerUp() && pressSeen_;
  if (in.PointerUp()) pressSeen_ = false;
  if (released || in.mouseScrollDelta() != 0 || in.AnyKeyDown() || in.GetBackDown()) {
    StopRoutine(corCheckShowFull);
    checkClickWhenPause = 0;
    corCheckShowFull = StartRoutine(CheckTouchScreen());
  }
  const float now = static_cast<float>(e.time.time);
  if (now > t1 && in.GetBackDown()) {
    t1 = now + kBackKeyRepeat;
    if (PobUpHidden()) {
      MovePobUp(posAppearPobUp);
      isChoseMap = false;
    } else {
      MovePobUp(posEnablePobUp);
    }
  }

  if (!Cast(hit)) return;
  const Vec3 p = cameraView->ScreenToWorldPoint(Vec3(in.pointerPosition(), 0));
  SceneObject& o = *hit.object;
  if (!PobUpHidden()) {
    if (!down) return;
    if (o.name == "Yes") {
      Application::Quit();
    } else if (o.name == "Moregame") {
      OnlineManager::MoreGame();
    } else {
      MovePobUp(posEnablePobUp);
    }
    return;
  }

  if (down) {
    if (o.name == "ButtonPlay") {
      if (hit.collider) hit.collider->SetEnabled(false);
      PlaySoundSingle(clipButton);
      if (Animator* a = AnimatorOf(SelectMap)) a->SetBool("isSelectMap", true);
    } else {
      posMouseOld = p;
      isChoseMap = true;
    }
  }
  SetAnimationNextScene* opened = SetAnimationNextScene::instan;
  if (!opened || !opened->isSelectMap || !in.PointerUp() || !isChoseMap) return;
  if (!(std::fabs(p.x - posMouseOld.x) < kChoiceSlack && std::fabs(p.y - posMouseOld.y) < kChoiceSlack)) return;
  if (o.name == "Brakmoor99") {
    OpenLink(ServiceSettings().siblingPage);
    return;
  }
  isChoseMap = false;
  const int d = MapNumberOf(o.name);
  if (!MapOpen(e.prefs(), d, mapCount)) return;  // not a map icon, or a map still locked: nothing to choose
  Animator* list = AnimatorOf(SelectMap);
  if (!list || !list->GetBool("isSelectMap")) return;
  // A map whose file was refused says so on its icon and opens nothing.
  if (static_cast<size_t>(d) <= mapUnavailable.size() && mapUnavailable[static_cast<size_t>(d - 1)]) return;
  Choose(o, d);
}

void ButtonSceneBegin::Choose(SceneObject& icon, int d) {
  PlaySoundSingle(clipButton);
  if (target) {
    target->SetPosition(icon.position());
    if (Animator* a = AnimatorOf(target)) a->SetBool("isClicktarget", true);
  }
  if (Animator* a = AnimatorOf(SelectMap)) a->SetBool("isClose", true);
  isLoadScene = true;
  StoreMapToPlay(engine().prefs(), d);
  StartRoutine(SceneChangeFallback());
}

// The closing animation's end loads the loading scene; if that event never comes, this does.
Routine ButtonSceneBegin::SceneChangeFallback() {
  co_await TimeUtil::WaitForRealSeconds(kSceneFallbackSeconds);
  // The instance may be gone after the wait, and a load already requested leaves nothing to do.
  if (SetAnimationNextScene* s = SetAnimationNextScene::instan; s && !s->loadRequested()) {
    Log::Warning("Menu: the map list's closing animation did not end; loading the battle anyway");
    s->WhenCloseLoadScenePlay();
  }
}

}  // namespace bm

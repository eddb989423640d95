// ButtonGame: HUD buttons, the pause owner rule, the panel tap dispatcher, scene changes and rewards.
#include "battle_ui/button_game.h"

#include <limits>

#include "battle/enemy_move_controller.h"
#include "battle/game_controller.h"
#include "battle_ui/buy_bar.h"
#include "battle_ui/tutorial.h"
#include "engine/engine.h"
#include "menu/button_scene_begin.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/random.h"
#include "engine/shape_renderer.h"
#include "services/safe_call.h"
#include "services/ad_korvi.h"
#include "services/ad_mob_class.h"
#include "services/online_manager.h"
#include "services/screen_shot.h"
#include "services/service_config.h"
#include "services/service_manager.h"
#include "services/service_overlay.h"
#include "platform/services.h"
#include "sound/sound_manager.h"
#include "util/time_util.h"
#include "util/stored_values.h"

namespace bm {
namespace {

// The clock stands at 0 while paused and at 1 or 2 while running, so this threshold separates the
// two states without an exact comparison. PauseGame, ButtonPause and ButtonFaster all choose their
// direction by it.
constexpr float kRunning = 0.1f;  // a time scale at or above this counts as running

// Falls back to the wave controller's own instance when there is no game controller. The result
// can still be null, so callers test it before use.
EnemyMoveController* Waves() {
  return GameController::instan ? GameController::instan->Waves() : EnemyMoveController::instan;
}

// True only when the controller and the tutorial both exist, which is why callers may read
// Tutorial::instan without a test of their own once this has returned true.
bool TutorialOwnsMap1() {
  return GameController::instan && IsTutorialMap(GameController::instan->mapIndex) && Tutorial::instan &&
         Tutorial::instan->isTutorial;
}

bool VideoLoaded() { return AdKorvi::instan && AdKorvi::instan->isLoadVideo(); }

void Note(TypeNote type) {
  if (TutorialVideo::instan) TutorialVideo::instan->DisplayNote(type);
}

void OffAllNote() {
  if (TutorialVideo::instan) TutorialVideo::instan->OffAllNote();
}

TextLabel* LabelOf(SceneObject& o) {
  if (auto* t = o.GetComponent<TextLabel>()) return t;
  return o.GetComponentInChildren<TextLabel>();
}

}  // namespace

// ---------------------------------------------------------------- lifecycle

void ButtonGame::Awake() {
  // An object that fails to claim the instance leaves the static flag alone, because the flag
  // belongs to the battle of the object that holds it.
  if (!ClaimInstan()) return;
  // The flag is static and outlives a scene, so a new battle has to clear the press left by the
  // last one.
  isClickWave = false;
}

void ButtonGame::OnDestroy() {
  // Clears the flag when this object is the registered one or none is registered. A surplus copy
  // being destroyed must not wipe the press recorded for the live battle.
  if (instan == this || !instan) isClickWave = false;
}

void ButtonGame::Start() {
  // The time scale belongs to the engine and not to the scene, so a reload from a pause or from
  // double speed would otherwise carry over. It also matches the initial timeScaleFaster of 1.
  engine().time.timeScale = 1;
  currentMap = StoredMap(engine().prefs());
  if (LEADERBOARD_ID.empty()) LEADERBOARD_ID = AdMobLeaderBoard::LEADERBOARD_ID();
  // The buy buttons and item charges set themselves up in ButtonBuyBar's own start step.
  Ref<ButtonGame> self(this);
  // Binds one HUD button to one member function. A button that is not set is skipped, and an
  // existing ButtonClick is reused so that a tap does not run two handlers.
  auto registerClick = [&](SceneObject* button, void (ButtonGame::*op)()) {
    if (!button) return;
    auto* click = button->GetComponent<ButtonClick>();
    if (!click) click = button->AddComponent<ButtonClick>();
    // The handler holds a Ref instead of a plain pointer and asks it on each tap, so a tap that
    // arrives after this object is gone does nothing.
    click->onClick = [self, op] {
      if (ButtonGame* b = self.get()) (b->*op)();
    };
  };
  registerClick(buttonPause, &ButtonGame::ButtonPause);
  registerClick(buttonFaster, &ButtonGame::ButtonFaster);
  registerClick(buttonWave, &ButtonGame::ButtonWave);
  registerClick(buttonSetting, &ButtonGame::ButtonSetting);
}

void ButtonGame::OnApplicationPause(bool paused) {
  // Only the switch to the background acts. Coming back changes nothing, so the player resumes the
  // game by hand.
  if (paused) ButtonSetting();
}

// ---------------------------------------------------------------- helpers

void ButtonGame::Click() {
  if (SoundManager::instan) SoundManager::instan->PlaySingle(clipButton);
}

void ButtonGame::SetSprite(SceneObject* button, const std::string& sprite) {
  if (!button) return;
  if (auto* s = button->GetComponent<SpriteRenderer>()) s->sprite = sprite;
}

// Reports a miss for a camera that is absent, disabled or inactive and for a pointer outside its
// part of the screen. The culling mask limits the ray to what that camera draws, so one bar's
// camera does not pick another layer's objects.
bool ButtonGame::Cast(Camera* camera, RaycastHit& hit) const {
  if (!camera || !camera->enabled() || !camera->object().activeInHierarchy()) return false;
  const Vec2 p = engine().input.pointerPosition();
  if (!camera->ContainsScreenPoint(p)) return false;
  return engine().picking().Raycast(camera->ScreenPointToRay(p), std::numeric_limits<float>::infinity(),
                                    camera->cullingMask, hit);
}

// ---------------------------------------------------------------- pause, speed, settings, wave

void ButtonGame::PauseGame(const std::string& pauseType) {
  if (!typePauseOld.empty()) {
    // Returning here leaves both the owner and the clock untouched. With buttonSetting holding the
    // pause, a call for endGame changes nothing.
    if (pauseType != typePauseOld) return;  // another owner holds the pause
    typePauseOld.clear();
  } else {
    typePauseOld = pauseType;
  }
  // The direction comes from the clock and not from the owner's name, so the owner and the time
  // scale must change only in step.
  Clocks& t = engine().time;
  if (t.timeScale >= kRunning) {
    // Keeps the speed for the resume: paused at 2, timeOld becomes 2 and the same owner's second
    // call sets the clock back to 2 instead of 1.
    timeOld = t.timeScale;
    t.timeScale = 0;
    if (obj_TackScreenShot) obj_TackScreenShot->SetActive(true);
    if (SoundManager::instan) SoundManager::instan->StopAllSoundLoop();
  } else {
    if (obj_TackScreenShot) obj_TackScreenShot->SetActive(false);
    t.timeScale = timeOld;
  }
}

void ButtonGame::ButtonPause() {
  if (GameController::isEndGame) return;
  // Another owner's pause (a panel, a hand) is lifted by that owner, never by the pause button; a
  // tutorial hand takes the only tap that counts.
  if (!typePauseOld.empty() && typePauseOld != PauseType::buttonPause) return;
  // Until isTutoFly is set, the tutorial keeps the clock to itself on its map.
  if (TutorialOwnsMap1() && !Tutorial::instan->isTutoFly) return;
  Click();
  if (engine().time.timeScale >= kRunning) {
    SetSprite(buttonPause, textureUIButton.textureUIButtonClicked.buttonPauseOff);
    isPause = false;
    // Each pause starts its own count of touches, which Update raises and CheckTouchScreen reads
    // when its wait ends.
    checkClickWhenPause = 0;
    framePaused = engine().time.frameCount;
    // Pausing, resuming and pausing again within the wait would otherwise leave the first timer
    // running, and it would judge the second pause too early.
    StopRoutine(checkTimePause);
    checkTimePause = StartRoutine(CheckTouchScreen());
  } else {
    SetSprite(buttonPause, textureUIButton.textureUIButtonDefault.buttonPauseOn);
    isPause = true;
  }
  // The toggle comes last because the branch above reads the time scale as it was before the
  // press. Calling it earlier would swap the two pictures and the isPause flag.
  PauseGame(PauseType::buttonPause);
}

Routine ButtonGame::CheckTouchScreen() {
  // Must be a wait in real time, since game time does not advance while the clock is stopped.
  co_await TimeUtil::WaitForRealSeconds(kPauseAdvertSeconds);
  // A timer is not stopped on resume, so the clock is checked again here: a pause lifted after 3
  // of the 8 seconds finds a running clock and shows nothing. One touch during the pause also
  // cancels the advert.
  if (checkClickWhenPause <= 0 && engine().time.timeScale == 0 && AdMobClass::instan) AdMobClass::instan->ShowFullBanner();
}

// The guarded way to the panel, used by the button, the Back key and the switch to the background.
// The tutorial and help hand checks live here and the battle's own checks in OpenCloseSetting.
void ButtonGame::ButtonSetting() {
  GameController* gc = GameController::instan;
  if (TutorialOwnsMap1()) return;
  // While the help hand is up (a tower request's pause included) the panel stays shut.
  if (gc && !gc->isOffHand) return;
  OpenCloseSetting();
}

// Toggles the panel without the tutorial check, because Update must still be able to close an open
// panel while the tutorial holds the map.
void ButtonGame::OpenCloseSetting() {
  GameController* gc = GameController::instan;
  if (gc && gc->isTutoItem6) return;
  // isPause is false while the pause button holds the clock, and then the panel stays as it is.
  if (GameController::isEndGame || !isPause) return;
  // The panel opens only on a running clock and closes only its own pause: the clock stays stopped
  // exactly while an owner holds it.
  if (!typePauseOld.empty() && typePauseOld != PauseType::buttonSetting) return;
  // isSetting still has its old value here, so the note is offered on opening and not on closing.
  if (!isSetting && VideoLoaded()) Note(Random::Range(0, 3) != 0 ? TypeNote::noteGetMoney : TypeNote::noteGetHelth);
  // The owner test above has already excluded the case in which PauseGame would refuse, so the
  // flag and the clock change together.
  isSetting = !isSetting;
  Click();
  if (gc) gc->PauseGameToSetting();
  PauseGame(PauseType::buttonSetting);
}

void ButtonGame::ButtonFaster() {
  if (GameController::isEndGame || !isPause) return;
  if (TutorialOwnsMap1() && !Tutorial::instan->isTutoFly) return;
  EnemyMoveController* waves = Waves();
  if (!waves || !waves->isTestTimeScale) return;
  Click();
  // A stopped clock keeps its speed: writing the time scale during a pause would start the battle
  // while typePauseOld still names an owner.
  if (engine().time.timeScale < kRunning) return;
  // Alternates between 1 and 2. The value is kept apart from the clock so that the next press
  // knows which speed was chosen last.
  timeScaleFaster = timeScaleFaster == 1 ? 2.0f : 1.0f;
  SetSprite(buttonFaster, timeScaleFaster == 2 ? textureUIButton.textureUIButtonClicked.buttonFaster2x
                                               : textureUIButton.textureUIButtonDefault.buttonFaster1x);
  engine().time.timeScale = timeScaleFaster;
}

void ButtonGame::ButtonWave() {
  if (GameController::isEndGame) return;
  isClickWave = true;
  if (SoundManager::instan) SoundManager::instan->PlaySingle(clipNextWave);
  // The first press starts the item charges and the first wave, later presses ask the game
  // controller for the next one. The buy bar's CallFly sets this same counter to 1, after which a
  // press here takes the second branch.
  if (ClickWaveCount == 0) {
    if (ButtonBuyBar::instan) ButtonBuyBar::instan->CallFireCreackerFly();
    if (EnemyMoveController* waves = Waves()) waves->CallWave(10);
  } else if (GameController::instan) {
    GameController::instan->CallNextWave();
  }
  ClickWaveCount += 1;
  // The button goes off with each press and stays off until something calls this with "On", so one
  // release cannot be pressed twice.
  TextureButtonWaveOnOff("Off");
}

void ButtonGame::TextureButtonWaveOnOff(const std::string& type) {
  // The match is exact, so "on" or an empty string also switches the button off.
  isWaveButtonOn = type == "On";
  SetSprite(buttonWave, isWaveButtonOn ? textureUIButton.textureUIButtonDefault.buttonNewWaveOn
                                       : textureUIButton.textureUIButtonClicked.buttonNewWaveOff);
  if (!buttonWave) return;
  if (auto* box = buttonWave->GetComponent<Collider3D>()) {
    // A disabled box must also leave picking, so that neither tap path reaches the button.
    box->SetEnabled(isWaveButtonOn);
    // A button hidden by itself or by a parent is kept out of picking even when it is switched on.
    if (isWaveButtonOn && buttonWave->activeInHierarchy()) engine().picking().Add(*box);
    else engine().picking().Remove(*box);
  }
}

// ---------------------------------------------------------------- items (the buy bar's work)

void ButtonGame::CallFly() {
  if (ButtonBuyBar::instan) ButtonBuyBar::instan->CallFly();
}

SceneObject* ButtonGame::CreatObj(const std::string& obj, Vec3 posAppear) {
  return ButtonBuyBar::instan ? ButtonBuyBar::instan->CreatObj(obj, posAppear) : nullptr;
}

// ---------------------------------------------------------------- tap dispatcher

void ButtonGame::Update() {
  GameController* gc = GameController::instan;
  const Input& in = engine().input;
  // While this tutorial step is up no input is handled here, neither the Back key nor the count of
  // touches during a pause.
  if (gc && gc->isTutoItem6) return;
  // The press that paused the game is seen again here in the same frame. Comparing with
  // framePaused keeps it from counting as a touch, which would cancel the advert every time.
  if (engine().time.timeScale == 0 && in.PointerDown() && engine().time.frameCount != framePaused) checkClickWhenPause += 1;
  // Real time, because the Back key must also work while the game clock is stopped.
  const double now = engine().time.realtimeSinceStartup;
  if (TutorialOwnsMap1() && !Tutorial::instan->isTutoFly) {
    // A tutorial hand holds the battle: every other input waits, the Back key included. A press on a
    // tower hand's tip reaches the tower though a bar lies over it; a settings panel that was already
    // open still takes its own taps and a tap beside it.
    if (!isSetting && in.PointerDown()) Tutorial::instan->TapAtHand(in.pointerPosition());
    if (!isSetting || !in.PointerDown()) return;
    RaycastHit hit;
    if (Cast(cameraButtonFireCreacker, hit))
      ActOnPanelHit(*hit.object);
    else
      OpenCloseSetting();
    return;
  }
  if (now > t1 && in.GetBackDown()) {
    // Blocks a repeat for 0.1 s: after Back at 5.0 the next one counts only once the time is past
    // 5.1.
    t1 = static_cast<float>(now + kBackKeyRepeat);
    ButtonSetting();
  }
  // After the end of the battle Back leaves for the menu. The settings call above has no effect
  // then, since OpenCloseSetting returns on isEndGame.
  if (GameController::isEndGame && in.GetBackDown()) ButtonBack();
  if (!in.PointerDown()) return;
  // Spent by the first press that finds a loaded video and set again when a video finishes.
  // Without a video the flag is kept for a later press.
  if (isClickShowFull && VideoLoaded()) {
    isClickShowFull = false;
    // A first tap that opened the settings already shows the panel's own bonus note.
    if (!isSetting) Note(TypeNote::noteSetting);
  }

  RaycastHit hit;
  if (Cast(cameraButtonFireCreacker1, hit)) {
    hitBuyFireCreacker = hit;
    // The result says that the name belongs to a buy button, not that something was bought, so a
    // press the player cannot afford still ends here.
    const bool bought = ButtonBuyBar::instan && ButtonBuyBar::instan->PressBuyButton(hit.object->name);
    // With one screen camera for both bars a panel button is found by this same cast: go on with it.
    if (bought || cameraButtonFireCreacker1 != cameraButtonFireCreacker) return;
  } else if (!Cast(cameraButtonFireCreacker, hit)) {
    if (isSetting) ButtonSetting();  // a tap beside the settings panel closes it
    return;
  }
  hitBuyFireCreacker = hit;
  ActOnPanelHit(*hit.object);
}

// Returns true for a known name even when its action was refused, such as a next map that is not
// open.
bool ButtonGame::ActOnPanelHit(SceneObject& hit) {
  const ButtonEndGame& n = buttonEndGame;
  const std::string& name = hit.name;
  if (name == n.soundNormal || name == n.soundTrack) {
    const bool normal = name == n.soundNormal;
    // Without a sound manager the label reads as on.
    int on = 1;
    if (SoundManager::instan) on = normal ? SoundManager::instan->ControlSoundNormal() : SoundManager::instan->ControlSoundTrack();
    if (TextLabel* t = LabelOf(hit))
      t->text = normal ? (on == 1 ? "Sound On" : "Sound Off") : (on == 1 ? "Music On" : "Music Off");
    Click();
    StateButtonEndGame(hit);
  } else if (name == n.back) {
    ButtonBack();
    StateButtonEndGame(hit);
  } else if (name == n.nextMap) {
    // The map count is 0 without a game controller.
    const size_t maps = GameController::instan ? GameController::instan->objectMap.size() : 0;
    if (NextMapOpen(engine().prefs(), currentMap, static_cast<int>(maps))) {
      Click();
      // The map has to be stored before the scene loads, because the new battle's Start reads it
      // from the preferences. From map 3 this stores 4 and then reloads the battle.
      StoreMapToPlay(engine().prefs(), currentMap + 1);
      LoadScene("GamePlay");
    }
    StateButtonEndGame(hit);
  } else if (name == n.restartMission) {
    Click();
    LoadScene("GamePlay");
    StateButtonEndGame(hit);
  } else if (name == n.moreGame || name == n.shareFace || name == n.inviteFace) {
    Click();
    StateButtonEndGame(hit);
  } else if (name == n.faceBook) {
    Click();
    StateButtonEndGame(hit);
    FacebookMethod();
  } else if (name == n.takeScreenShot) {
    StartScreenShot();
    Click();
  } else if (name == n.rate) {
    Click();
    StateButtonEndGame(hit);
    OpenRatePage();
  } else if (name == n.leaderBoard) {
    StateButtonEndGame(hit);
    Click();
    // Stays false unless the check runs to its end, so a missing or failing platform service shows
    // no ranking.
    bool online = false;
    CallSafely("The network check", [&] { online = Services().os && Services().os->IsNetworkReachable(); });
    if (online) OnlineManager::RankShow(LEADERBOARD_ID);
  } else if (!GameController::isEndGame && (name == n.getMoney || name == n.getHealth)) {
    // The video rewards are offered only while the battle runs. Afterwards these two names fall
    // through to the unknown case.
    StateButtonEndGame(hit);
    Click();
    ShowVideo(name == n.getMoney);
  } else {
    return false;
  }
  return true;
}

void ButtonGame::StateButtonEndGame(SceneObject& hit) {
  // The flash is drawn on the button's first child; a button without children simply does not
  // flash.
  if (SceneObject* child = hit.GetChild(0)) StartRoutine(StateButtonSettingEndGame(child));
}

Routine ButtonGame::StateButtonSettingEndGame(Ref<SceneObject> obj) {
  // Tests the reference on each use, because the object can be destroyed during the wait between
  // the two colours.
  auto paint = [&](Color c) {
    if (!obj) return;
    if (auto* s = obj->GetComponent<SpriteRenderer>()) s->color = c;
    if (auto* r = obj->GetComponent<ShapeRenderer>()) r->color = c;
  };
  paint(colorButtonEndGame);
  // Real seconds, since the panels are used while the clock is stopped and the highlight would
  // otherwise stay.
  co_await TimeUtil::WaitForRealSeconds(kFlashSeconds);
  // Ends on the shared default colour and not on the colour found before the flash, so a picture
  // with its own tint loses it.
  paint(colorObjDefault);
}

// ---------------------------------------------------------------- rewarded videos

void ButtonGame::ShowVideo(bool money) {
  // Passing this test also proves that AdKorvi::instan is set, which the lines below rely on.
  if (!VideoLoaded()) {
    Log::Write("Chua Load Duoc video");
    return;
  }
  Log::Write("Load duoc -> Show");
  AdKorvi::instan->offerText = money ? "+" + std::to_string(kVideoMoney) + "$" : "+" + std::to_string(kVideoHealth) + " Health";
  Ref<ButtonGame> self(this);
  // The video can outlast the battle. If this object is gone when it finishes, the callback gives
  // no reward.
  AdKorvi::instan->videoFinishCallBack = [self, money] {
    if (ButtonGame* b = self.get()) money ? b->VideoFinishGetMoney() : b->VideoFinishGetHealth();
  };
  AdKorvi::instan->ShowVideoKorvi();
}

void ButtonGame::VideoFinishGetMoney() {
  // Allows the next press with a loaded video to show the bonus note again.
  isClickShowFull = true;
  OffAllNote();
  if (GameController::instan) GameController::instan->AddMoney(kVideoMoney);
}

void ButtonGame::VideoFinishGetHealth() {
  isClickShowFull = true;
  OffAllNote();
  if (GameController::instan) GameController::instan->AddHelth(kVideoHealth);
}

// ---------------------------------------------------------------- screenshot and links

void ButtonGame::StartScreenShot() {
  if (ScreenShot::Busy()) return;
  SceneObject* flash = obj_WhenClickScreenShot;
  // The overlay is asked only when the scene sets no flash of its own, and the flash may remain
  // null.
  if (!flash && ServiceOverlay::instan) flash = ServiceOverlay::instan->flash;
  Ref<ButtonGame> self(this);
  // The sound manager obeys the effects switch.
  std::function<void()> shutter = [self] {
    if (self && SoundManager::instan) SoundManager::instan->PlaySingle(self->clipTakeScreenShot);
  };
  StartRoutine(ScreenShot::UploadPNG(flash, shutter));
}

void ButtonGame::FacebookMethod() { OnlineManager::FaceBook(); }

bool ButtonGame::checkPackageAppIsPresent(const std::string& package) { return OnlineManager::checkPackageAppIsPresent(package); }

void ButtonGame::OpenRatePage() { OnlineManager::Rate(ServiceSettings().gamePackage); }

// ---------------------------------------------------------------- scene changes

void ButtonGame::ButtonBack() {
  Click();
  ButtonSceneBegin::isBackFromGamePlay = true;  // the menu opens straight on the map list
  LoadScene("Menu");
}

void ButtonGame::LoadScene(const std::string& nameScene) { StartRoutine(LoadSceneMenu(nameScene)); }

// The name is taken by value because the routine goes on after its caller has returned, when a
// reference could point at a destroyed string.
Routine ButtonGame::LoadSceneMenu(std::string nameScene) {
  // Refuses a second request while a change is under way or the cover is already up, so a double
  // tap loads one scene. The refused request still sets the clock running.
  if (isLoadingScene || (wellcomClose && wellcomClose->activeSelf())) {
    engine().time.timeScale = 1;
    co_return;
  }
  isLoadingScene = true;
  if (wellcomClose) wellcomClose->SetActive(true);
  // Scene changes are often asked for from a stopped clock, so the cover is timed in real seconds.
  co_await TimeUtil::WaitForRealSeconds(kSceneCoverSeconds);
  // Any name but "Menu" reloads the scene that is running, whatever it is called; "GamePlay" is
  // used only when the engine reports no scene name.
  if (nameScene == "Menu") engine().LoadScene("Menu");
  else engine().LoadScene(engine().sceneName().empty() ? "GamePlay" : engine().sceneName());
  engine().time.timeScale = 1;
}

}  // namespace bm

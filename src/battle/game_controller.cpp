// GameController: one battle's map, money, health, labels, win and loss, stars, end panel and help hand.
#include "battle/game_controller.h"
#include "battle/battle_recorder.h"
#include "battle/command_cost.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <exception>

#include "battle/enemy_move_controller.h"
#include "battle_ui/button_game.h"
#include "battle_ui/camera_controller.h"
#include "battle_ui/menu_button_parameter.h"
#include "battle_ui/ui_game.h"
#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/physics2d.h"
#include "engine/prefs.h"
#include "engine/scene_object.h"
#include "services/ad_korvi.h"
#include "services/ad_mob_class.h"
#include "services/online_manager.h"
#include "services/service_manager.h"
#include "sound/sound_manager.h"
#include "util/time_util.h"
#include "util/stored_values.h"

namespace bm {
namespace {

// Runs one battle from the choice of map to the end panel. Awake builds the map, sets money and
// starting health and finds the wave scheduler, which the display methods later reach through
// Waves. AddMoney and AddHelth change the numbers and refresh the labels; health at zero schedules
// YouLose, while YouWin stores the result and schedules DelayYouWin. Both endings pause the game
// and start ButtonWinPauseFail, the routine that also serves the settings panel and closes it if
// it is already open. The static isEndGame and the flags isWinDone and isLoseDone keep an ending
// from being decided twice.
constexpr int kMoneyWhenNoMapPrice = 120;
constexpr float kAlarmSeconds = 1.86f;
constexpr Vec3 kSpringyScale{1.4f, 1.4f, 0};
constexpr float kSpringySpeed = 0.1f;
constexpr Color kWhite{1, 1, 1, 1};

// Null is accepted here and in the helpers below, so callers can pass scene fields that were left
// unset.
void Show(SceneObject* o, bool on) {
  if (o) o->SetActive(on);
}

void Show(TextLabel* label, bool on) {
  if (label) label->object().SetActive(on);
}

void SetText(TextLabel* label, const std::string& text) {
  if (label) label->text = text;
}

// Colours the sprite, the text or both, whichever the object carries, so the caller need not know
// what a button is made of.
void Tint(SceneObject* o, Color c) {
  if (!o) return;
  if (auto* s = o->GetComponent<SpriteRenderer>()) s->color = c;
  if (auto* t = o->GetComponent<TextLabel>()) t->color = c;
}

void PaintNormal(TextLabel* label) {
  if (MenuButtonParameter::instan) MenuButtonParameter::instan->PateColorTextNormal(label);
}

void PaintCanChose(TextLabel* label) {
  if (MenuButtonParameter::instan) MenuButtonParameter::instan->PateColorTextCanChose(label);
}

void Springy(TextLabel* label) {
  if (UiGame::instan && label) UiGame::instan->SpringyObj(&label->object(), kSpringyScale, kSpringySpeed);
}

void SetBoardSprite(SceneObject* board, const std::string& sprite) {
  if (!board) return;
  if (auto* s = board->GetComponent<SpriteRenderer>()) s->sprite = sprite;
}

// A position as the debug lines print it: "(x, y, z)" with two decimals.
std::string FormatVec3(Vec3 v) {
  char buf[96];
  // Adding 0.0f turns a negative zero into plain zero, which would otherwise print as "-0.00".
  // snprintf cuts the text at the buffer's end if huge coordinates make it longer.
  std::snprintf(buf, sizeof buf, "(%.2f, %.2f, %.2f)", static_cast<double>(v.x + 0.0f),
                static_cast<double>(v.y + 0.0f), static_cast<double>(v.z + 0.0f));
  return buf;
}

// The order matters: FixButtonEndGame gives entry i to child i of the button row. The two lists
// differ in their first entry alone.
const std::vector<std::string> kButtonsWin{"Next Map", "Back Map", "Rate Game", "FaceBook"};
const std::vector<std::string> kButtonsLoseOrPause{"Restart Mission", "Back Map", "Rate Game", "FaceBook"};

}  // namespace

// ---------------------------------------------------------------- rules

int GameController::ChooseMapIndex(int stored, int mapCount) {
  // The upper bound is applied before the lower one, so the answer is at least 1 whatever comes
  // in. With 10 maps, 12 gives 10 and -3 gives 1; with no maps 5 becomes 0 and then 1, which is
  // why Awake tests mapCount itself before it uses the index.
  int index = stored;
  if (index > mapCount) index = mapCount;
  if (index < 1) index = 1;  // 0 or below (or no maps at all) would index before the first map
  return index;
}

// The division rounds down and the comparison is strict. From a starting health of 30, 30 or more
// earns three stars, 21 to 29 two, and 20 or less one; from 10 the limit is 20 / 3 = 6, so 7
// already earns two.
int GameController::StarCount(int h, int d) {
  if (h >= d) return 3;
  if (h > (2 * static_cast<long long>(d)) / 3) return 2;  // a huge starting health must not overflow
  return 1;
}

// ---------------------------------------------------------------- battle start

void GameController::Awake() {
  // When the claim is refused nothing below may run: it would build another map and reset the
  // static battle values.
  if (!ClaimInstan()) return;

  const int mapCount = static_cast<int>(objectMap.size());
  mapIndex = ChooseMapIndex(StoredMap(engine().prefs()), mapCount);
  // The two lists count differently: map 3 takes its money from setMoney[3] but its template from
  // objectMap[2]. A map beyond the end of setMoney starts with kMoneyWhenNoMapPrice.
  money = static_cast<size_t>(mapIndex) < setMoney.size() ? setMoney[static_cast<size_t>(mapIndex)]
                                                           : kMoneyWhenNoMapPrice;
  // This flag is static and outlives the controller, so the end of the previous battle has to be
  // cleared here.
  isEndGame = false;

  if (mapCount == 0) {
    Log::Error("GameController: no map templates; the battle has no map");
  } else if (SceneObject* map = engine().Instantiate(objectMap[static_cast<size_t>(mapIndex - 1)], {}, 0, nullptr)) {
    if (SceneObject* child = map->Find("EnemyMoveController")) {
      enemyMoveControllerScript = child->GetComponent<EnemyMoveController>();
      // Waves reads this reference, not the raw pointer above, so a scheduler that has been
      // destroyed is noticed.
      waves_ = enemyMoveControllerScript;
    }
    if (!enemyMoveControllerScript) Log::Error("GameController: map '" + map->name + "' has no wave scheduler");
  }

  numberFireCreacker = 0;
  // Keeps the starting health before any damage; StarCount later measures the remaining health
  // against it.
  helthDefault = helth;
  DisplayMoneyEnoughBuyFire(money);
  SetText(labelMap, "Map " + std::to_string(mapIndex));
  Invoke(&GameController::DelayUnlockAchievent, 1);
}

void GameController::OnDestroy() {
  enemyMoveControllerScript = nullptr;
  waves_.Reset();
}

EnemyMoveController* GameController::Waves() const {
  // The scheduler found inside the map wins over the shared instance. Both can be null, so callers
  // test the result.
  if (EnemyMoveController* w = waves_.get()) return w;
  return EnemyMoveController::instan;
}

// ---------------------------------------------------------------- money, health, labels

void GameController::AddMoney(int m) {
  // The sum is made in 64 bits and then clamped, since adding two large ints directly could
  // overflow. A balance of 2147483600 plus 100 ends at 2147483647.
  long long sum = static_cast<long long>(money) + m;
  money = static_cast<int>(std::clamp<long long>(sum, INT_MIN, INT_MAX));
  Springy(labelMoney);
  DisplayText();
  DisplayMoneyEnoughBuyFire(money);
}

void GameController::AddHelth(int h) {
  long long sum = static_cast<long long>(helth) + h;
  helth = static_cast<int>(std::clamp<long long>(sum, INT_MIN, INT_MAX));
  Springy(labelHealth);
  if (helth <= 0) {
    // Holds the label at 0 instead of a negative number. The battle counts as ended from this
    // moment, while the panel follows only after timeEndGame, 2 seconds by default.
    helth = 0;
    isEndGame = true;
    // One loss per battle: a second YouLose would resume the clock and close the panel again.
    if (!isLoseDone && !IsInvoking(&GameController::YouLose)) Invoke(&GameController::YouLose, timeEndGame);
  }
  DisplayText();
}

void GameController::SetWave(int w) {
  wave = w;
  DisplayText();
}

void GameController::DisplayText() {
  SetText(labelMoney, std::to_string(money) + "$");
  SetText(labelWave, "WAVE " + std::to_string(wave) + "/" + std::to_string(numberMaveInMap));
  SetText(labelHealth, std::to_string(helth));
}

void GameController::DisplayMoneyEnoughBuyFire(int m) {
  // The designer's colour is used with full opacity, so an alpha left at 0 cannot make the buttons
  // vanish.
  Color poor = colorButtonFireNotMoney;
  poor.a = 1;
  for (const ButtonFireSprite& b : buttonFireSprite) {
    Color c = CostAgainst(b.moneyBuy, m) ? kWhite : poor;
    Tint(b.buttonBuyFire, c);
    Tint(b.moneyBuyFireText, c);
  }
}

void GameController::DisplayNumberEnemyInWave(int number, bool /*isSea*/) {
  // The total is the highest count seen since the last countdown, because the number passed in
  // falls as enemies leave. After 12 and then 9 the label reads "9/12". It is updated before the
  // early return, so a count that arrives while the label is hidden still raises it.
  numberEnemyMaxInWave = std::max(numberEnemyMaxInWave, number);
  EnemyMoveController* w = Waves();
  if (!w || !w->isNewTurn) {
    Show(obj_BackgroundTextNumberEnemy, false);
    return;
  }
  SetText(tex_NumberEnemyInWave, std::to_string(std::max(number, 0)) + "/" + std::to_string(numberEnemyMaxInWave));
  // The enemy counter and the countdown exclude each other; DisplayTimeNextWave makes the opposite
  // switch.
  Show(obj_BackgroundTextNumberEnemy, true);
  Show(labelCountTimeNextWave, false);
}

void GameController::DisplayTimeNextWave(const std::string& t) {
  // A countdown separates two waves, so the highest count starts again from 0 and a small wave
  // does not inherit the total of a larger one.
  numberEnemyMaxInWave = 0;
  SetText(tex_NumberEnemyInWave, "");
  Show(obj_BackgroundTextNumberEnemy, false);
  Show(labelCountTimeNextWave, true);
  SetText(labelCountTimeNextWave, t);
}

// ---------------------------------------------------------------- alarms and waves

void GameController::Alarm() {
  Show(objectAlarm, true);
  Invoke(&GameController::OffAlarm, kAlarmSeconds);
}

void GameController::OffAlarm() { Show(objectAlarm, false); }

// Only the exact text "On" shows the alarm; every other value hides it.
void GameController::OnOffAlarm(const std::string& type) { Show(alarmNewWaveEnemy, type == "On"); }

void GameController::CallNextWave() {
  if (EnemyMoveController* w = Waves()) w->CallWave();
}

// ---------------------------------------------------------------- win and loss

void GameController::YouWin() {
  if (isWinDone) return;  // decided once: a second win would resume the clock through the pause toggle
  isWinDone = true;
  isEndGame = true;
  // The stars are taken from the health left at this moment, before the delay to the panel. The
  // score sent is the number after the map just won, so winning map 3 submits 4, and a watched
  // replay submits none.
  Prefs& prefs = engine().prefs();
  // The progress records the unlock and the stars together, at the win.
  if (StoreWin(prefs, mapIndex, StarCount(helth, helthDefault)) && OnlineManager::instan && !Replays().watching)
    OnlineManager::instan->RankSubmitScore(leaderboardId, mapIndex + 1);
  UnlockAchievement(mapIndex);
  Invoke(&GameController::DelayYouWin, timeEndGame);
}

void GameController::DelayYouWin() {
  if (ButtonGame::instan) ButtonGame::instan->PauseGame(PauseType::endGame);
  StartRoutine(ButtonWinPauseFail("Win"));
  Log::Write("YOU WIN");
}

// Can be reached directly as well as through the timer set in AddHelth, so it checks its own flag.
// That flag is set before the pause, which must not be toggled twice.
void GameController::YouLose() {
  if (isLoseDone) return;
  isLoseDone = true;
  isEndGame = true;
  if (ButtonGame::instan) ButtonGame::instan->PauseGame(PauseType::endGame);
  StartRoutine(ButtonWinPauseFail("Fail"));
}

void GameController::PauseGameToSetting() { StartRoutine(ButtonWinPauseFail("Pause")); }

void GameController::OnOffYouLose(bool isOn) {
  // Acts only while ButtonWinPauseFail has marked the panel as open, so this call cannot bring up
  // a panel that was never prepared.
  if (isButtonYoulose) Show(youLose, isOn);
}

// ---------------------------------------------------------------- end-and-pause panel

Routine GameController::ButtonWinPauseFail(std::string type) {
  PaintNormal(textGetHealt);
  PaintNormal(textGetMoney);
  // A weak reference, because the panel can be destroyed while this routine waits.
  Ref<SceneObject> panel(youLose);
  // Called with the panel on screen, the routine closes it and stops, which makes the same call
  // both open and close the settings.
  if (panel && panel->activeInHierarchy()) {
    isButtonYoulose = false;
    panel->SetActive(false);
    co_return;
  }
  isButtonYoulose = true;
  // The code relies on the order of children: the panel holds the board first and the star row
  // second, and the board holds the buttons first and the reward part second.
  SceneObject* board = panel ? panel->GetChild(0) : nullptr;
  SceneObject* buttons = board ? board->GetChild(0) : nullptr;
  // The panel says what it is; a battle already decided offers no rewards it would refuse.
  SetText(textPanelTitle, type == "Win" ? titleWin : type == "Fail" ? titleLose : titlePause);
  Show(obj_StarSlots, false);
  if (board) Show(board->GetChild(1), type == "Pause");
  if (type != "Pause") {  // nothing is to come any more
    Show(obj_BackgroundTextNumberEnemy, false);
    Show(labelCountTimeNextWave, false);
  }

  if (type == "Win") {
    FixButtonEndGame(kButtonsWin, buttons, true);
    // Real seconds, because the game was paused before this routine started and a wait on game
    // time could stand still.
    co_await TimeUtil::WaitForRealSeconds(3);
    if (!panel) co_return;
    panel->SetActive(true);
    CallSoundSingle(clipWin);
    // Fetched again after the wait, since the plain pointer taken before it may no longer be
    // valid.
    board = panel->GetChild(0);
    SetBoardSprite(board, spriteWin);
    if (board) Show(board->GetChild(1), false);
    Show(obj_StarSlots, true);  // every star place shows, earned or not
    if (SceneObject* stars = panel->GetChild(1)) StartRoutine(DisplayStarWin(stars));
  } else if (type == "Fail") {
    PaintNormal(textGetHealt);
    PaintNormal(textGetMoney);
    Show(panel.get(), true);
    CallSoundSingle(clipFalse);
    SetBoardSprite(board, spriteYouLose);
    FixButtonEndGame(kButtonsLoseOrPause, buttons, true);
    co_await TimeUtil::WaitForRealSeconds(3);
  } else {
    // The reward texts are lit only when a video is loaded, so the colour tells the player whether
    // the offer can be used now.
    if (AdKorvi::instan && AdKorvi::instan->isLoadVideo()) {
      PaintCanChose(textGetHealt);
      PaintCanChose(textGetMoney);
    } else {
      PaintNormal(textGetHealt);
      PaintNormal(textGetMoney);
    }
    Show(panel.get(), true);
    SetBoardSprite(board, spritePause);
    FixButtonEndGame(kButtonsLoseOrPause, buttons, true);
  }
}

Routine GameController::DisplayStarWin(SceneObject* objectObject) {
  // Held weakly and tested for each star, since the row may disappear during the waits.
  Ref<SceneObject> row(objectObject);
  co_await TimeUtil::WaitForRealSeconds(1.68f);
  const int n = StarCount(helth, helthDefault);
  for (int i = 0; i < n; ++i) {
    if (row) Show(row->GetChild(static_cast<size_t>(i)), true);
    CallSoundSingle(clipStarWin);
    // Spaces the stars out. Three stars take 1.68 + 3 x 0.368 = 2.784 seconds, and the advert
    // follows 2 seconds later, at about 4.8.
    co_await TimeUtil::WaitForRealSeconds(0.368f);
  }
  // The advert moment waits for the stars to fill in and 2 s more, so the win is seen first.
  co_await TimeUtil::WaitForRealSeconds(2);
  ShowFullBanner();
}

void GameController::FixButtonEndGame(const std::vector<std::string>& nameButton, SceneObject* parentButtonEndGame,
                                      bool isText) {
  if (!parentButtonEndGame) return;
  for (size_t i = 0; i < nameButton.size(); ++i) {
    SceneObject* button = parentButtonEndGame->GetChild(i);
    if (!button) continue;
    // The object's name changes even when isText is false; only the visible label depends on that
    // flag. A missing child is skipped and the remaining buttons are still renamed.
    button->name = nameButton[i];
    if (!isText) continue;
    TextLabel* label = button->GetComponent<TextLabel>();
    if (!label) label = button->GetComponentInChildren<TextLabel>(true);
    if (label) label->text = nameButton[i];
  }
}

void GameController::ShowFullBanner() {
  if (Replays().watching) return;  // a watched battle shows no advert: it would stand over the watch's controls
  // An exception from the advert service is logged and dropped, so it cannot break the win
  // sequence that called it.
  try {
    if (AdMobClass::instan) AdMobClass::instan->ShowFullBanner();
  } catch (...) {
    Log::Write("Dang play o korvi");
  }
}

// ---------------------------------------------------------------- help hand

int GameController::PosPutFirecrackerIndex() {
  const Physics2D& physics = engine().physics();
  for (size_t i = 0; i < lis_PosTutorialPut.size(); ++i) {
    const Vec3 spot = lis_PosTutorialPut[i];
    Log::Write("LayerMask: " + std::to_string(Layers::NameToLayer("FireCreacker")));
    // A spot is taken if anything on the firecracker layer lies within 1.4 units. The narrower
    // search below covers part of the same circle and serves the log line.
    if (!physics.OverlapCircleAll(spot.xy(), 1.4f, layerFireCracker).empty()) continue;
    std::vector<Collider2D*> near = physics.OverlapCircleAll(spot.xy(), 1, layerFireCracker);
    Log::Write("Pos: " + FormatVec3(spot) + " CheckPos1: " + (near.empty() ? "Null" : near.front()->object().name));
    // Positions count from 1: if the first spot is taken and the second is free the result is 2.
    // An empty list or no free spot gives -1.
    return static_cast<int>(i) + 1;
  }
  return -1;
}

void GameController::OnHandTest() {
  const int a = PosPutFirecrackerIndex();
  if (a == -1) {
    OffHand();
    return;
  }
  isOffHand = false;
  if (Camera* cam = engine().mainCamera())
    if (auto* cc = cam->object().GetComponent<CameraController>()) cc->SetDefaultCamera();
  Log::Write("Obj Hand");
  Show(objHand, true);
  // The 1-based spot number selects the animation, so the animator's TypeHand values must follow
  // the order of lis_PosTutorialPut.
  if (SceneObject* hand = objHand ? objHand->GetChild(0) : nullptr)
    if (auto* anim = hand->GetComponent<Animator>()) anim->SetInteger("TypeHand", a);
}

void GameController::OffHand() {
  Show(objHand, false);
  isOffHand = true;
}

// Hides the hand but leaves isOffHand as it was, unlike OffHand.
void GameController::OffHandTest() { Show(objHand, false); }

// ---------------------------------------------------------------- sound and achievements

void GameController::CallSoundSingle(const AudioClip& clip) {
  if (SoundManager::instan) SoundManager::instan->PlaySingle(clip);
}

// Winning map N unlocks map N's achievement (maps without one, such as the first, unlock nothing).
void GameController::UnlockAchievement(int idIndex) {
  if (Replays().watching) return;  // a watched battle unlocks nothing
  const std::string id = ServiceIds::achievement_welcome_to_map(idIndex);
  if (!id.empty()) OnlineManager::AchievementUnlock(id);
}

void GameController::DelayUnlockAchievent() {}

}  // namespace bm

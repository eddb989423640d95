// MenuButtonParameter: fills the tower panel from the selected tower and slides it in and out.
#include "battle_ui/menu_button_parameter.h"

#include <cmath>

#include "battle/game_controller.h"
#include "battle_ui/ui_game.h"
#include "engine/float_text.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "sound/sound_manager.h"
#include "util/time_util.h"

namespace bm {
namespace {

constexpr float kRefusedSeconds = 1.2f;  // how long "Not enough money" shows
constexpr float kRefusedBeside = 2.3f;   // right of the upgrade line, past the panel's edge

// Labels may be left unset in the scene, so the null test here and in Paint lets the callers write
// to them without checking each one.
void SetText(TextLabel* label, const std::string& text) {
  if (label) label->text = text;
}

void Paint(TextLabel* label, Color c) {
  if (label) label->color = c;
}

}  // namespace

std::string PanelNumber(float value) { return ShortFloatText(value); }

// Splits the value times 100 into a whole part and a fraction, then steps the whole part up past a
// half, or at an exact half when it is odd. 0.125 gives 12.5, and 12 is even, so 0.12; 0.375 gives
// 37.5, and 37 is odd, so 0.38.
float RoundHalfEven2(float value) {
  // Work on the float's exact value in double so that 0.125 stays an exact half.
  const double scaled = static_cast<double>(value) * 100.0;
  double whole = std::floor(scaled);
  const double frac = scaled - whole;
  // fmod keeps the sign, so an odd negative whole gives -1; comparing with 0 catches both signs.
  if (frac > 0.5 || (frac == 0.5 && std::fmod(whole, 2.0) != 0)) whole += 1;
  return static_cast<float>(whole / 100.0);
}

void MenuButtonParameter::Start() {
  // The bar's full width has to be read here, before ParameterFireCracker starts overwriting the
  // same x scale with the time left.
  if (obj_ScaleHellfire) scaleObjScaleHellfire = obj_ScaleHellfire->localScale().x;
  SetText(textTargetNearest, "Nearest Target");
  SetText(textTargetStrongest, "Strongest Target");
  SetText(textTargetWeak, "Weakest Target");
  if (!obj_Refused && textUpgrade && menuButton) {
    // On the screen layer beside the panel, not on it: it stays while the panel slides away.
    obj_Refused = engine().CreateObject("LabelNotEnoughMoney", menuButton->parent());
    obj_Refused->SetLayer(textUpgrade->object().layer());
    auto* label = obj_Refused->AddComponent<TextLabel>();
    label->text = "Not enough money";
    label->fontSize = textUpgrade->fontSize;
    label->color = colorTextRefused;
    label->sortingOrder = textUpgrade->sortingOrder + 5;
    obj_Refused->SetActive(false);
  }
}

void MenuButtonParameter::RefuseNotEnoughMoney() {
  if (SoundManager::instan) SoundManager::instan->PlaySingle(clipRefuse);
  if (!obj_Refused) return;
  // Placed anew at each refusal, because the upgrade line moves with the panel while this label
  // does not.
  if (textUpgrade) obj_Refused->SetPosition(textUpgrade->object().position() + Vec3{kRefusedBeside, 0, 0});
  obj_Refused->SetActive(true);
  // A second refusal restarts the wait. With refusals at 0 s and 1 s the label goes at 2.2 s; the
  // first routine, left running, would hide it at 1.2 s.
  if (hideRefused_) StopRoutine(hideRefused_);
  hideRefused_ = StartRoutine(HideRefused());
}

Routine MenuButtonParameter::HideRefused() {
  co_await TimeUtil::WaitForRealSeconds(kRefusedSeconds);
  if (obj_Refused) obj_Refused->SetActive(false);
}

// Picks the list by exact tower name and clamps the level to it. With the default lists, "ROCKET"
// at level 1 gives 1.4 and at level 7 gives 0.8, while "SLOW" has no list and gets
// kOtherTowerDelay.
float MenuButtonParameter::DelayOf(const std::string& nFireCracker, int level) const {
  const std::vector<float>* list = nullptr;
  if (nFireCracker == nameFireCracker.nameFireNormal) list = &timeDelayTurnGunEachLevelNormal;
  else if (nFireCracker == nameFireCracker.nameFireRocket) list = &timeDelayTurnGunEachLevelRocket;
  if (!list) return kOtherTowerDelay;
  if (list->empty()) return kOtherTowerDelay;
  // A level past the designer's list shows its last entry instead of reading beyond it.
  const size_t i = level < 0 ? 0 : std::min(static_cast<size_t>(level), list->size() - 1);
  return (*list)[i];
}

// Rewrites the whole panel from the arguments and then asks for it to be shown. The order of the
// colour steps matters: the hell-fire step repaints number labels that the upgrade step has
// already coloured, so the later paint wins.
void MenuButtonParameter::ParameterFireCracker(const std::string& nFireCracker, const std::string& nTarget, int pSell,
                                               int mUpgrate, bool isUpgrate, int pHellFire, bool isHellFire, int level,
                                               float damage, float damageUp, float multilDamageHellfire,
                                               float hellfirePecent, const std::string& textHellfire) {
  // 1. Level badge.
  if (obj_Level && level >= 0 && static_cast<size_t>(level) < lis_SpriteLevel.size())
    if (auto* badge = obj_Level->GetComponent<SpriteRenderer>()) badge->sprite = lis_SpriteLevel[static_cast<size_t>(level)];
  // 2-5. Name and prices.
  SetText(textName, nFireCracker);
  SetText(textPriseSell, "Sell " + std::to_string(pSell) + "$");
  SetText(textUpgrade, "Up Level " + std::to_string(mUpgrate) + "$");
  SetText(textHellFire, textHellfire + " " + std::to_string(pHellFire) + "%");

  // 6. Upgrade line and the firing delays now and after the next upgrade.
  float delayNow = 0, delayNext = 0;
  // Levels count from 0, so 4 is the last entry of the default five-entry delay lists. From there
  // on, now and next show the same delay, and "Level Max" replaces the price written above.
  if (level > 3) {
    SetText(textUpgrade, "Level Max");
    Paint(textUpgrade, colorText);
    delayNow = delayNext = DelayOf(nFireCracker, level);
  } else {
    // Without a game controller the money counts as 0, so any positive price shows as not covered.
    const int money = GameController::instan ? GameController::instan->GetMoney() : 0;
    // Tested before the upgrade and hell-fire states, so a missing sum decides the price colour in
    // all of them. Money equal to the price is enough.
    if (money < mUpgrate) {
      Paint(textUpgrade, colorTextRefused);  // the price the money does not cover, as on the buy cards
      for (TextLabel* t : {textDamageUpNumber, textSpeedFireNumberUp}) Paint(t, colorText);
    } else if (isUpgrate) {
      for (TextLabel* t : {textUpgrade, textDamageNumber, textDamageUpNumber, textSpeedFireNumber, textSpeedFireNumberUp})
        Paint(t, colorText);
    } else if (isHellFire) {
      for (TextLabel* t : {textUpgrade, textDamageUpNumber, textSpeedFireNumberUp}) Paint(t, colorText);
    } else {
      for (TextLabel* t : {textUpgrade, textDamageUpNumber, textSpeedFireNumberUp}) Paint(t, colorTextChose);
      for (TextLabel* t : {textDamageNumber, textSpeedFireNumber}) Paint(t, color_TextDamageNormal);
    }
    delayNow = DelayOf(nFireCracker, level);
    // Level is at most 3 here, so the next level reads entry 4 at the furthest; a shorter list
    // repeats its last entry.
    delayNext = DelayOf(nFireCracker, level + 1);
  }

  // 7. Hell-fire display: multiplier colour, one pop per hell fire, the bar of time left.
  if (multilDamageHellfire != 1 && isHellFire) {
    Paint(textMultilDamageHellfire, color_TextMuiltilDamage);
    Paint(textDamageNumber, color_TextMuiltilDamage);
    // The flag survives between calls, so repeated refreshes during one hell fire pop the number
    // once. The other branch clears it, which arms the pop for the next hell fire.
    if (!isCheckClickHellfire) {
      if (UiGame::instan && textDamageNumber) UiGame::instan->SpringyObj(&textDamageNumber->object(), kPopScale, kPopSpeed);
      isCheckClickHellfire = true;
    }
    if (obj_ScaleHellfire) {
      obj_ScaleHellfire->SetActive(true);
      const Vec3 s = obj_ScaleHellfire->localScale();
      // hellfirePecent counts up in the units of kHellfireDuration, and the bar shows what
      // remains: at 2.5 of 10 it has 0.75 of its starting width.
      obj_ScaleHellfire->SetLocalScale({(kHellfireDuration - hellfirePecent) * scaleObjScaleHellfire / kHellfireDuration, s.y, s.z});
    }
  } else {
    if (obj_ScaleHellfire) obj_ScaleHellfire->SetActive(false);
    isCheckClickHellfire = false;
    Paint(textMultilDamageHellfire, colorText);
    // The current numbers keep the colour from the upgrade step while isUpgrate is set. Otherwise
    // they are set here, which also covers the refused-price case, where that step leaves them
    // alone.
    if (!isUpgrate) {
      Paint(textDamageNumber, color_TextDamageNormal);
      Paint(textSpeedFireNumber, color_TextDamageNormal);
    }
  }

  // 8-10. Multiplier, delays and damage texts.
  SetText(textMultilDamageHellfire, multilDamageHellfire != 1 ? "Damage * " + PanelNumber(multilDamageHellfire) : "");
  SetText(textSpeedFireNumber, PanelNumber(delayNow) + "s");
  SetText(textSpeedFireNumberUp, PanelNumber(delayNext) + "s");
  // Rounded first because PanelNumber writes the shortest form of the exact value, which could be
  // a long row of decimals.
  SetText(textDamageNumber, PanelNumber(RoundHalfEven2(damage)));
  SetText(textDamageUpNumber, PanelNumber(damageUp));

  // 11. The hell-fire line lights up once charged and not burning.
  Paint(textHellFire, pHellFire < 100 || isHellFire ? colorText : colorTextChose);

  // 12. The current targeting mode.
  ResetColorTextTarget();
  // A mode that matches none of these names leaves all three lines in the normal colour.
  if (nTarget == "TargetNearest") PateColorTextCanChose(textTargetNearest);
  else if (nTarget == "TargetWeak") PateColorTextCanChose(textTargetWeak);
  else if (nTarget == "TargetStrong") PateColorTextCanChose(textTargetStrongest);

  OnOffMenuButton(1);
}

void MenuButtonParameter::ResetColorTextTarget() {
  PateColorTextNormal(textTargetNearest);
  PateColorTextNormal(textTargetStrongest);
  PateColorTextNormal(textTargetWeak);
}

void MenuButtonParameter::OnOffMenuButton(int on) {
  if (GameController::isEndGame) {
    Log::Write("Off");
    OffMenuButton();
  } else if (on == 1) {
    OnMenuButton();
  } else {
    OffMenuButton();
  }
}

void MenuButtonParameter::OnMenuButton() {
  // Both slides share moveMenu, so the running one is stopped first; otherwise the two routines
  // would pull the panel towards different places each frame.
  StopRoutine(moveMenu);
  moveMenu = StartRoutine(MenuButtonMoveToPos(posMenuButtonAppear));
}

void MenuButtonParameter::OffMenuButton() {
  StopRoutine(moveMenu);
  moveMenu = StartRoutine(MenuButtonMoveEnable(posMenuButtonEnable));
}

// Eases in by covering a fixed share of the remaining gap each frame. At the default speed of 20
// the share is 0.2, so a gap of 1 shrinks to 0.8, then 0.64. It never quite closes, which is why
// the loop ends at kSamePosition.
Routine MenuButtonParameter::MenuButtonMoveToPos(Ref<SceneObject> posTarget) {
  const float s = speedMoveMenuButton / 100;
  Ref<SceneObject> panel(menuButton);
  while (panel && posTarget) {
    // Both positions are read again each frame, so the slide follows a target that moves on the
    // way.
    Vec3 from = panel->position(), to = posTarget->position();
    if (Vec3::Distance(from, to) <= kSamePosition) break;
    // A fraction outside (0, 1) would never settle: the panel arrives at once instead.
    panel->SetPosition(s > 0 && s < 1 ? from + (to - from) * s : to);
    co_await WaitOneFrame{};
  }
}

// Slides out at a constant step instead of easing: speed 20 means 0.2 units a frame, so a gap of 1
// takes about five frames.
Routine MenuButtonParameter::MenuButtonMoveEnable(Ref<SceneObject> posTarget) {
  const float s = speedMoveMenuButton / 100;
  Ref<SceneObject> panel(menuButton);
  while (panel && posTarget) {
    Vec3 from = panel->position(), to = posTarget->position();
    if (Vec3::Distance(from, to) <= kSamePosition) break;
    // A step of zero or less would never arrive, so the panel jumps to its place and the loop
    // ends.
    panel->SetPosition(s > 0 ? MoveTowards(from, to, s) : to);
    co_await WaitOneFrame{};
  }
}

}  // namespace bm

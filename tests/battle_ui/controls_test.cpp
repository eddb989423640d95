// Tests for the battle controls: pause owners, speed, settings, the wave button and taps on the screen.
#include <gtest/gtest.h>

#include <memory>

#include "battle/battle_fixture.h"
#include "battle/enemy_move_controller.h"
#include "battle/game_controller.h"
#include "battle_ui/button_game.h"
#include "battle_ui/screen_fixture.h"
#include "engine/picking.h"
#include "engine/prefs.h"
#include "scenes/battle_scene.h"
#include "services/ad_mob_class.h"

namespace bm {
namespace {

using test::Screen;

TEST(ButtonGamePause, OnlyTheOwnerResumesAndTheSpeedInForceComesBack) {
  for (float speed : {1.0f, 2.0f}) {
    Screen s;
    ButtonGame& b = *s.screen.buttonGame;
    s.engine.time.timeScale = speed;
    b.PauseGame(PauseType::buttonSetting);
    EXPECT_EQ(s.engine.time.timeScale, 0);
    EXPECT_TRUE(s.screen.takeScreenShot->activeSelf());
    b.PauseGame(PauseType::buttonPause);  // another owner: ignored
    EXPECT_EQ(s.engine.time.timeScale, 0);
    EXPECT_EQ(b.typePauseOld, PauseType::buttonSetting);
    b.PauseGame(PauseType::buttonSetting);
    EXPECT_EQ(s.engine.time.timeScale, speed);
    EXPECT_TRUE(b.typePauseOld.empty());
    EXPECT_FALSE(s.screen.takeScreenShot->activeSelf());
  }
}

TEST(ButtonGamePause, PauseButtonBlocksSettingsAndSpeedUntilItResumes) {
  Screen s;
  ButtonGame& b = *s.screen.buttonGame;
  b.ButtonPause();
  EXPECT_FALSE(b.isPause);
  EXPECT_EQ(s.screen.buttonPause->GetComponent<SpriteRenderer>()->sprite, "button_pause_off");
  b.ButtonSetting();  // refused while the pause button holds the clock
  EXPECT_FALSE(b.isSetting);
  EXPECT_FALSE(s.gc->youLose->activeSelf());
  b.ButtonPause();
  EXPECT_TRUE(b.isPause);
  EXPECT_EQ(s.engine.time.timeScale, 1);
}

TEST(ButtonGamePause, UnattendedPauseShowsAnAdvertAfterEightRealSeconds) {
  for (bool touched : {false, true}) {
    Screen s;
    auto* ads = s.engine.CreateObject("AdMobClass")->AddComponent<AdMobClass>();
    s.screen.buttonGame->ButtonPause();
    if (touched) s.driver.Tap({10, 10});  // a tap on nothing still counts while paused
    s.driver.RunSeconds(8.1f);
    EXPECT_EQ(ads->shownCount, touched ? 0 : 1);
  }
}

TEST(ButtonGameSpeed, InertWithoutCalibrationAndTogglesWithIt) {
  Screen s;
  ButtonGame& b = *s.screen.buttonGame;
  b.ButtonFaster();  // no wave scheduler at all
  SceneObject* wo = s.engine.CreateObject("EnemyMoveController");
  auto* waves = wo->AddComponent<EnemyMoveController>();
  s.driver.Step();
  waves->isTestTimeScale = false;
  test::ClearPool(*s.sound);
  b.ButtonFaster();
  EXPECT_EQ(s.engine.time.timeScale, 1);
  EXPECT_TRUE(test::PoolClips(*s.sound).empty());  // not even the click

  waves->isTestTimeScale = true;
  b.ButtonFaster();
  EXPECT_EQ(s.engine.time.timeScale, 2);
  EXPECT_EQ(s.screen.buttonFaster->GetComponent<SpriteRenderer>()->sprite, "button_faster_2x");
  b.ButtonPause();
  b.ButtonPause();
  EXPECT_EQ(s.engine.time.timeScale, 2);  // resuming keeps the fast mode
  b.ButtonFaster();
  EXPECT_EQ(s.engine.time.timeScale, 1);
  EXPECT_EQ(s.screen.buttonFaster->GetComponent<SpriteRenderer>()->sprite, "button_faster_1x");
}

// The real battle scene: the first wave press starts the countdown, the next one calls wave 1 at once.
TEST(ButtonGameWave, FirstPressStartsTheCountdownLaterPressesCallTheWave) {
  test::Battle battle;
  ButtonGame* b = ButtonGame::instan;
  EnemyMoveController* waves = EnemyMoveController::instan;
  ASSERT_TRUE(b && waves && GameController::instan);
  ASSERT_EQ(waves->turnIndex, 1);
  b->ButtonWave();
  EXPECT_TRUE(ButtonGame::isClickWave);
  EXPECT_EQ(b->ClickWaveCount, 1);
  EXPECT_FALSE(b->isWaveButtonOn);
  EXPECT_EQ(GameController::instan->labelCountTimeNextWave->text, "Next Wave 8");
  EXPECT_EQ(waves->turnIndex, 1);  // only the countdown runs
  b->ButtonWave();
  EXPECT_EQ(b->ClickWaveCount, 2);
  EXPECT_EQ(waves->turnIndex, 2);  // wave 1 started without waiting for the countdown
  Log::SetEchoToStderr(true);
}

TEST(ButtonGameWave, TheWaveButtonsBoxFollowsItsState) {
  Screen s;
  ButtonGame& b = *s.screen.buttonGame;
  const size_t shapes = s.engine.picking().Count();
  b.TextureButtonWaveOnOff("Off");
  EXPECT_EQ(s.engine.picking().Count(), shapes - 1);
  EXPECT_EQ(s.screen.buttonWave->GetComponent<SpriteRenderer>()->sprite, "button_wave_off");
  s.TapOn("ButtonWave");  // the box is off: the tap reaches nothing
  EXPECT_EQ(b.ClickWaveCount, 0);
  b.TextureButtonWaveOnOff("on");  // only "On" enables
  EXPECT_FALSE(b.isWaveButtonOn);
  b.TextureButtonWaveOnOff("On");
  EXPECT_EQ(s.engine.picking().Count(), shapes);
}

TEST(ButtonGameTaps, HudButtonsAnswerTapsAtTheirScreenPoint) {
  Screen s;
  ButtonGame& b = *s.screen.buttonGame;
  s.TapOn("ButtonPause");
  EXPECT_EQ(s.engine.time.timeScale, 0);
  EXPECT_EQ(b.typePauseOld, PauseType::buttonPause);
  s.TapOn("ButtonPause");
  EXPECT_EQ(s.engine.time.timeScale, 1);

  s.TapOn("ButtonSetting");  // opens the pause panel and stops the clock
  EXPECT_TRUE(b.isSetting);
  EXPECT_TRUE(s.gc->youLose->activeSelf());
  EXPECT_EQ(s.engine.time.timeScale, 0);
  EXPECT_EQ(s.gc->youLose->GetChild(0)->GetChild(0)->GetChild(0)->name, "Restart Mission");
  s.TapOn("Board");  // a tap on the board itself keeps it open
  EXPECT_TRUE(b.isSetting);
  s.driver.Tap({5, 240});  // beside the panel: closes it
  EXPECT_FALSE(b.isSetting);
  EXPECT_FALSE(s.gc->youLose->activeSelf());
  EXPECT_EQ(s.engine.time.timeScale, 1);
}

TEST(ButtonGameTaps, PanelButtonsActByNameAndFlash) {
  Screen s;
  ButtonGame& b = *s.screen.buttonGame;
  b.ButtonSetting();
  s.driver.Step();
  s.TapOn("Button_SoundNormal");
  EXPECT_EQ(s.screen.Get("Button_SoundNormal")->GetComponent<TextLabel>()->text, "Sound Off");
  EXPECT_TRUE(s.sound->CheckOffSoundNormal());
  auto* back = s.screen.Get("Button_SoundNormalBack")->GetComponent<SpriteRenderer>();
  EXPECT_EQ(back->color, b.colorButtonEndGame);
  s.driver.RunSeconds(0.4f);  // real time: runs although the clock is stopped
  EXPECT_EQ(back->color, b.colorObjDefault);
  s.TapOn("Button_SoundTrack");
  EXPECT_EQ(s.screen.Get("Button_SoundTrack")->GetComponent<TextLabel>()->text, "Music Off");

  Log::ClearCapture();
  s.TapOn("Button_GetMoney");
  EXPECT_TRUE(Log::Contains("Chua Load Duoc video"));
  EXPECT_EQ(s.gc->money, 120);  // no reward without a video
}

// On the last map of the campaign "MapMax" stands one past it after the win, and there is no next map.
TEST(ButtonGameTaps, NextMapStoresTheNextMapOnlyWhenUnlocked) {
  struct Case {
    int mapMax;
    size_t maps;  // map templates of the battle; 0: none registered
    bool goes;
  };
  for (Case c : {Case{1, 0, false}, Case{3, 0, true}, Case{3, 3, true}, Case{3, 2, false}}) {
    SCOPED_TRACE("MapMax " + std::to_string(c.mapMax) + ", maps " + std::to_string(c.maps));
    Screen s;
    s.engine.prefs().SetInt("MapMax", c.mapMax);
    s.engine.RegisterScene("GamePlay", [](Engine&) {});
    s.gc->objectMap.assign(c.maps, "Map");
    ButtonGame& b = *s.screen.buttonGame;
    b.currentMap = 2;
    SceneObject* next = s.screen.Get("Button0");
    next->name = "Next Map";
    ASSERT_TRUE(b.ActOnPanelHit(*next));
    b.ActOnPanelHit(*next);  // a second request finds the cover up and changes nothing
    EXPECT_EQ(s.engine.prefs().GetInt("Map", 1), c.goes ? 3 : 1);
    EXPECT_EQ(s.screen.wellcomClose->activeSelf(), c.goes);
  }
}

}  // namespace
}  // namespace bm

// Tests for the battle state: map choice, money and health, labels, win and loss with the end panel,
// stars and unlocking, alarms, the enemy counter and the help hand.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "battle/enemy_move_controller.h"
#include "battle/game_controller.h"
#include "battle_ui/button_game.h"
#include "battle_ui/camera_controller.h"
#include "battle_ui/menu_button_parameter.h"
#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/headless_driver.h"
#include "engine/log.h"
#include "engine/physics2d.h"
#include "engine/prefs.h"
#include "engine/scene_object.h"
#include "services/ad_mob_class.h"
#include "services/online_manager.h"
#include "sound/sound_manager.h"
#include "sound/sound_probe.h"

namespace bm {
namespace {

// A hand-built battle scene: the managers the battle state calls, its labels, alarms, hand and
// end panel, and a plain map template whose "EnemyMoveController" child carries an empty scheduler.
struct Battle {
  // Declared before the driver, which is built on it; members are destroyed in reverse order, so
  // the engine also outlives the driver.
  Engine engine;
  HeadlessDriver driver{engine, 0.02f};
  ButtonGame* buttons = nullptr;
  SoundManager* sound = nullptr;
  OnlineManager* online = nullptr;
  AdMobClass* ads = nullptr;
  // Stays null until Start has run, as do panel, board and stars, so the helpers that read the
  // board or the stars may only be called after it.
  GameController* gc = nullptr;
  SceneObject* panel = nullptr;
  SceneObject* board = nullptr;
  SceneObject* stars = nullptr;

  Battle() {
    Log::SetEchoToStderr(false);
    // The captured log is shared by the whole program; clearing it here keeps lines of an earlier
    // test from satisfying a check on the log.
    Log::ClearCapture();
    buttons = engine.CreateObject("ButtonGame")->AddComponent<ButtonGame>();
    sound = test::MakeSoundManager(engine);
    online = engine.CreateObject("OnlineManager")->AddComponent<OnlineManager>();
    ads = engine.CreateObject("AdMobClass")->AddComponent<AdMobClass>();
    engine.CreateObject("MenuButtonParameter")->AddComponent<MenuButtonParameter>();
    engine.RegisterTemplate("map_plain", [](SceneObject& root, const nlohmann::json&) {
      // The scheduler sits on a child and not on the root, so the battle state has to search the
      // built map for it.
      SceneObject* waves = root.engine().CreateObject("EnemyMoveController", &root);
      waves->AddComponent<EnemyMoveController>();
    });
  }
  ~Battle() { Log::SetEchoToStderr(true); }

  TextLabel* Label(const std::string& name, SceneObject* parent = nullptr) {
    return engine.CreateObject(name, parent)->AddComponent<TextLabel>();
  }

  // Builds the battle state with its designer fields, lets `setup` adjust them, then wakes it.
  GameController* Start(const std::function<void(GameController&)>& setup = {}) {
    SceneObject* o = engine.CreateObject("GameController");
    // The object stays inactive while its fields are filled, because the battle state picks its
    // map, money and starting health from them when it wakes. Fields set after that would come too
    // late.
    o->SetActive(false);
    gc = o->AddComponent<GameController>();
    gc->labelMoney = Label("labelMoney");
    gc->labelHealth = Label("labelHealth");
    gc->labelWave = Label("labelWave");
    gc->labelCountTimeNextWave = Label("labelCountTimeNextWave");
    gc->tex_NumberEnemyInWave = Label("tex_NumberEnemyInWave");
    gc->labelMap = Label("labelMap");
    gc->textGetMoney = Label("textGetMoney");
    gc->textGetHealt = Label("textGetHealt");
    gc->obj_BackgroundTextNumberEnemy = engine.CreateObject("BackgroundNumberEnemy");
    gc->objectAlarm = engine.CreateObject("Alarm");
    gc->objectAlarm->SetActive(false);
    gc->alarmNewWaveEnemy = engine.CreateObject("AlarmNewWave");
    gc->alarmNewWaveEnemy->SetActive(false);
    gc->objHand = engine.CreateObject("Hand");
    // The animator must be the hand's first child: the help hand test reads TypeHand through
    // GetChild(0).
    engine.CreateObject("HandAnimation", gc->objHand)->AddComponent<Animator>();
    gc->objHand->SetActive(false);
    gc->clipWin = {"win"};
    gc->clipStarWin = {"star"};
    gc->clipFalse = {"lose"};

    panel = engine.CreateObject("YouLose");
    board = engine.CreateObject("Board", panel);
    board->AddComponent<SpriteRenderer>();
    // Child order matters on the board: the button row is child 0, which ButtonNames and
    // ButtonTexts read, and BoardExtra is child 1, which the win test expects to be hidden.
    SceneObject* row = engine.CreateObject("Buttons", board);
    // The placeholder names Button0 to Button3 differ from the real captions, so a test sees
    // whether the end panel has renamed its buttons.
    for (int i = 0; i < 4; ++i) Label("Button" + std::to_string(i), row);
    engine.CreateObject("BoardExtra", board);
    stars = engine.CreateObject("Stars", panel);
    // The stars start hidden, so one that is found active was switched on by the win panel.
    for (int i = 0; i < 3; ++i) engine.CreateObject("Star" + std::to_string(i), stars)->SetActive(false);
    panel->SetActive(false);
    gc->youLose = panel;

    if (setup) setup(*gc);
    o->SetActive(true);
    // One frame of 0.02 s runs before the test gets the battle state, so work left to the first
    // frame is done by then.
    driver.Step();
    return gc;
  }

  std::vector<std::string> ButtonNames() const {
    std::vector<std::string> names;
    SceneObject* row = board->GetChild(0);
    for (size_t i = 0; i < row->ChildCount(); ++i) names.push_back(row->GetChild(i)->name);
    return names;
  }
  // Every child of the row was made by Label and so has a TextLabel; a child without one would be
  // a null dereference here.
  std::vector<std::string> ButtonTexts() const {
    std::vector<std::string> texts;
    SceneObject* row = board->GetChild(0);
    for (size_t i = 0; i < row->ChildCount(); ++i) texts.push_back(row->GetChild(i)->GetComponent<TextLabel>()->text);
    return texts;
  }
  // Reads each star's own flag, in child order, so the result does not depend on whether the panel
  // around the stars is shown.
  std::vector<bool> StarsShown() const {
    std::vector<bool> shown;
    for (size_t i = 0; i < stars->ChildCount(); ++i) shown.push_back(stars->GetChild(i)->activeSelf());
    return shown;
  }
  // Tells whether the sound manager's pool holds the clip, compared by an AudioClip of that name;
  // it does not tell how often the clip was played.
  bool Played(const std::string& clip) const {
    return test::PoolHolds(*sound, AudioClip{clip});
  }
};

// The captions in row order, used for both the loss and the pause panel. The win panel differs
// only in the first one, "Next Map".
const std::vector<std::string> kLossButtons{"Restart Mission", "Back Map", "Rate Game", "FaceBook"};

// ---------------------------------------------------------------- rules

TEST(BattleRules, StarCountByHealthLeft) {
  // Three stars need the full starting health and two need more than two thirds of it. Of 30, 21
  // gives two stars but exactly 20 gives one. One star is the least, even at 0 health.
  struct Case {
    int h, d, stars;
  };
  // In the last two cases the mark is 1000000000. Doubling 1500000000 in a 32-bit int would
  // overflow, while the right answer turns on a single point: 1000000001 is just above the mark
  // and earns two stars.
  for (const Case& c : std::vector<Case>{{30, 30, 3}, {34, 30, 3}, {29, 30, 2}, {21, 30, 2}, {20, 30, 1},
                                         {1, 30, 1}, {0, 30, 1}, {6, 10, 1}, {7, 10, 2},
                                         // a starting health above 2^30 must not overflow the two-thirds mark
                                         {700000000, 1500000000, 1}, {1000000001, 1500000000, 2}})
    EXPECT_EQ(GameController::StarCount(c.h, c.d), c.stars) << "h=" << c.h << " d=" << c.d;
}

// Map numbers count from 1. Stored values outside the range go to the nearest end, so 7 of 3 gives
// 3 and -4 gives 1. With no maps at all the index is still 1.
TEST(BattleRules, MapChoiceStaysWithinTheMaps) {
  struct Case {
    int stored, count, index;
  };
  for (const Case& c : std::vector<Case>{{1, 3, 1}, {3, 3, 3}, {7, 3, 3}, {0, 3, 1}, {-4, 3, 1}, {2, 0, 1}})
    EXPECT_EQ(GameController::ChooseMapIndex(c.stored, c.count), c.index) << c.stored << " of " << c.count;
}

// ---------------------------------------------------------------- battle start

TEST(BattleStart, ChoosesTheMapSetsItsMoneyAndFindsItsScheduler) {
  struct Case {
    int stored;  // -1: no "Map" stored
    int index;
    int money;
  };
  // With two maps, a stored 9 becomes map 2. The money list is indexed by map number, so map 1
  // gets entry 1, which is 150; map 2 lies past the end of the list and keeps the default 120.
  for (const Case& c : std::vector<Case>{{-1, 1, 150}, {2, 2, 120}, {9, 2, 120}, {0, 1, 150}}) {
    SCOPED_TRACE("stored Map " + std::to_string(c.stored));
    Battle b;
    b.engine.RegisterTemplate("map_second", [](SceneObject& root, const nlohmann::json&) {
      // Decor comes first, so the scheduler is not the first child here and a lookup that relied
      // on position would fail.
      root.engine().CreateObject("Decor", &root);
      root.engine().CreateObject("EnemyMoveController", &root)->AddComponent<EnemyMoveController>();
    });
    if (c.stored != -1) b.engine.prefs().SetInt("Map", c.stored);
    // These two are static and outlive a battle. They are set to leftover values on purpose, to
    // show that a new battle resets them.
    GameController::isEndGame = true;
    GameController::numberFireCreacker = 1;
    GameController* gc = b.Start([](GameController& g) {
      g.objectMap = {"map_plain", "map_second"};
      g.setMoney = {0, 150};
      g.helth = 25;
    });
    EXPECT_EQ(GameController::instan, gc);
    EXPECT_EQ(gc->mapIndex, c.index);
    EXPECT_EQ(gc->money, c.money);
    EXPECT_EQ(gc->labelMap->text, "Map " + std::to_string(c.index));
    ASSERT_NE(gc->enemyMoveControllerScript, nullptr);
    EXPECT_EQ(gc->enemyMoveControllerScript->object().parent()->name, c.index == 1 ? "map_plain" : "map_second");
    EXPECT_EQ(EnemyMoveController::instan, gc->enemyMoveControllerScript);
    EXPECT_FALSE(GameController::isEndGame);
    EXPECT_EQ(GameController::numberFireCreacker, 0);
    // The starting health is taken from the field as the setup left it; the star count later
    // measures the remaining health against it.
    EXPECT_EQ(gc->helthDefault, 25);
  }
}

TEST(BattleStart, WithoutMapsOrWithABrokenTemplateTheBattleRunsWithoutAScheduler) {
  // Two ways to end up without a scheduler: no map to choose, and a map name for which no template
  // is registered.
  for (const std::vector<std::string>& maps : {std::vector<std::string>{}, std::vector<std::string>{"no_such_map"}}) {
    Battle b;
    GameController* gc = b.Start([&](GameController& g) { g.objectMap = maps; });
    EXPECT_EQ(gc->enemyMoveControllerScript, nullptr);
    EXPECT_EQ(gc->mapIndex, 1);
    EXPECT_EQ(gc->money, 120);
    EXPECT_FALSE(Log::Captured().empty());
    // These calls concern the scheduler, which is null here. They must return without using it,
    // and the enemy counter must stay hidden.
    gc->CallNextWave();
    gc->DisplayNumberEnemyInWave(3, false);
    EXPECT_FALSE(gc->obj_BackgroundTextNumberEnemy->activeSelf());
    // Keeps the battle running for 75 frames, so per-frame work meets the missing scheduler too.
    b.driver.RunSeconds(1.5f);
  }
}

// ---------------------------------------------------------------- money, health, labels

TEST(BattleEconomy, LabelsShowMoneyWaveAndHealth) {
  Battle b;
  GameController* gc = b.Start();
  // Adding nothing leaves the money at 120 but still brings the label up to date.
  gc->AddMoney(0);
  EXPECT_EQ(gc->labelMoney->text, "120$");
  gc->SetNumberWaveMax(20);
  gc->SetWave(3);
  EXPECT_EQ(gc->labelWave->text, "WAVE 3/20");
  gc->AddHelth(-4);
  EXPECT_EQ(gc->labelHealth->text, "26");
  // Money has no lower bound: 120 - 150 gives -30, and both the label and GetMoney show it.
  gc->AddMoney(-150);
  EXPECT_EQ(gc->labelMoney->text, "-30$");
  EXPECT_EQ(gc->GetMoney(), -30);
}

TEST(BattleEconomy, BuyButtonsAreTintedWhileTheirPriceIsAboveTheMoney) {
  Battle b;
  std::vector<SpriteRenderer*> pictures;
  std::vector<TextLabel*> prices;
  GameController* gc = b.Start([&](GameController& g) {
    // The alpha of 0.3 is there to be ignored: the expected tint below has the same red, green and
    // blue but an alpha of 1.
    g.colorButtonFireNotMoney = {0.8f, 0.2f, 0.1f, 0.3f};
    for (int price : {0, 50, 200}) {
      SceneObject* button = b.engine.CreateObject("Buy" + std::to_string(price));
      pictures.push_back(button->AddComponent<SpriteRenderer>());
      prices.push_back(b.Label("Price", button));
      g.buttonFireSprite.push_back({button, &prices.back()->object(), price});
    }
  });
  const Color poor{0.8f, 0.2f, 0.1f, 1};
  const Color white{1, 1, 1, 1};
  // Collects the picture colours in price order and checks on the way that each price label has
  // the same colour as its picture.
  auto colours = [&] {
    std::vector<Color> out;
    for (size_t i = 0; i < pictures.size(); ++i) {
      EXPECT_EQ(pictures[i]->color, prices[i]->color);
      out.push_back(pictures[i]->color);
    }
    return out;
  };
  EXPECT_EQ(colours(), (std::vector<Color>{white, white, poor}));  // at battle start, with 120
  // 120 - 200 leaves -80, which is below even the price 0, so all three buttons are tinted.
  gc->AddMoney(-200);
  EXPECT_EQ(colours(), (std::vector<Color>{poor, poor, poor}));
  // -80 + 330 gives 250, enough for the dearest button at 200, so the tint has to be taken back as
  // well.
  gc->AddMoney(330);
  EXPECT_EQ(colours(), (std::vector<Color>{white, white, white}));
}

// ---------------------------------------------------------------- win

TEST(BattleWin, UnlocksTheNextMapAndSubmitsItOnlyFromTheHighestMaps) {
  struct Case {
    int map;
    int storedMax;  // -1: none stored
    int expectedMax;
    int submitted;  // -1: nothing submitted
  };
  // The next map is submitted when it is at least the stored maximum. Map 5 of 9 leads to 6 and
  // submits nothing; map 8 leads to 9, which is submitted although the maximum stays 9; map 9
  // raises it to 10. With nothing stored, winning map 1 stores and submits 2.
  for (const Case& c : std::vector<Case>{{5, 9, 9, -1}, {8, 9, 9, 9}, {9, 9, 10, 10}, {1, -1, 2, 2}}) {
    SCOPED_TRACE("map " + std::to_string(c.map));
    Battle b;
    b.engine.prefs().SetInt("Map", c.map);
    if (c.storedMax != -1) b.engine.prefs().SetInt("MapMax", c.storedMax);
    // Ten maps are needed so that a stored 9 is played as it stands; with fewer, the map choice
    // would clamp it and the win would count for another map.
    GameController* gc = b.Start([](GameController& g) { g.objectMap.assign(10, "map_plain"); });
    gc->YouWin();
    EXPECT_TRUE(GameController::isEndGame);
    EXPECT_EQ(b.engine.prefs().GetInt("MapMax", -1), c.expectedMax);
    if (c.submitted == -1) {
      EXPECT_TRUE(b.online->submitted.empty());
    } else {
      ASSERT_EQ(b.online->submitted.size(), 1u);
      EXPECT_EQ(b.online->submitted[0].score, c.submitted);
      EXPECT_EQ(b.online->submitted[0].leaderboardId, gc->leaderboardId);
    }
  }
}

TEST(BattleWin, StoresTheStarsAtTheWinThenAfterTheEndDelayStopsTheClockAndShowsThePanelStarByStar) {
  Battle b;
  b.engine.prefs().SetInt("NumberStar1", 3);
  GameController* gc = b.Start([](GameController& g) { g.timeEndGame = 2; });
  gc->AddHelth(-10);  // 20 of 30 left: one star
  gc->YouWin();
  EXPECT_EQ(b.engine.prefs().GetInt("NumberStar1", -1), 1);  // stored with MapMax; a lower count overwrites
  // Just short of the 2 s end delay, so the game clock must still be running.
  b.driver.RunSeconds(1.9f);
  EXPECT_EQ(b.engine.time.timeScale, 1);

  // Now 2.1 s after the win. The clock has stopped and the buttons already carry their win
  // captions, although the panel is still hidden.
  b.driver.RunSeconds(0.2f);
  EXPECT_EQ(b.engine.time.timeScale, 0);
  EXPECT_EQ(b.buttons->typePauseOld, "endGame");
  EXPECT_TRUE(Log::Contains("YOU WIN"));
  EXPECT_EQ(b.ButtonNames(), (std::vector<std::string>{"Next Map", "Back Map", "Rate Game", "FaceBook"}));
  EXPECT_FALSE(b.panel->activeSelf());  // hidden for 3 s of real time

  b.driver.RunSeconds(2.8f);  // 2.9 s of real time since the clock stopped
  EXPECT_FALSE(b.panel->activeSelf());
  // 3.1 s of real time since the clock stopped. The game clock stands still throughout, so the
  // panel can only appear if the wait runs on real time.
  b.driver.RunSeconds(0.2f);
  EXPECT_TRUE(b.panel->activeSelf());
  EXPECT_EQ(b.board->GetComponent<SpriteRenderer>()->sprite, gc->spriteWin);
  EXPECT_FALSE(b.board->GetChild(1)->activeSelf());
  EXPECT_TRUE(b.Played("win"));
  EXPECT_EQ(b.StarsShown(), (std::vector<bool>{false, false, false}));

  // About 1.8 s after the panel opened, the single star is showing.
  b.driver.RunSeconds(1.7f);
  EXPECT_EQ(b.StarsShown(), (std::vector<bool>{true, false, false}));
  EXPECT_TRUE(b.Played("star"));
  EXPECT_EQ(b.ads->shownCount, 0);
  // About 3.1 s after the panel opened. Further stars would have appeared by now, so this also
  // shows that one star stays one.
  b.driver.RunSeconds(1.3f);
  EXPECT_EQ(b.StarsShown(), (std::vector<bool>{true, false, false}));
  EXPECT_EQ(b.ads->shownCount, 0) << "the advert moment waits 2 s after the last star";
  b.driver.RunSeconds(1.2f);
  EXPECT_EQ(b.ads->shownCount, 1);
  EXPECT_TRUE(gc->isButtonYoulose);
}

TEST(BattleWin, ThreeStarsShowOneAfterAnother) {
  Battle b;
  // No health was lost, so 30 of 30 earns three stars.
  b.Start()->YouWin();
  // The three parts cover the end delay, the 3 s during which the panel stays hidden, and the time
  // until the first star, each with a little to spare.
  b.driver.RunSeconds(2.1f + 3.1f + 1.7f);
  EXPECT_EQ(b.StarsShown(), (std::vector<bool>{true, false, false}));
  // Each step of 0.38 s is long enough for exactly one more star, so stars that appeared together
  // or too late would fail one of the checks.
  b.driver.RunSeconds(0.38f);
  EXPECT_EQ(b.StarsShown(), (std::vector<bool>{true, true, false}));
  b.driver.RunSeconds(0.38f);
  EXPECT_EQ(b.StarsShown(), (std::vector<bool>{true, true, true}));
  EXPECT_EQ(b.engine.prefs().GetInt("NumberStar1", -1), 3);
}

// ---------------------------------------------------------------- loss

TEST(BattleLoss, HealthAtZeroEndsTheBattleWithTheLossPanelAfterTheEndDelay) {
  Battle b;
  GameController* gc = b.Start([](GameController& g) { g.timeEndGame = 1.5f; });
  // 30 - 35 would be -5, but health stops at 0. The second call finds the battle already lost and
  // must neither lower the health nor start a second ending.
  gc->AddHelth(-35);
  gc->AddHelth(-1);  // two enemies through in the same frame
  EXPECT_EQ(gc->helth, 0);
  EXPECT_EQ(gc->labelHealth->text, "0");
  EXPECT_TRUE(GameController::isEndGame);
  b.driver.RunSeconds(1.4f);
  EXPECT_FALSE(b.panel->activeSelf());
  EXPECT_EQ(b.engine.time.timeScale, 1);

  // 1.6 s after the loss, just past the 1.5 s delay. Unlike a win, a loss shows its panel as soon
  // as the clock stops, without a further wait.
  b.driver.RunSeconds(0.2f);
  EXPECT_EQ(b.engine.time.timeScale, 0);
  EXPECT_EQ(b.buttons->typePauseOld, "endGame");
  EXPECT_TRUE(b.panel->activeSelf());
  EXPECT_EQ(b.board->GetComponent<SpriteRenderer>()->sprite, gc->spriteYouLose);
  EXPECT_EQ(b.ButtonNames(), kLossButtons);
  EXPECT_EQ(b.ButtonTexts(), kLossButtons);
  EXPECT_TRUE(b.Played("lose"));

  // The battle is lost once: the clock stays stopped and the panel open.
  b.driver.RunSeconds(4);
  EXPECT_EQ(b.engine.time.timeScale, 0);
  EXPECT_TRUE(b.panel->activeSelf());
  // The -1 is the fallback for a missing key: a lost battle stores no unlocked map.
  EXPECT_EQ(b.engine.prefs().GetInt("MapMax", -1), -1);
}

// ---------------------------------------------------------------- pause panel and alarms

TEST(BattlePanel, SettingsOpenAndCloseThePausePanel) {
  Battle b;
  GameController* gc = b.Start();
  // Black is a known starting colour, so the check below sees that opening the panel recolours the
  // label.
  gc->textGetMoney->color = {0, 0, 0, 1};
  gc->OnOffYouLose(true);  // not opened by the routine: ignored
  EXPECT_FALSE(b.panel->activeSelf());

  // Works as a switch: this first call opens the panel and sets isButtonYoulose, and the second
  // call further down closes it and clears the flag.
  gc->PauseGameToSetting();
  EXPECT_TRUE(b.panel->activeSelf());
  EXPECT_TRUE(gc->isButtonYoulose);
  EXPECT_EQ(b.board->GetComponent<SpriteRenderer>()->sprite, gc->spritePause);
  EXPECT_EQ(b.ButtonNames(), kLossButtons);
  EXPECT_EQ(gc->textGetMoney->color, MenuButtonParameter::instan->colorText);  // no video ready

  gc->OnOffYouLose(false);
  EXPECT_FALSE(b.panel->activeSelf());
  // The same call was ignored at the start of the test; here PauseGameToSetting has opened the
  // panel before, so it may be shown again.
  gc->OnOffYouLose(true);
  gc->PauseGameToSetting();
  EXPECT_FALSE(b.panel->activeSelf());
  EXPECT_FALSE(gc->isButtonYoulose);
}

TEST(BattleAlarms, OnlyTheExactOnShowsTheNewWaveAlarm) {
  Battle b;
  GameController* gc = b.Start();
  // Each of the other strings follows an "On", so it meets a visible alarm and has to hide it;
  // merely ignoring an unknown string would fail.
  for (const char* type : {"On", "on", "On", "Off", "On", "ON", "On", ""}) {
    gc->OnOffAlarm(type);
    EXPECT_EQ(gc->alarmNewWaveEnemy->activeSelf(), std::string(type) == "On") << '"' << type << '"';
  }
}

TEST(BattleAlarms, EnemyAlarmShowsForItsTime) {
  Battle b;
  GameController* gc = b.Start();
  gc->Alarm();
  EXPECT_TRUE(gc->objectAlarm->activeSelf());
  // The two checks bracket the alarm's duration: still shown at 1.8 s, gone by 1.9 s.
  b.driver.RunSeconds(1.8f);
  EXPECT_TRUE(gc->objectAlarm->activeSelf());
  b.driver.RunSeconds(0.1f);
  EXPECT_FALSE(gc->objectAlarm->activeSelf());
}

// ---------------------------------------------------------------- enemy counter

TEST(BattleCounter, ShowsRemainingOverTheLargestCountOnlyWhileAWaveIsUnderWay) {
  Battle b;
  GameController* gc = b.Start([](GameController& g) { g.objectMap = {"map_plain"}; });
  EnemyMoveController* waves = gc->enemyMoveControllerScript;
  ASSERT_NE(waves, nullptr);
  SceneObject* background = gc->obj_BackgroundTextNumberEnemy;

  // Between waves the counter stays hidden, even when a count is passed in.
  waves->isNewTurn = false;
  gc->DisplayNumberEnemyInWave(5, false);
  EXPECT_FALSE(background->activeSelf());

  waves->isNewTurn = true;
  // An empty countdown text hides the countdown label, which leaves the place to the enemy
  // counter.
  gc->DisplayTimeNextWave("");
  // The first count of the wave is also the largest so far, hence 12/12. Later, smaller counts
  // change only the left number, as in 7/12.
  gc->DisplayNumberEnemyInWave(12, false);
  EXPECT_EQ(gc->tex_NumberEnemyInWave->text, "12/12");
  EXPECT_TRUE(background->activeSelf());
  EXPECT_FALSE(gc->labelCountTimeNextWave->object().activeSelf());
  gc->DisplayNumberEnemyInWave(7, true);
  EXPECT_EQ(gc->tex_NumberEnemyInWave->text, "7/12");
  // A negative count is shown as 0, and the largest count stays at 12.
  gc->DisplayNumberEnemyInWave(-1, false);
  EXPECT_EQ(gc->tex_NumberEnemyInWave->text, "0/12");

  // A countdown text clears and hides the counter and also forgets the largest count, which is why
  // the next count of 4 reads 4/4 and not 4/12.
  gc->DisplayTimeNextWave("Next Wave 3");
  EXPECT_EQ(gc->tex_NumberEnemyInWave->text, "");
  EXPECT_FALSE(background->activeSelf());
  EXPECT_TRUE(gc->labelCountTimeNextWave->object().activeSelf());
  EXPECT_EQ(gc->labelCountTimeNextWave->text, "Next Wave 3");
  gc->DisplayNumberEnemyInWave(4, false);
  EXPECT_EQ(gc->tex_NumberEnemyInWave->text, "4/4");
}

// ---------------------------------------------------------------- help hand

TEST(BattleHelpHand, PointsAtTheFirstFreeSpotAndHidesWhenAllAreTaken) {
  Battle b;
  // OnHandTest also resets the camera, which the SetDefaultCamera log line below proves, so the
  // scene needs a main camera with its controller.
  SceneObject* cameraObject = b.engine.CreateObject("Main Camera");
  cameraObject->SetTag("MainCamera");
  cameraObject->AddComponent<Camera>();
  cameraObject->AddComponent<CameraController>();
  // Puts a round collider of radius 0.3 on the given layer; the layer decides whether it counts as
  // a tower.
  auto place = [&](Vec3 at, int layerNumber, const std::string& name) {
    SceneObject* o = b.engine.CreateObject(name);
    o->SetLayer(layerNumber);
    o->SetPosition(at);
    o->AddComponent<Collider2D>()->radius = 0.3f;
  };
  GameController* gc = b.Start([](GameController& g) { g.lis_PosTutorialPut = {{0, 0, 0}, {3, -2, 0}, {6, 0, 0}}; });
  // About 0.71 from the first spot, so a tower need not stand exactly on a spot to take it.
  place({0.5f, 0.5f, 0}, layer::FireCreacker, "Tower1");
  place({3, -2, 0}, layer::Default, "Rock");  // not a tower: the spot stays free

  // Drops the lines logged during the start, so the log checks below can only be met by the calls
  // that follow.
  Log::ClearCapture();
  // Spots are numbered from 1: the answer 2 means the second entry, (3, -2), and the animator gets
  // the same number as TypeHand.
  EXPECT_EQ(gc->PosPutFirecrackerIndex(), 2);
  gc->OnHandTest();
  EXPECT_TRUE(gc->objHand->activeSelf());
  EXPECT_FALSE(gc->isOffHand);
  EXPECT_EQ(gc->objHand->GetChild(0)->GetComponent<Animator>()->GetInteger("TypeHand"), 2);
  EXPECT_TRUE(Log::Contains("LayerMask: 9"));
  EXPECT_TRUE(Log::Contains("Pos: (3.00, -2.00, 0.00) CheckPos1: Null"));
  EXPECT_TRUE(Log::Contains("Obj Hand"));
  EXPECT_TRUE(Log::Contains("SetDefaultCamera"));

  // Hiding the hand this way leaves isOffHand false; the flag turns true further down, when no
  // spot is free.
  gc->OffHandTest();
  EXPECT_FALSE(gc->objHand->activeSelf());
  EXPECT_FALSE(gc->isOffHand);

  place({3.9f, -2.6f, 0}, layer::FireCreacker, "Tower2");
  // The centre is 1.3 from the third spot, but with the radius of 0.3 its edge comes within 1.0,
  // and the spot counts as taken.
  place({6, 1.3f, 0}, layer::FireCreacker, "Tower3");
  // OffHandTest has hidden the hand, so it is shown again here; otherwise the check that
  // OnHandTest hides it would pass without any effect.
  gc->objHand->SetActive(true);
  EXPECT_EQ(gc->PosPutFirecrackerIndex(), -1);
  gc->OnHandTest();
  EXPECT_FALSE(gc->objHand->activeSelf());
  EXPECT_TRUE(gc->isOffHand);
}

}  // namespace
}  // namespace bm

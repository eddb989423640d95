// Tests for the buy bar: buttons opened per map, buy presses, the bomb stock and the air-strike charge.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "battle/game_controller.h"
#include "battle_ui/button_game.h"
#include "battle_ui/buy_bar.h"
#include "engine/engine.h"
#include "engine/headless_driver.h"
#include "engine/log.h"
#include "engine/picking.h"
#include "engine/scene_object.h"
#include "sound/sound_manager.h"
#include "sound/sound_probe.h"
#include "towers/fire_creacker_called_first.h"

namespace bm {
namespace {

// The controls object with ButtonGame and the buy bar: seven lockable buttons (each with a lock
// cover child), a position per index, labels and images, and a battle state on the given map.
struct BuyBar {
  Engine engine;
  HeadlessDriver driver{engine, 0.02f};
  GameController* gc = nullptr;
  SoundManager* sound = nullptr;
  ButtonGame* buttons = nullptr;
  ButtonBuyBar* bar = nullptr;
  SceneObject* parent = nullptr;
  std::vector<SceneObject*> lockable;

  // Builds a battle on one map. The map index and the money are set before the controls object
  // wakes, because the bar decides at its start which buttons that map opens.
  explicit BuyBar(int mapIndex, int mapUnlockBomb = 6) {
    Log::SetEchoToStderr(false);
    sound = test::MakeSoundManager(engine);
    // The only tower template registered here. Buttons that ask for another one have nothing to
    // create, and the tower press test uses that.
    engine.RegisterTemplate("FireCrackerNormal", [](SceneObject& root, const nlohmann::json&) {
      root.SetLayer(layer::FireCreacker);
    });
    gc = engine.CreateObject("GameController")->AddComponent<GameController>();
    gc->mapIndex = mapIndex;
    gc->money = 100;
    parent = engine.CreateObject("FireCreackerParent");

    SceneObject* o = engine.CreateObject("ButtonGame");
    // Kept inactive until prices, positions, labels and images are filled in, so that the start-up
    // code of both components sees them complete.
    o->SetActive(false);
    buttons = o->AddComponent<ButtonGame>();
    bar = o->AddComponent<ButtonBuyBar>();
    bar->mapUnlockFireCracker7 = mapUnlockBomb;
    bar->fireCreackerPrise = {60, 60, 80, 100, 120, 140};
    bar->objectFireCreackerParent = parent;
    // Names count from 1 and indexes from 0, so index 7 is Button_BuyFireCreacker8. Each button
    // has its own x of 20 + index, which lets a test tell from the position of a created object
    // which button made it.
    for (int i = 0; i < ButtonBuyBar::kButtonCount; ++i) {
      SceneObject* b = engine.CreateObject("Button_BuyFireCreacker" + std::to_string(i + 1));
      b->SetLocalPosition({20.0f + static_cast<float>(i), -2, 0});
      bar->positionBuyFireCreacker.push_back(b);
      // Only the first seven buttons get a lock cover and join the lockable list. The air-strike
      // button at index 7 stays outside it.
      if (i < 7) {
        engine.CreateObject("Lock", b);
        lockable.push_back(b);
      }
    }
    bar->objectOpenBuyFireCreaker = lockable;
    bar->textureButtonBomb = engine.CreateObject("Bomb")->AddComponent<SpriteRenderer>();
    bar->textureButtonFly = engine.CreateObject("Fly")->AddComponent<SpriteRenderer>();
    bar->percentageFireCreacker7 = engine.CreateObject("PercentBomb")->AddComponent<TextLabel>();
    bar->percentageFireCreacker8 = engine.CreateObject("PercentFly")->AddComponent<TextLabel>();
    bar->textNumberFC7 = engine.CreateObject("NumberBomb")->AddComponent<TextLabel>();
    o->SetActive(true);
    driver.Step();
  }
  ~BuyBar() { Log::SetEchoToStderr(true); }

  // Returns the indexes of the opened buttons. A button counts as open when it has a collider, and
  // each call also checks that the cover child is gone exactly when the collider is there.
  std::set<int> Opened() const {
    std::set<int> out;
    for (size_t i = 0; i < lockable.size(); ++i) {
      bool box = lockable[i]->GetComponent<Collider3D>() != nullptr;
      EXPECT_EQ(box, lockable[i]->ChildCount() == 0) << "index " << i << ": the cover goes with the box";
      if (box) out.insert(static_cast<int>(i));
    }
    return out;
  }
  // Counts only the children that carry the placement component, so other objects under the same
  // parent do not disturb the number.
  int Placements() const {
    int n = 0;
    for (size_t i = 0; i < parent->ChildCount(); ++i)
      if (parent->GetChild(i)->GetComponent<FireCreackerCalledFirst>()) ++n;
    return n;
  }
  size_t Sounds() const { return test::PoolClips(*sound).size(); }
};

TEST(BuyBar, MapOpensItsBuyButtons) {
  struct Case {
    int map, unlockBomb;
    std::set<int> opened;
  };
  // The numbers in the sets are indexes, so 2 stands for the third button. Index 6 follows its own
  // setting: map 7 with an unlock at 8 leaves it shut, map 8 opens it. Indexes 0 and 1 are opened
  // on none of these maps.
  const std::vector<Case> cases{
      {1, 6, {}},           {2, 6, {2}},           {3, 6, {2, 3}},        {5, 6, {2, 3, 4, 5}},
      {6, 6, {2, 3, 4, 5, 6}}, {9, 6, {2, 3, 4, 5, 6}}, {7, 8, {2, 3, 4, 5}}, {8, 8, {2, 3, 4, 5, 6}},
  };
  for (const Case& c : cases) {
    BuyBar b(c.map, c.unlockBomb);
    EXPECT_EQ(b.Opened(), c.opened) << "map " << c.map << ", bomb from map " << c.unlockBomb;
  }
}

TEST(BuyBar, TowerPressNeedsMoneyAndARunningBattle) {
  BuyBar b(2);
  // The first price is 60, so 59 is the highest amount that must be refused and 60 the lowest that
  // must pass.
  b.gc->money = 59;
  b.bar->BuyFireCreacker1();
  EXPECT_EQ(b.Placements(), 0);
  EXPECT_EQ(b.Sounds(), 0u) << "a refused press is silent";

  b.gc->money = 60;
  EXPECT_TRUE(b.bar->PressBuyButton("Button_BuyFireCreacker1"));
  ASSERT_EQ(b.Placements(), 1);
  EXPECT_EQ(test::LastSingle(*b.sound).name, b.bar->clipButtonBuyFireCracker.name);
  EXPECT_EQ(b.gc->GetMoney(), 60) << "the money is only compared at the press";
  SceneObject* placement = b.parent->GetChild(0);
  EXPECT_NEAR(placement->position().x, 20, 1e-5) << "created at the button's place";
  auto* p = placement->GetComponent<FireCreackerCalledFirst>();
  ASSERT_NE(p->fireCreackObject, nullptr);
  EXPECT_EQ(p->fireCreackObject->templateName(), "FireCrackerNormal");
  EXPECT_FALSE(p->fireCreackObject->activeSelf());
  EXPECT_FALSE(p->checkMoveObjDelegate) << "towers carry no callback";

  // The flag is static and would carry over into later tests, so it is put back right after the
  // check.
  GameController::isEndGame = true;
  b.bar->BuyFireCreacker1();
  EXPECT_EQ(b.Placements(), 1);
  GameController::isEndGame = false;

  // No template for a button: nothing is created and nothing plays.
  const size_t sounds = b.Sounds();
  // 1000 is above every price in the list, which leaves the missing template as the only reason
  // for the refusal.
  b.gc->money = 1000;
  b.bar->BuyFireCreacker3();
  EXPECT_EQ(b.Placements(), 1);
  EXPECT_EQ(b.Sounds(), sounds);
  EXPECT_FALSE(b.bar->PressBuyButton("Button_BuyFireCreacker9"));
}

TEST(BuyBar, SlowTowerWaitsForTheTutorialHandOnMapOne) {
  BuyBar b(1);
  b.gc->isOffHand = false;
  // The second button gets the registered template. Without it the first press would create
  // nothing for the wrong reason, and with 100 money against a price of 60 only isOffHand is left
  // to hold the tower back.
  b.bar->fireCreackerObjectStart[1] = "FireCrackerNormal";
  b.bar->BuyFireCreacker2();
  EXPECT_EQ(b.Placements(), 0);
  b.gc->isOffHand = true;
  b.bar->BuyFireCreacker2();
  EXPECT_EQ(b.Placements(), 1);
}

TEST(BuyBar, BombStockStopsAtFive) {
  BuyBar b(6);
  // The value is the time for 100 ticks, so 2 s gives a tick every 0.02 s, the length of one
  // frame.
  b.bar->time100FireCreacker7 = 2;  // one tick per frame
  const Color notReady = b.gc->colorButtonFireNotMoney;
  EXPECT_EQ(b.bar->textureButtonBomb->color, notReady);
  b.bar->CallFly();
  EXPECT_TRUE(b.bar->isBomb);
  EXPECT_EQ(b.bar->percentFC7, 1) << "the first tick runs at once";
  // The first tick ran inside CallFly, so 98 frames bring the charge to 99 and the next one
  // completes the first bomb.
  b.driver.Steps(98);
  EXPECT_EQ(b.bar->numberFC7, 0);
  b.driver.Step();
  EXPECT_EQ(b.bar->numberFC7, 1);
  EXPECT_EQ(b.bar->textNumberFC7->text, "1");
  EXPECT_EQ(b.bar->textureButtonBomb->color, b.buttons->colorObjDefault);

  // The four bombs still to come need 400 ticks. Twice as many frames show that the stock stops at
  // 5 and that no charge builds up behind it.
  b.driver.Steps(800);
  EXPECT_EQ(b.bar->numberFC7, 5);
  EXPECT_EQ(b.bar->percentFC7, 0) << "a full stock waits";

  // Using a bomb makes room, and charging resumes from 0: 50 frames give 50, and 50 more refill
  // the stock to 5.
  b.bar->MinusBomb();
  EXPECT_EQ(b.bar->textNumberFC7->text, "4");
  b.driver.Steps(50);
  EXPECT_EQ(b.bar->percentFC7, 50);
  b.driver.Steps(50);
  EXPECT_EQ(b.bar->numberFC7, 5);
}

TEST(BuyBar, BombNeverChargesBeforeItsMap) {
  BuyBar b(5);
  b.bar->time100FireCreacker7 = 2;
  b.bar->CallFly();
  // 200 frames would be enough for two bombs if the charge ran on map 5, one map before the
  // unlock.
  b.driver.Steps(200);
  EXPECT_FALSE(b.bar->isBomb);
  EXPECT_EQ(b.bar->numberFC7, 0);
  b.bar->BuyFireCreacker7();
  EXPECT_EQ(b.parent->ChildCount(), 0u);
}

TEST(BuyBar, AirStrikeReadyOnTheHundredAndFirstTick) {
  BuyBar b(2);
  // The ticks are called by hand and no frames run, so nothing else moves the charge. The first
  // tick shows 0%, which puts tick n at n - 1: the 100th shows 99% and the 101st makes the strike
  // ready.
  b.bar->CountTimeFly();
  EXPECT_EQ(b.bar->percentageFireCreacker8->text, "0%");
  for (int i = 2; i <= 100; ++i) b.bar->CountTimeFly();
  EXPECT_FALSE(b.bar->isFlight);
  EXPECT_EQ(b.bar->percentageFireCreacker8->text, "99%");
  EXPECT_EQ(b.bar->textureButtonFly->color, b.gc->colorButtonFireNotMoney);
  b.bar->CountTimeFly();
  EXPECT_TRUE(b.bar->isFlight);
  EXPECT_EQ(b.bar->percentageFireCreacker8->text, "100%");
  EXPECT_EQ(b.bar->textureButtonFly->color, (Color{1, 1, 1, 1}));
}

TEST(BuyBar, AirStrikeChargeTimeAndItsOnlyStart) {
  struct Case {
    int map;
    float designer, expected;
  };
  // Map 1 replaces the designer's 90 s with 30 s, while map 2 keeps its 12 s.
  for (const Case& c : std::vector<Case>{{1, 90, 30}, {2, 12, 12}}) {
    BuyBar b(c.map);
    b.bar->time100FireCreacker8 = c.designer;
    // The constructor has already run Start once with the default time, so it is run again to take
    // in the value set above.
    b.bar->Start();  // the designer value as the battle starts with it
    b.bar->CallFly();
    EXPECT_EQ(b.buttons->ClickWaveCount, 1);
    b.bar->CallFly();  // a second first tower, or the wave button after it, starts nothing more
    b.bar->CallFireCreackerFly();
    // Stopping 0.2 s early separates one charge from two: a second one running alongside would
    // have finished in about half the time, and isFlight would already be true.
    b.driver.RunSeconds(c.expected - 0.2f);
    EXPECT_FALSE(b.bar->isFlight) << "map " << c.map;
    EXPECT_GE(b.bar->percentageFireFight, 98) << "map " << c.map << ": one charge running, not two";
    b.driver.RunSeconds(0.4f);
    EXPECT_TRUE(b.bar->isFlight) << "map " << c.map;

    b.bar->ResetPersendFly();  // the strike was dropped: the running tick charges it again from 0
    b.bar->CallFireCreackerFly();  // a late wave press at 0 % must not start a second charge
    // The recharge must again take the full time. A second charge started by the late press would
    // end it early.
    b.driver.RunSeconds(c.expected - 0.2f);
    EXPECT_FALSE(b.bar->isFlight);
    b.driver.RunSeconds(0.4f);
    EXPECT_TRUE(b.bar->isFlight);
  }
}

TEST(BuyBar, AirStrikeButtonPlaysAlwaysAndCreatesWhenReady) {
  BuyBar b(1);
  b.engine.RegisterTemplate("AirStrike", [](SceneObject& root, const nlohmann::json&) {
    root.AddComponent<FireCreackerCalledFirst>();
  });
  // The strike is not charged yet, so the press plays its sound but creates nothing.
  b.bar->BuyFireCreacker8();
  EXPECT_EQ(b.Sounds(), 1u);
  EXPECT_EQ(b.parent->ChildCount(), 0u);

  // Sets the fully charged state directly instead of waiting through the ticks.
  b.bar->isFlight = true;
  b.bar->percentageFireFight = 100;
  b.bar->BuyFireCreacker8();
  ASSERT_EQ(b.parent->ChildCount(), 1u);
  EXPECT_NEAR(b.parent->GetChild(0)->position().x, 27, 1e-5);
  auto* p = b.parent->GetChild(0)->GetComponent<FireCreackerCalledFirst>();
  // Unlike a tower, the strike carries a callback. It is what empties the charge, so the strike is
  // spent at the drop and not at the press.
  ASSERT_TRUE(p->checkMoveObjDelegate);
  p->checkMoveObjDelegate();  // what a successful drop runs
  EXPECT_FALSE(b.bar->isFlight);
  EXPECT_EQ(b.bar->percentageFireFight, 0);

  GameController::isEndGame = true;
  b.bar->BuyFireCreacker8();
  EXPECT_EQ(b.Sounds(), 2u) << "silent once the battle has ended";
  GameController::isEndGame = false;
}

}  // namespace
}  // namespace bm

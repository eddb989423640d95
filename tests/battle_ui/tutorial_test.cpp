// Tests for the first map's tutorial: tower requests, the hand's taps, the blocks, the air-strike
// lesson and the mended dead ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "battle_ui/button_game.h"
#include "battle_ui/buy_bar.h"
#include "battle_ui/tutorial.h"
#include "battle_ui/ui_game.h"
#include "engine/animator.h"
#include "towers/fire_straight.h"
#include "towers/tower_fixture.h"

namespace bm {
namespace {

// Map 1 with the battle controls, the buy bar, the tutorial at the origin and its markers.
struct TutorialWorld : test::TowerWorld {
  Tutorial* tutorial = nullptr;
  ButtonGame* controls = nullptr;
  ButtonBuyBar* bar = nullptr;
  SceneObject* flyMarker = nullptr;

  explicit TutorialWorld(int map = 1, size_t watchMarkers = 3) {
    gc->mapIndex = map;
    gc->money = 200;
    gc->lis_PosTutorialPut = {{3, 3, 0}, {-3, 3, 0}};
    SceneObject* c = engine.CreateObject("ButtonGame");
    controls = c->AddComponent<ButtonGame>();
    bar = c->AddComponent<ButtonBuyBar>();
    c->AddComponent<UiGame>();
    SceneObject* t = engine.CreateObject("Tutorial");
    tutorial = t->AddComponent<Tutorial>();
    tutorial->obj_Hand = engine.CreateObject("HandTutorial");
    tutorial->obj_Hand->AddComponent<Animator>();
    for (const char* name : {"PosUpdate", "PosHellfire", "TargetWeakest", "Fly", "FlyMove"}) engine.CreateObject(name);
    tutorial->tra_PosUpdate = engine.Find("PosUpdate");
    tutorial->tra_PosHellfire = engine.Find("PosHellfire");
    tutorial->tra_TargetWeakest = engine.Find("TargetWeakest");
    tutorial->tra_Fly = engine.Find("Fly");
    tutorial->tra_Fly->SetLocalPosition({2, -2, 0});
    tutorial->tra_FlyMove = engine.Find("FlyMove");
    for (size_t i = 0; i < watchMarkers; ++i) {
      SceneObject* m = engine.CreateObject("Watch" + std::to_string(i));
      m->SetLocalPosition({-6, -4, 0});
      tutorial->lis_TraCheckEnemy.push_back(m);
    }
    flyMarker = watchMarkers > 2 ? tutorial->lis_TraCheckEnemy[2] : nullptr;
    driver.Step();
  }
  void ThreeEnemies(Vec3 at, float heart) {
    for (int i = 0; i < 3; ++i) AddEnemy(at + Vec3{0.3f * static_cast<float>(i), 0, 0}, heart);
  }
  bool Paused() const { return engine.time.timeScale == 0 && controls->typePauseOld == "Tutorial"; }
};

// The money and the strength of the enemies near the tutorial object decide a tower request.
TEST(TutorialRequest, NeedsMoneyAndEnemiesStrongerThanTheTowerCountsThreshold) {
  struct Case {
    int money, towers;
    float heart;
    bool asks;
  } cases[] = {{110, 0, 1000, false}, {120, 0, 1000, true}, {120, 1, 11, true}, {120, 1, 10, false}, {120, 2, 68, false},
               {120, 2, 69, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.money) + " money, " + std::to_string(c.towers) + " towers, heart " + std::to_string(c.heart));
    TutorialWorld w;
    w.gc->money = c.money;
    ParentFireCreacker::numberFireCrackerCurrent = c.towers;
    w.ThreeEnemies({1, 1, 0}, c.heart);
    w.driver.RunSeconds(8.9f);
    EXPECT_FALSE(w.tutorial->isAddFireCracker);  // the first check comes at 9 s
    w.driver.RunSeconds(1.1f);
    EXPECT_EQ(w.tutorial->isAddFireCracker, c.asks);
    EXPECT_EQ(w.Paused(), c.asks);
    EXPECT_EQ(!w.gc->isOffHand, c.asks);  // the help hand shows the next free spot
  }
}

// Three counted towers end the requests for good; selling down to none asks again at once.
TEST(TutorialRequest, AThirdTowerEndsRequestsAndSellingTheLastAsksAgain) {
  TutorialWorld w;
  w.gc->money = 1000;
  std::vector<ParentFireCreacker*> towers;
  for (float x : {-4.0f, -5.0f, -6.0f}) towers.push_back(w.Tower<ParentFireCreacker>("FireCrackerLaze", {x, 4, 0}));
  EXPECT_EQ(ParentFireCreacker::numberFireCrackerCurrent, 3);
  w.ThreeEnemies({1, 1, 0}, 1000);
  w.driver.RunSeconds(10);
  EXPECT_FALSE(w.tutorial->isAddFireCracker);
  EXPECT_FALSE(w.tutorial->IsInvoking(&Tutorial::CheckEnemyToAddFireCracker));
  towers[0]->Sell();
  towers[1]->Sell();
  w.driver.RunSeconds(2);
  EXPECT_FALSE(w.tutorial->isAddFireCracker);
  towers[2]->Sell();
  EXPECT_TRUE(w.tutorial->isAddFireCracker);
  EXPECT_TRUE(w.Paused());
}

// The first minigun gets the hand; only a tap on a minigun within 0.1 of it goes on with the lesson.
TEST(TutorialLessons, OnlyATapOnTheHandGoesOnAndTheGameWaitsPaused) {
  TutorialWorld w;
  auto* gun = w.Tower<FireCrackerNormal>("FireCrackerNormal", {0, 0, 0});
  ASSERT_TRUE(w.tutorial->isTutorial);
  EXPECT_TRUE(w.Paused());
  EXPECT_TRUE(w.gc->isOffHand);  // the help hand went away for the tutorial hand
  w.tutorial->obj_Hand->SetPosition({0.2f, 0, 0});
  gun->OnTap();
  EXPECT_EQ(FireCrackerNormal::clickIndex, 0);
  EXPECT_TRUE(w.Paused());
  w.tutorial->obj_Hand->SetPosition({0.05f, 0, 0});
  gun->OnTap();
  EXPECT_EQ(FireCrackerNormal::clickIndex, 1);
  w.driver.RunSeconds(0.5f);  // real time, while paused
  EXPECT_EQ(w.tutorial->HandMarker(), w.tutorial->tra_PosUpdate);
  EXPECT_TRUE(w.Paused());
  gun->UpgreadeFireCeraker();  // the panel's upgrade button
  EXPECT_FALSE(w.tutorial->isTutorial);
  EXPECT_EQ(w.engine.time.timeScale, 1);
  EXPECT_EQ(gun->isUpleveling, true);
}

TEST(TutorialLessons, UpgradesAreRefusedWhileTheHandPointsAtHellFire) {
  TutorialWorld w;
  auto* laser = w.Tower<ParentFireCreacker>("FireCrackerLaze", {2, 2, 0});
  w.tutorial->isTutorialHellFireTarget = true;
  const int money = w.gc->money;
  laser->UpgreadeFireCeraker();
  EXPECT_FALSE(laser->isUpleveling);
  EXPECT_EQ(w.gc->money, money);
}

// The air-strike lesson waits for the full charge and a strong enemy at the watched marker; without
// that marker the charge alone starts it. The drop ends the demonstration and the tutorial.
TEST(TutorialLessons, AirStrikeLessonWaitsForTheFullChargeAndEndsWithTheDrop) {
  for (size_t markers : {3u, 1u}) {
    SCOPED_TRACE(std::to_string(markers) + " watch markers");
    TutorialWorld w(1, markers);
    w.AddEnemy({-6, -4, 0}, 1000);
    w.tutorial->TutorialFly();
    w.bar->percentageFireFight = 99;
    w.driver.RunSeconds(3);
    EXPECT_FALSE(w.tutorial->isTutorialFinish);
    w.bar->percentageFireFight = 100;
    w.driver.RunSeconds(1.05f);
    ASSERT_TRUE(w.tutorial->isTutorialFinish);
    EXPECT_TRUE(w.tutorial->isTutoFly);
    EXPECT_TRUE(w.Paused());
    EXPECT_FLOAT_EQ(w.tutorial->obj_Hand->localScale().x, Tutorial::kFlyHandScale);
    w.driver.RunSeconds(1.5f);  // the demonstration drags the hand towards its end marker
    EXPECT_NE(w.tutorial->obj_Hand->position(), w.tutorial->tra_Fly->position());
    w.tutorial->OffHandFly();
    EXPECT_FALSE(w.tutorial->obj_Hand->activeSelf());
    EXPECT_EQ(w.engine.time.timeScale, 1);
    const Vec3 stopped = w.tutorial->obj_Hand->position();
    w.driver.RunSeconds(3);
    EXPECT_EQ(w.tutorial->obj_Hand->position(), stopped);  // the demonstration stopped with the lesson
    EXPECT_FALSE(UiGame::instan->moveFinish);
  }
}

// After the last lesson began, a sale down to no tower must not pause the game under the tutorial:
// nothing would ever lift that pause.
TEST(TutorialLessons, AfterTheLessonsSellingEverythingLeavesTheGameRunning) {
  TutorialWorld w;
  auto* laser = w.Tower<ParentFireCreacker>("FireCrackerLaze", {2, 2, 0});
  w.tutorial->isTutorialFinish = true;
  laser->Sell();
  EXPECT_FALSE(w.tutorial->isAddFireCracker);
  EXPECT_EQ(w.engine.time.timeScale, 1);
  EXPECT_EQ(w.controls->typePauseOld, "");
}

TEST(TutorialLessons, OtherMapsHaveNoTutorial) {
  TutorialWorld w(2);
  w.driver.Step();
  EXPECT_EQ(Tutorial::instan, nullptr);
  auto* gun = w.Tower<FireCrackerNormal>("FireCrackerNormal", {0, 0, 0});
  (void)gun;
  EXPECT_EQ(w.engine.time.timeScale, 1);
  EXPECT_EQ(w.controls->typePauseOld, "");
}

}  // namespace
}  // namespace bm

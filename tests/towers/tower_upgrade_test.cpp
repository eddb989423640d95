// Tests for upgrades, selling, hell fire and the panel buttons a selected tower reacts to.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "battle_ui/menu_button_parameter.h"
#include "engine/camera.h"
#include "tower_fixture.h"

namespace bm::test {
namespace {

// ---------------------------------------------------------------- upgrades

TEST(TowerUpgrade, CostsTheLevelPriceCountsOneToHundredPercentAndSwitchesTheBody) {
  TowerWorld w;
  auto* t = w.Tower<ParentFireCreacker>("FireCrackerLaze");
  Enemy* e = w.AddEnemy({0, 1});
  w.driver.Steps(3);
  ASSERT_TRUE(t->targetToFire);
  const int money = w.gc->money;
  t->UpLevel();
  EXPECT_EQ(w.gc->money, money - 50);  // entry 0, the same the placing charged
  EXPECT_TRUE(t->isUpleveling);
  EXPECT_EQ(t->textPhanTramUpLevel->text, "1%");

  std::vector<std::string> shown{t->textPhanTramUpLevel->text};
  for (int i = 0; i < 99; ++i) {
    w.driver.Step();
    shown.push_back(t->textPhanTramUpLevel->text);
    EXPECT_FALSE(t->targetToFire) << "frame " << i;
  }
  EXPECT_EQ(shown.back(), "100%");
  EXPECT_EQ(std::set<std::string>(shown.begin(), shown.end()).size(), 100u);
  EXPECT_EQ(t->levelIndex, 0);
  w.driver.Step();
  EXPECT_EQ(t->levelIndex, 1);
  EXPECT_FALSE(t->isUpleveling);
  EXPECT_EQ(t->textPhanTramUpLevel->text, "");
  EXPECT_EQ(t->priceSell, 60);
  EXPECT_EQ(t->moneyUpLevel, 100);  // entry 1: the next upgrade
  EXPECT_FALSE(t->fireCreackerObject[0]->activeSelf());
  EXPECT_TRUE(t->fireCreackerObject[1]->activeSelf());
  EXPECT_TRUE(t->effectUplevel->activeSelf());
  EXPECT_EQ(test::LastSingle(*w.sound), w.sound->clipUpComplete);
  w.driver.Steps(3);
  EXPECT_EQ(t->targetToFire.get(), &e->object());  // targets again
}

TEST(TowerUpgrade, RefusedWithoutMoneyDuringAnUpgradeDuringHellFireAndAtTheTop) {
  TowerWorld w;
  auto* t = w.Tower<ParentFireCreacker>("FireCrackerLaze");
  w.gc->money = 49;
  t->UpLevel();
  EXPECT_FALSE(t->isUpleveling);
  EXPECT_EQ(w.gc->money, 49);

  w.gc->money = 1000;
  t->UpLevel();
  t->UpLevel();  // already upgrading
  EXPECT_EQ(w.gc->money, 950);

  w.driver.RunSeconds(2.02f);  // 100 steps of at least one frame each
  t->hellFire = 100;
  t->HellFire();
  ASSERT_TRUE(t->isHellFiring);
  t->UpLevel();
  EXPECT_FALSE(t->isUpleveling);

  t->HellFireReset();
  t->levelIndex = 4;
  t->UpLevel();
  EXPECT_FALSE(t->isUpleveling);
}

// Hell fire pressed while an upgrade runs is refused: it would boost one level's damage and take the
// boost off the next one's, halving the tower for good.
TEST(TowerHellFire, RefusedDuringAnUpgradeSoEveryLevelKeepsItsDamage) {
  TowerWorld w;
  auto* t = w.Tower<ParentFireCreacker>("FireCrackerLaze");
  const std::vector<float> damage = t->damagePerLevel;
  w.gc->money = 1000;
  t->hellFire = 100;
  t->UpLevel();
  ASSERT_TRUE(t->isUpleveling);
  t->ChoseHellFire();
  t->HellFire();
  EXPECT_FALSE(t->isHellFiring);
  EXPECT_EQ(t->damagePerLevel, damage);
  w.driver.RunSeconds(3);
  ASSERT_EQ(t->levelIndex, 1);
  EXPECT_EQ(t->damagePerLevel, damage);
}

// ---------------------------------------------------------------- selling

TEST(TowerSell, PaysTheLevelPriceAndHidesTheTowerEvenDuringAnUpgrade) {
  TowerWorld w;
  auto* t = w.Tower<ParentFireCreacker>("FireCrackerNormal");
  t->UpLevel();
  const int afterUpgradePaid = w.gc->money;
  w.driver.RunSeconds(0.5f);
  t->SellFireCreaker();
  EXPECT_EQ(w.gc->money, afterUpgradePaid + 12);  // the price of level 0; the upgrade money stays spent
  EXPECT_FALSE(t->object().activeSelf());
  EXPECT_FALSE(t->isChosed);
  EXPECT_EQ(test::LastSingle(*w.sound), w.sound->clipButtonSell);
  w.driver.RunSeconds(2);
  EXPECT_EQ(t->levelIndex, 0);  // the upgrade stopped with the hidden tower
}

// ---------------------------------------------------------------- hell fire

TEST(TowerHellFire, ChargesFromLevelOneMultipliesForTwentyTicksThenChargesAtTheNewLevelTime) {
  TowerWorld w;
  auto* t = w.Tower<ParentFireCreacker>("FireCrackerLaze");
  w.driver.RunSeconds(12);
  EXPECT_EQ(t->hellFire, 0);  // level 0 never charges

  t->UpLevel();
  w.driver.RunSeconds(2.02f);  // 100 steps of 0.01 s, one frame each
  ASSERT_EQ(t->levelIndex, 1);
  // 4 s at level 1: steps of 0.04 s, two frames each.
  w.driver.RunSeconds(2);
  EXPECT_NEAR(t->hellFire, 50, 1);
  t->UpLevel();  // a second upgrade does not restart the running charge
  w.driver.RunSeconds(1.02f);
  EXPECT_NEAR(t->hellFire, 75, 1);
  w.driver.RunSeconds(0.9f);
  EXPECT_LT(t->hellFire, 100);
  t->ChoseHellFire();  // not charged: refused
  EXPECT_FALSE(t->isHellFiring);
  ASSERT_TRUE(w.driver.RunUntil([&] { return t->hellFire == 100; }, 20));
  EXPECT_FALSE(t->objHellfire->activeSelf());  // the marker comes one step later
  w.driver.RunSeconds(0.1f);
  EXPECT_TRUE(t->objHellfire->activeSelf());
  ASSERT_EQ(t->levelIndex, 2);

  t->ChoseHellFire();
  EXPECT_TRUE(t->isHellFiring);
  EXPECT_FLOAT_EQ(t->damagePerLevel[2], 48);
  EXPECT_FLOAT_EQ(t->holdHellfire, 0.5f);
  EXPECT_TRUE(t->objectPictureHellFire->activeSelf());
  EXPECT_FALSE(t->objHellfire->activeSelf());
  EXPECT_EQ(test::LastSingle(*w.sound), w.sound->clipHellFire);
  t->ChoseHellFire();  // already active
  EXPECT_FLOAT_EQ(t->damagePerLevel[2], 48);

  w.driver.RunSeconds(7.58f);  // the 20th tick comes 7.6 s after firing
  EXPECT_TRUE(t->isHellFiring);
  EXPECT_FLOAT_EQ(t->holdHellfire, 9.5f);
  w.driver.RunSeconds(0.04f);
  EXPECT_FALSE(t->isHellFiring);
  EXPECT_FLOAT_EQ(t->holdHellfire, 0);
  EXPECT_FLOAT_EQ(t->damagePerLevel[2], 24);
  EXPECT_FALSE(t->objectPictureHellFire->activeSelf());

  // The next charge uses level 2's 2 s: one step per frame.
  w.driver.RunSeconds(1);
  EXPECT_NEAR(t->hellFire, 50, 1);
  w.driver.RunSeconds(1.04f);
  EXPECT_EQ(t->hellFire, 100);
}

// ---------------------------------------------------------------- panel link

// A map camera (50 px per unit around the origin), the panel camera with its buttons, and the panel.
struct PanelWorld : TowerWorld {
  Camera* mapCamera = nullptr;
  Camera* panelCamera = nullptr;
  MenuButtonParameter* panel = nullptr;
  static constexpr float kPanelX = 28.79111f;

  PanelWorld() {
    engine.screenSize = {800, 400};
    SceneObject* map = engine.CreateObject("Main Camera");
    map->SetTag("MainCamera");
    map->SetLocalPosition({0, 0, -10});
    mapCamera = map->AddComponent<Camera>();
    mapCamera->orthographicSize = 4;
    mapCamera->cullingMask = ~Layers::MaskOf(layer::UI);
    SceneObject* ui = engine.CreateObject("CameraButton");
    ui->SetLocalPosition({kPanelX, 0, -10});
    panelCamera = ui->AddComponent<Camera>();
    panelCamera->orthographicSize = 4;
    panelCamera->depth = 1;
    panelCamera->cullingMask = Layers::MaskOf(layer::UI);
    panelCamera->clearBackground = false;

    SceneObject* holder = engine.CreateObject("MenuButtonParameter");
    holder->SetActive(false);
    panel = holder->AddComponent<MenuButtonParameter>();
    panel->cameraButton = panelCamera;
    panel->cameraZoomMove = mapCamera;
    panel->menuButton = engine.CreateObject("MenuButton");
    panel->menuButton->SetLocalPosition({kPanelX, 0, 0});
    panel->posMenuButtonAppear = engine.CreateObject("PosMenuButtonAppear");
    panel->posMenuButtonAppear->SetLocalPosition({kPanelX, 0, 0});
    const char* names[] = {"ButtonSell", "ButtonUpgrade", "ButtonHellFire", "ButtonTargetNearest",
                           "ButtonTargetStrong", "ButtonTargetWeakest"};
    for (int i = 0; i < 6; ++i) {
      SceneObject* b = engine.CreateObject(names[i], panel->menuButton);
      b->SetLayer(layer::UI);
      b->SetLocalPosition({-3.0f + static_cast<float>(i), -3, 0});
      b->AddComponent<Collider3D>()->size = {0.8f, 0.8f, 1};
    }
    holder->SetActive(true);
    driver.Step();
  }
  // Screen pixel of a map point.
  static Vec2 MapPixel(Vec2 p) { return {400 + p.x * 50, 200 + p.y * 50}; }
  void TapButton(const std::string& name) {
    const Vec3 s = panelCamera->WorldToScreenPoint(panel->menuButton->Find(name)->position());
    driver.Tap({s.x, s.y});
  }
};

TEST(TowerPanel, ButtonsActOnTheSelectedTowerOnlyWhenThePanelHasSettled) {
  PanelWorld w;
  auto* t = w.Tower<ParentFireCreacker>("FireCrackerNormal", {1, 1, 0});
  w.driver.Tap(PanelWorld::MapPixel({1, 1}));
  ASSERT_TRUE(t->isChosed);
  EXPECT_TRUE(t->IsRunning(t->cor_UpdateParameter));
  EXPECT_TRUE(t->sphereFire->activeSelf());

  w.TapButton("ButtonTargetStrong");
  EXPECT_EQ(t->nameTargetOldRotate, TargetMode::strong);
  w.TapButton("ButtonTargetWeakest");
  EXPECT_EQ(t->nameTargetOldRotate, TargetMode::weak);
  EXPECT_EQ(w.panel->textTargetWeak, nullptr);  // no labels in this panel: painting is skipped
  w.TapButton("ButtonTargetNearest");
  EXPECT_EQ(t->nameTargetOldRotate, TargetMode::nearest);

  const Vec3 settled = w.panel->menuButton->localPosition();
  { Vec3 v = w.panel->menuButton->localPosition(); v.x += 1; w.panel->menuButton->SetLocalPosition(v); }  // still sliding in: the money buttons are refused
  w.TapButton("ButtonUpgrade");
  w.TapButton("ButtonSell");
  EXPECT_FALSE(t->isUpleveling);
  EXPECT_TRUE(t->object().activeSelf());
  w.panel->StopAllRoutines();
  w.panel->menuButton->SetLocalPosition(settled);
  w.TapButton("ButtonUpgrade");
  EXPECT_TRUE(t->isUpleveling);
  EXPECT_FALSE(t->isChosed);  // the upgrade deselects

  w.driver.RunSeconds(2.1f);
  ASSERT_EQ(t->levelIndex, 1);
  w.driver.Tap(PanelWorld::MapPixel({1, 1}));
  const int money = w.gc->money;
  w.TapButton("ButtonSell");
  EXPECT_EQ(w.gc->money, money + 24);
  EXPECT_FALSE(t->object().activeSelf());
}

TEST(TowerPanel, TappingAnotherTowerHandsOverTheSelectionAndEmptyGroundDeselects) {
  PanelWorld w;
  auto* a = w.Tower<ParentFireCreacker>("FireCrackerNormal", {1, 1, 0});
  auto* b = w.Tower<ParentFireCreacker>("FireCrackerLaze", {-2, 1, 0});
  w.driver.Tap(PanelWorld::MapPixel({1, 1}));
  EXPECT_TRUE(a->isChosed);
  EXPECT_FALSE(b->isChosed);  // b, still selected from its placing, saw another tower under the tap
  EXPECT_TRUE(Log::Contains("Stop parameter"));

  w.driver.Tap(PanelWorld::MapPixel({-2, 1}));
  EXPECT_FALSE(a->isChosed);
  EXPECT_TRUE(b->isChosed);
  EXPECT_TRUE(b->IsRunning(b->cor_UpdateParameter));

  w.driver.Tap(PanelWorld::MapPixel({-2, 1}));  // itself again: stays selected
  EXPECT_TRUE(b->isChosed);
  w.driver.Tap(PanelWorld::MapPixel({3, -3}));
  EXPECT_FALSE(b->isChosed);
  EXPECT_FALSE(b->sphereFire->activeSelf());
}

}  // namespace
}  // namespace bm::test

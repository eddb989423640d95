// Tests for the battle camera: bounds, one-finger pan, pinch limits, the drag and mouse locks, the shake, map 1.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "battle/game_controller.h"
#include "battle_ui/camera_controller.h"
#include "battle_ui/tutorial.h"
#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/headless_driver.h"
#include "engine/log.h"
#include "engine/scene_object.h"

namespace bm {
namespace {

// An 800 x 400 screen (2:1), a 19.2 x 10.24 map, the map camera with its controller and shaker,
// and the screen camera "CameraButton" (size 2.4: 83.3 px per unit). At full zoom-out the map
// camera's size is 5.12 / 1.5.
struct CameraRig {
  Engine engine;
  // Built from engine, so it must stay declared below it: members are initialised in declaration
  // order. With 0.02 s frames, 0.1 s takes five of them.
  HeadlessDriver driver{engine, 0.02f};
  SceneObject* main = nullptr;
  Camera* view = nullptr;
  CameraController* cc = nullptr;
  VibrateCamera* shaker = nullptr;
  // Stays null unless the rig is built with a positive map index.
  GameController* gc = nullptr;

  explicit CameraRig(int mapIndex = 0) {
    Log::SetEchoToStderr(false);
    engine.screenSize = {800, 400};
    // The battle comes first so that the controller, hand and tutorial exist when the Step at the
    // end runs the camera's first frame.
    if (mapIndex > 0) AddBattle(mapIndex);
    main = engine.CreateObject("Main Camera");
    main->SetTag("MainCamera");
    main->SetLocalPosition({0, 0, -10});
    view = main->AddComponent<Camera>();
    cc = main->AddComponent<CameraController>();
    // Half the map's height of 10.24. By the end of the constructor's Step the controller has
    // turned it into 5.12 / 1.5 = 3.413, the limit the tests read back.
    cc->maxZoomSize = 5.12f;
    cc->pixelWidthMap = 1920;
    cc->pixelHeightMap = 1024;
    shaker = main->AddComponent<VibrateCamera>();
    SceneObject* ui = engine.CreateObject("CameraButton");
    ui->SetLocalPosition({28.79111f, 0, -10});
    auto* uiCam = ui->AddComponent<Camera>();
    uiCam->orthographicSize = 2.4f;
    uiCam->depth = 1;
    uiCam->cullingMask = Layers::MaskOf(layer::UI);
    driver.Step();
  }
  // The echo switch is static and outlives the rig, so it is turned back on for whatever runs
  // next.
  ~CameraRig() { Log::SetEchoToStderr(true); }

  void AddBattle(int mapIndex) {
    engine.RegisterTemplate("map_empty", [](SceneObject&, const nlohmann::json&) {});
    SceneObject* o = engine.CreateObject("GameController");
    // Inactive while the component is added and its fields are filled, so that activation meets a
    // map list, money and a hand that are already set.
    o->SetActive(false);
    gc = o->AddComponent<GameController>();
    gc->objectMap = {"map_empty"};
    gc->setMoney = {0, 100};
    gc->objHand = engine.CreateObject("Hand");
    gc->objHand->SetActive(false);
    o->SetActive(true);
    gc->mapIndex = mapIndex;
    engine.CreateObject("Tutorial")->AddComponent<Tutorial>();
    engine.CreateObject("Button_BuyFireCreacker1")->SetLocalPosition({30, -2, 0});
  }
  // Six frames, just past the first 0.1 s in which panning is refused.
  void Unlock() { driver.RunSeconds(0.12f); }
  Vec3 Under(Vec2 screen) const { return view->ScreenToWorldPoint({screen.x, screen.y, 0}); }
  // One finger pressed at a, moved to b (one frame each), still down.
  void Drag(Vec2 a, Vec2 b) {
    driver.TouchBegin(0, a);
    // This frame lets the controller take a as the grabbed point before the finger moves. Finger 0
    // must be lifted before the next Drag.
    driver.Step();
    driver.TouchMove(0, b);
    driver.Step();
  }
};

TEST(CameraBounds, KeepTheViewInsideTheMapAndCentredWhenZoomedOut) {
  struct Case {
    float size;
    Vec2 from, to;
  };
  // About 3.413, which leaves y a range of 5.12 - 3.413 - 0.1 = 1.607 either way, so a start at -9
  // comes back to -1.607. For x the expected result is the exact centre, from 3 as well as from
  // -1.
  const float full = 5.12f / 1.5f;
  // Zoomed to 2 on a 2:1 screen: x within |9.6 - 4| - 0.1, y within |5.12 - 2| - 0.1.
  const std::vector<Case> cases{
      {full, {3, 0.5f}, {0, 0.5f}},      {full, {-1, -9}, {0, -(5.12f - full - 0.1f)}},
      {2, {8, 5}, {5.5f, 3.02f}},        {2, {-8, -5}, {-5.5f, -3.02f}},
      {2, {1, -1}, {1, -1}},             {1, {9, 0}, {9.6f - 2 - 0.1f, 0}},
  };
  for (const Case& c : cases) {
    CameraRig r;
    EXPECT_NEAR(r.cc->maxZoomSize, full, 1e-5f);
    r.view->orthographicSize = c.size;
    r.main->SetPosition({c.from.x, c.from.y, -10});
    // Called directly, with no frame in between, so the checked position comes from the clamp
    // alone.
    r.cc->BoundaryStep();
    EXPECT_NEAR(r.main->position().x, c.to.x, 1e-4f) << c.size << " from " << c.from.x;
    EXPECT_NEAR(r.main->position().y, c.to.y, 1e-4f) << c.size << " from " << c.from.y;
    EXPECT_EQ(r.main->position().z, -10);
  }
}

TEST(CameraPan, KeepsTheGrabbedPointUnderTheFinger) {
  CameraRig r;
  EXPECT_NEAR(r.view->orthographicSize, 5.12f / 1.5f, 1e-5f) << "starts fully zoomed out";
  r.Unlock();
  r.view->orthographicSize = 2;  // 100 px per unit
  const Vec3 grabbed = r.Under({400, 200});
  r.Drag({400, 200}, {300, 250});
  // The finger went 100 px left and 50 px up. At 100 px per unit the camera must go 1 right and
  // 0.5 down to keep the grabbed point, the map's origin, under it.
  EXPECT_NEAR(r.main->position().x, 1, 1e-4f);
  EXPECT_NEAR(r.main->position().y, -0.5f, 1e-4f);
  EXPECT_NEAR(r.Under({300, 250}).x, grabbed.x, 1e-4f);
  EXPECT_NEAR(r.Under({300, 250}).y, grabbed.y, 1e-4f);
  r.driver.TouchEnd(0, {300, 250});
  r.driver.Step();
  EXPECT_FALSE(r.cc->isClickDown);

  // At full zoom-out a sideways drag leaves the camera centred.
  r.view->orthographicSize = r.cc->maxZoomSize;
  r.Drag({400, 200}, {200, 200});
  // y is not checked: the limits still allow 1.607 up or down at this size, and the first drag
  // left it at -0.5.
  EXPECT_EQ(r.main->position().x, 0);
}

TEST(CameraPan, LockedWhileATowerIsDraggedOrDuringTheFirstTenthOfASecond) {
  {
    CameraRig r;
    r.view->orthographicSize = 2;
    // Without Unlock this ends on the third frame, 0.06 s in.
    r.Drag({400, 200}, {300, 200});
    EXPECT_EQ(r.main->position(), Vec3(0, 0, -10)) << "no panning before 0.1 s";
  }
  CameraRig r;
  r.Unlock();
  r.view->orthographicSize = 2;
  r.engine.CreateObject("TowerBeingPlaced")->SetTag("ToBuy");
  r.Drag({400, 200}, {300, 200});
  EXPECT_EQ(r.main->position(), Vec3(0, 0, -10));
  // Pixel 300 lies at x -1 while the camera stands still. An anchor left at 0 would be a whole
  // unit off once the tower is gone.
  EXPECT_NEAR(r.cc->positionMouseDown.x, r.Under({300, 200}).x, 1e-4f) << "the anchor follows the pointer";
}

TEST(CameraPan, AMouseAloneNeverPansOrZooms) {
  CameraRig r;
  r.Unlock();
  r.view->orthographicSize = 2;
  r.driver.PointerDown({400, 200});
  r.driver.Step();
  r.driver.PointerMove({200, 100});
  r.driver.Steps(3);
  // Fed while the button is still down; the next Step handles the scroll and the release together.
  r.engine.input.FeedScroll(3);
  r.driver.PointerUp({200, 100});
  r.driver.Step();
  EXPECT_EQ(r.main->position(), Vec3(0, 0, -10));
  EXPECT_EQ(r.view->orthographicSize, 2);
}

TEST(CameraPinch, StopsAtTheLimitsAndTakesTheNewReference) {
  CameraRig r;
  r.Unlock();
  const float full = r.cc->maxZoomSize;
  r.view->orthographicSize = 3;
  // Fingers 400 px apart: 4.8 units of the screen camera.
  r.driver.TouchBegin(0, {200, 200});
  r.driver.TouchBegin(1, {600, 200});
  r.driver.Step();
  EXPECT_NEAR(r.cc->distanTouchBegan, 4.8f, 1e-4f);
  // Closing to 2.4 units would zoom out to 5.4: held at the largest size.
  r.driver.TouchMove(0, {300, 200});
  r.driver.TouchMove(1, {500, 200});
  r.driver.Step();
  EXPECT_NEAR(r.view->orthographicSize, full, 1e-5f);
  // The reference moves on even though the size was held. The next spread, to 240 px or 2.88
  // units, then zooms in by 0.48; against the old 4.8 it would still count as closing and stay at
  // the limit.
  EXPECT_NEAR(r.cc->distanTouchBegan, 2.4f, 1e-4f);
  // Spreading by 0.48 units zooms in at once by the same amount.
  r.driver.TouchMove(0, {280, 200});
  r.driver.TouchMove(1, {520, 200});
  r.driver.Step();
  EXPECT_NEAR(r.view->orthographicSize, full - 0.48f, 1e-4f);
  // Spreading far past the smallest size holds it there.
  r.driver.TouchMove(0, {0, 200});
  r.driver.TouchMove(1, {800, 200});
  r.driver.Step();
  EXPECT_NEAR(r.view->orthographicSize, r.cc->minZoomSize, 1e-5f);
  EXPECT_NEAR(r.cc->distanTouchBegan, 9.6f, 1e-4f);
  // Still fingers change nothing.
  r.driver.Steps(3);
  EXPECT_NEAR(r.view->orthographicSize, r.cc->minZoomSize, 1e-5f);
}

TEST(CameraShake, ShakesBrieflyThenBlocksShakesAndPanningForASecond) {
  CameraRig r;
  r.Unlock();
  r.view->orthographicSize = 2;
  const Vec3 rest = r.main->localPosition();
  r.shaker->ActionVibrate();
  EXPECT_TRUE(r.shaker->isVibrate);
  bool moved = false;
  // Four frames cover 0.08 s. Movement is gathered over the whole loop, so a single frame at rest
  // does not fail the test.
  for (int i = 0; i < 4; ++i) {
    r.driver.Step();
    const Vec3 d = r.main->localPosition() - rest;
    EXPECT_LE(std::fabs(d.x), 0.03f + 1e-6f);
    EXPECT_LE(std::fabs(d.y), 0.03f + 1e-6f);
    moved = moved || d.x != 0 || d.y != 0;
  }
  EXPECT_TRUE(moved);
  // Now 0.28 s after the call: the camera is back at rest but isVibrate is still set, so the flag
  // covers the cooldown as well as the shake.
  r.driver.RunSeconds(0.2f);
  EXPECT_EQ(r.main->localPosition(), rest);
  EXPECT_TRUE(r.shaker->isVibrate);
  r.Drag({400, 200}, {300, 200});
  EXPECT_EQ(r.main->position(), rest) << "panning waits while the shake cools down";
  r.driver.TouchEnd(0, {300, 200});
  r.driver.Step();
  r.shaker->ActionVibrate();  // refused: no new shake within the second
  r.driver.Step();
  EXPECT_EQ(r.main->localPosition(), rest);
  r.driver.RunSeconds(1);
  EXPECT_FALSE(r.shaker->isVibrate);
}

TEST(CameraMapOne, ShowsTheHandOnTheFirstBuyButtonAndLocksDuringTheTutorial) {
  {
    CameraRig other(2);
    EXPECT_TRUE(other.gc->isOffHand) << "no hand on other maps";
  }
  CameraRig r(1);
  ASSERT_NE(r.gc, nullptr);
  EXPECT_FALSE(r.gc->isOffHand);
  // With the constructor's frame this is 0.42 s, still too early for the hand; the next 0.2 s
  // bring it up.
  r.driver.RunSeconds(0.4f);
  EXPECT_FALSE(r.gc->objHand->activeSelf());
  r.driver.RunSeconds(0.2f);
  EXPECT_TRUE(r.gc->objHand->activeSelf());
  EXPECT_EQ(r.gc->objHand->position(), Vec3(30, -2, 0));
  EXPECT_TRUE(Log::Contains(" Pos ButtonNormal (30.0, -2.0, 0.0) Pos Obj Hand: (30.0, -2.0, 0.0)"));

  r.view->orthographicSize = 2;
  r.Drag({400, 200}, {300, 200});
  EXPECT_EQ(r.main->position(), Vec3(0, 0, -10)) << "locked while the hand is up";
  r.driver.TouchEnd(0, {300, 200});
  r.driver.Step();

  // Lifts the hand's lock, so that what follows tests the tutorial's lock alone.
  r.gc->isOffHand = true;
  Tutorial::instan->isTutorial = true;
  // At size 2 the bounds allow 5.5 by 3.02, so they would leave (1, 1) alone; the return to the
  // centre has to come from the tutorial.
  r.main->SetPosition({1, 1, -10});
  r.driver.Step();
  EXPECT_EQ(r.main->localPosition(), Vec3(0, 0, -10)) << "held at the centre while the tutorial runs";
}

}  // namespace
}  // namespace bm

// Input: pointer phases, touches with their phases, taps shorter than a frame, the Back key, taps on shapes.
#include <gtest/gtest.h>

#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/headless_driver.h"
#include "engine/picking.h"
#include "test_components.h"

namespace bm {
namespace {

struct InputTest : ::testing::Test {
  test::Journal journal;  // outlives the engine, whose teardown still records
  Engine engine;
  HeadlessDriver driver{engine, 0.02f};
  Input& in = engine.input;
};

TEST_F(InputTest, PrimaryPointerGoesDownIsHeldAndGoesUp) {
  driver.PointerDown({10, 20});
  driver.Step();
  EXPECT_TRUE(in.PointerDown());
  EXPECT_TRUE(in.PointerHeld());
  EXPECT_EQ(in.pointerPosition(), Vec2(10, 20));
  driver.PointerMove({15, 20});
  driver.Step();
  EXPECT_FALSE(in.PointerDown());
  EXPECT_TRUE(in.PointerHeld());
  EXPECT_EQ(in.mouseDelta(), Vec2(5, 0));
  driver.PointerUp({15, 20});
  driver.Step();
  EXPECT_TRUE(in.PointerUp());
  EXPECT_FALSE(in.PointerHeld());
}

TEST_F(InputTest, PressAndReleaseWithinOneFrameShowOverTwoFrames) {
  driver.PointerDown({1, 1});
  driver.PointerUp({1, 1});
  driver.Step();
  EXPECT_TRUE(in.PointerDown());
  EXPECT_FALSE(in.PointerUp());
  driver.Step();
  EXPECT_TRUE(in.PointerUp());
}

TEST_F(InputTest, TouchPhasesAndTheFirstFingerDrivesThePointer) {
  driver.TouchBegin(0, {100, 100});
  driver.Step();
  ASSERT_EQ(in.touchCount(), 1);
  EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::Began);
  EXPECT_TRUE(in.PointerDown());
  driver.TouchBegin(1, {200, 100});
  driver.TouchMove(0, {110, 100});
  driver.Step();
  ASSERT_EQ(in.touchCount(), 2);
  EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::Moved);
  EXPECT_EQ(in.GetTouch(0).deltaPosition, Vec2(10, 0));
  EXPECT_EQ(in.GetTouch(1).phase, TouchPhase::Began);
  EXPECT_EQ(in.pointerPosition(), Vec2(110, 100));
  driver.Step();
  EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::Stationary);
  driver.TouchEnd(0, {110, 100});
  driver.Step();
  EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::Ended);
  EXPECT_TRUE(in.PointerUp());
  driver.Step();
  EXPECT_EQ(in.touchCount(), 1);
  EXPECT_FALSE(in.PointerHeld());  // the second finger does not take over the pointer
}

TEST_F(InputTest, BackKeyLastsOneFrame) {
  driver.Back();
  driver.Step();
  EXPECT_TRUE(in.GetBackDown());
  driver.Step();
  EXPECT_FALSE(in.GetBackDown());
}

TEST_F(InputTest, TapReachesTheNearestShapeUnderThePointerOfTheTopCamera) {
  SceneObject* camObj = engine.CreateObject("cam");
  camObj->localPosition = {0, 0, -10};
  auto* cam = camObj->AddComponent<Camera>();
  cam->orthographicSize = 2.4f;
  cam->cullingMask = Layers::MaskOf(layer::UI);

  SceneObject* back = engine.CreateObject("back");
  back->SetLayer(layer::UI);
  back->localPosition = {0, 0, 1};
  back->AddComponent<Collider3D>();
  back->AddComponent<test::Recorder>(&journal, "back");
  SceneObject* front = engine.CreateObject("front");
  front->SetLayer(layer::UI);
  front->AddComponent<Collider3D>();
  front->AddComponent<test::Recorder>(&journal, "front");
  SceneObject* culled = engine.CreateObject("culled");
  culled->localPosition = {0, 0, -5};
  culled->AddComponent<Collider3D>();
  culled->AddComponent<test::Recorder>(&journal, "culled");

  driver.Tap({427, 240});  // screen centre of 854 x 480
  EXPECT_EQ(test::CountOf(journal, "front:tap"), 1);
  EXPECT_EQ(test::CountOf(journal, "back:tap"), 0);
  EXPECT_EQ(test::CountOf(journal, "culled:tap"), 0);
  driver.Tap({5, 5});  // nothing there
  EXPECT_EQ(test::CountOf(journal, "front:tap"), 1);
}

}  // namespace
}  // namespace bm

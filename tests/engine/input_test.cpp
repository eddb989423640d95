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
  camObj->SetLocalPosition({0, 0, -10});
  auto* cam = camObj->AddComponent<Camera>();
  cam->orthographicSize = 2.4f;
  cam->cullingMask = Layers::MaskOf(layer::UI);

  SceneObject* back = engine.CreateObject("back");
  back->SetLayer(layer::UI);
  back->SetLocalPosition({0, 0, 1});
  back->AddComponent<Collider3D>();
  back->AddComponent<test::Recorder>(&journal, "back");
  SceneObject* front = engine.CreateObject("front");
  front->SetLayer(layer::UI);
  front->AddComponent<Collider3D>();
  front->AddComponent<test::Recorder>(&journal, "front");
  SceneObject* culled = engine.CreateObject("culled");
  culled->SetLocalPosition({0, 0, -5});
  culled->AddComponent<Collider3D>();
  culled->AddComponent<test::Recorder>(&journal, "culled");

  driver.Tap({427, 240});  // screen centre of 854 x 480
  EXPECT_EQ(test::CountOf(journal, "front:tap"), 1);
  EXPECT_EQ(test::CountOf(journal, "back:tap"), 0);
  EXPECT_EQ(test::CountOf(journal, "culled:tap"), 0);
  driver.Tap({5, 5});  // nothing there
  EXPECT_EQ(test::CountOf(journal, "front:tap"), 1);
}

TEST(InputKeys, CharactersNameTheirDigitAndLetterKeys) {
  EXPECT_EQ(KeyOfChar('1'), Key::Digit1);
  EXPECT_EQ(KeyOfChar('q'), Key::Q);
  EXPECT_EQ(KeyOfChar('Q'), Key::Q);
  EXPECT_EQ(KeyOfChar('?'), Key::Count);
}

// A stand-in tap is a press and a release at its point over two frames; the real mouse comes back after.
TEST_F(InputTest, StandInTapPressesAtItsPointThenTheMouseComesBack) {
  driver.PointerMove({300, 300});
  in.FeedStandInPress({40, 50}, Input::StandIn::Tap);
  driver.Step();
  EXPECT_TRUE(in.PointerDown());
  EXPECT_EQ(in.pointerPosition(), Vec2(40, 50));
  driver.PointerDown({300, 300});  // the player's press waits for the stand-in to go up
  driver.Step();
  EXPECT_TRUE(in.PointerUp());
  EXPECT_EQ(in.pointerPosition(), Vec2(40, 50));
  driver.Step();
  EXPECT_TRUE(in.PointerDown());
  EXPECT_EQ(in.pointerPosition(), Vec2(300, 300));
}

// A stand-in hold follows the real mouse; the player's next press is its release, and that press's own
// release is swallowed. While the player holds the button no stand-in starts.
TEST_F(InputTest, StandInHoldFollowsTheMouseUntilThePlayersNextPress) {
  driver.PointerMove({200, 100});
  in.FeedStandInPress({10, 10}, Input::StandIn::Hold);
  driver.Step();
  EXPECT_TRUE(in.PointerDown());
  driver.Step();
  EXPECT_EQ(in.pointerPosition(), Vec2(10, 10)) << "what it picked up starts at its point";
  driver.Steps(2);
  EXPECT_TRUE(in.PointerHeld());
  EXPECT_EQ(in.pointerPosition(), Vec2(200, 100));
  driver.PointerDown({210, 100});
  driver.Step();
  EXPECT_TRUE(in.PointerUp());
  EXPECT_EQ(in.pointerPosition(), Vec2(210, 100));
  driver.PointerUp({210, 100});
  driver.Step();
  EXPECT_FALSE(in.PointerHeld());
  EXPECT_FALSE(in.PointerDown());
  EXPECT_FALSE(in.PointerUp());

  driver.PointerDown({5, 5});
  driver.Step();
  in.FeedStandInPress({10, 10}, Input::StandIn::Tap);
  driver.Step();
  EXPECT_EQ(in.pointerPosition(), Vec2(5, 5));
  EXPECT_FALSE(in.PointerDown());
}

// A full-screen card that swallows the frame's input leaves nothing for what lies under it: no press,
// no Back key and no key press (the battle's hotkeys read them).
TEST_F(InputTest, ASwallowedFrameShowsNoPressBackOrKey) {
  driver.PointerDown({10, 10});
  driver.Back();
  driver.PressKey(Key::P);
  engine.input.BeginFrame();
  in.Swallow();
  EXPECT_FALSE(in.PointerDown());
  EXPECT_FALSE(in.GetBackDown());
  EXPECT_FALSE(in.GetKeyDown(Key::P));
}

}  // namespace
}  // namespace bm

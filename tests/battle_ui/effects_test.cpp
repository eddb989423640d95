// Tests for label pops, the steady move's callback, and screen anchoring on two screen widths.
#include <gtest/gtest.h>

#include <vector>

#include "battle_ui/anchor_points.h"
#include "battle_ui/fix_pos_button.h"
#include "battle_ui/ui_game.h"
#include "engine/engine.h"
#include "engine/headless_driver.h"
#include "engine/presentation.h"

namespace bm {
namespace {

// Scale x after the call and after each following frame, until it rests.
std::vector<float> PopTrace(Vec3 scaleMax, float step) {
  Engine engine;
  HeadlessDriver driver(engine, 0.02f);
  auto* ui = engine.CreateObject("UiGame")->AddComponent<UiGame>();
  SceneObject* label = engine.CreateObject("Label");
  // Starts at 0.5 to show that a pop counts from 1, not from the label's current scale. The z of 3
  // differs from the 0 in scaleMax to show that z is left alone.
  label->SetLocalScale({0.5f, 0.5f, 3});
  ui->SpringyObj(label, scaleMax, step);
  // The call itself already takes the first step, so the trace opens at 1 + step, not at 1.
  std::vector<float> trace{label->localScale().x};
  for (int i = 0; i < 30; ++i) {
    driver.Step();
    trace.push_back(label->localScale().x);
  }
  EXPECT_EQ(label->localScale(), Vec3(1, 1, 3));  // ends at 1 whatever it was, z kept
  while (trace.size() > 1 && trace[trace.size() - 2] == 1 && trace.back() == 1) trace.pop_back();
  return trace;
}

TEST(UiGamePop, GrowsAndShrinksOneStepPerFrame) {
  std::vector<float> a = PopTrace({1.4f, 1.4f, 0}, 0.1f);
  const std::vector<float> wantA{1.1f, 1.2f, 1.3f, 1.4f, 1.3f, 1.2f, 1.1f, 1.0f};
  ASSERT_EQ(a.size(), wantA.size());
  for (size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(a[i], wantA[i], 1e-5f) << i;

  // The climb ends at the first value that reaches the maximum: 1.60 is still below 1.68, so one
  // more step of 0.12 gives 1.72.
  std::vector<float> b = PopTrace({1.68f, 1.68f, 0}, 0.12f);
  ASSERT_EQ(b.size(), 12u);  // six up to 1.72, above the given largest scale, six down
  EXPECT_NEAR(b[5], 1.72f, 1e-5f);
  EXPECT_NEAR(b.back(), 1.0f, 1e-5f);
}

TEST(UiGameMove, SteadyMoveWaitsRealTimeAndCallsBack) {
  Engine engine;
  HeadlessDriver driver(engine, 0.02f);
  auto* ui = engine.CreateObject("UiGame")->AddComponent<UiGame>();
  SceneObject* hand = engine.CreateObject("Hand");
  auto* anim = hand->AddComponent<Animator>();
  SceneObject* target = engine.CreateObject("Target");
  target->SetLocalPosition({0.5f, 0, 0});
  int finished = 0;
  ui->moveFinish = [&] { ++finished; };
  engine.time.timeScale = 0;  // the waits are real time
  ui->MoveTowarPos(hand, target, 10);
  // The wait before the move lies between 0.9 and 1.1 s: isMove is still off here and on after the
  // next 0.2 s.
  driver.RunSeconds(0.9f);
  EXPECT_FALSE(anim->GetBool("isMove"));
  driver.RunSeconds(0.2f);
  EXPECT_TRUE(anim->GetBool("isMove"));
  // The distance of 0.5 takes five frames, so six are enough to arrive. The callback is still due,
  // after a second wait.
  driver.Steps(6);  // 0.1 units per frame
  EXPECT_EQ(hand->position(), target->position());
  EXPECT_EQ(finished, 0);
  driver.RunSeconds(1.0f);
  EXPECT_EQ(finished, 1);

  // The hand already stands on the target, so these moves consist of their waits. moveFinish is
  // not set again: the same callback serves later moves.
  ui->MoveTowarPos(hand, target, 10);  // replaced before it ends: no callback from the first
  driver.Steps(10);
  ui->MoveTowarPos(hand, target, 10);
  // Long enough for both waits of the last move. Had the replaced one lived on, it would have
  // ended in this time too and the count would be 3.
  driver.RunSeconds(2.2f);
  EXPECT_EQ(finished, 2);
}

struct AnchorCase {
  TypeAnchor type;
  // CheckAnchors compares x and y of these; the z of the position goes unread, and the z of the
  // scale is checked against the fixed 4.
  Vec3 position, scale;  // expected after start
};

void CheckAnchors(Vec2 screen, const std::vector<AnchorCase>& cases) {
  for (const AnchorCase& c : cases) {
    Engine engine;
    HeadlessDriver driver(engine, 0.02f);
    // Must be set before the first Step, because the anchor does its work at start.
    engine.screenSize = screen;
    SceneObject* o = engine.CreateObject("Anchored");
    // Two units right of the screen centre at 28.79111. The three scale values differ, so a
    // stretch on the wrong axis shows up.
    o->SetLocalPosition({30.79111f, 1, 0});
    o->SetLocalScale({2, 3, 4});
    o->AddComponent<AnchorPoints>()->typeAnchor = c.type;
    driver.Step();
    SCOPED_TRACE(static_cast<int>(c.type));
    EXPECT_NEAR(o->position().x, c.position.x, 1e-4f);
    EXPECT_NEAR(o->position().y, c.position.y, 1e-4f);
    EXPECT_NEAR(o->localScale().x, c.scale.x, 1e-4f);
    EXPECT_NEAR(o->localScale().y, c.scale.y, 1e-4f);
    EXPECT_EQ(o->localScale().z, 4);
  }
}

TEST(AnchorPoints, ReferenceScreenLeavesLayoutAloneExceptReverse) {
  const float x = 30.79111f;
  CheckAnchors({854, 480}, {{TypeAnchor::ScaleX, {x, 1}, {2, 3}},
                            {TypeAnchor::Scale, {x, 1}, {2, 3}},
                            {TypeAnchor::PointAnchor, {x, 1}, {2, 3}},
                            {TypeAnchor::PointAnchorReverse, {x + 0.2f, 1}, {2, 3}},
                            {TypeAnchor::ScaleAndPointAnchor, {x, 1}, {2, 3}},
                            {TypeAnchor::ScaleAndPointAnchorX, {x, 1}, {2, 3}},
                            {static_cast<TypeAnchor>(9), {x, 1}, {2, 3}}});
}

TEST(AnchorPoints, WiderScreenStretchesAboutTheScreenCentre) {
  // k is 1.4988, so the offset of 2 grows to 2.998 and x becomes 31.789. Reverse divides instead:
  // 2 / k + 0.2 = 1.534. dy is (4.48 - 6.715) / 2 = -1.117, which takes y from 1 to -0.117.
  const float k = 480.0f * 1280 / (854.0f * 480);  // 1280 x 480
  const float c = 28.79111f, x = c + 2 * k, dy = (4.48f - k * 4.48f) * 0.5f;
  CheckAnchors({1280, 480}, {{TypeAnchor::ScaleX, {c + 2, 1}, {2 * k, 3}},
                             {TypeAnchor::Scale, {c + 2, 1}, {2 * k, 3 * k}},
                             {TypeAnchor::PointAnchor, {x, 1}, {2, 3}},
                             {TypeAnchor::PointAnchorReverse, {c + 2 / k + 0.2f, 1}, {2, 3}},
                             {TypeAnchor::ScaleAndPointAnchor, {x, 1}, {2 * k, 3 * k}},
                             {TypeAnchor::ScaleAndPointAnchorX, {x, 1 + dy}, {2 * k, 3 * k}}});
  AnchorPoints a;
  // 480 * 1280 / (854 * 720) = 0.9992: the factor depends on the screen's proportions, so 1280 x
  // 720 is hardly stretched.
  EXPECT_NEAR(a.Stretch(1280, 720), 0.9992f, 1e-4f);
}

TEST(FixPosButton, GathersButtonsOnTheFrontPlaneAfterADelay) {
  Engine engine;
  HeadlessDriver driver(engine, 0.02f);
  SceneObject* parent = engine.CreateObject("Buttons");
  parent->SetLocalPosition({1, 1, 0});
  SceneObject* b = engine.CreateObject("B");
  b->SetLocalPosition({3, 2, 5});
  parent->AddComponent<FixPosButton>()->button = {b, parent};
  // Nine frames are 0.18 s, before the delay has run out; three more make 0.24 s, after it.
  driver.Steps(9);
  EXPECT_EQ(b->parent(), nullptr);
  driver.Steps(3);
  EXPECT_EQ(b->parent(), parent);
  // This is the world position: x and y survive the new parent, which stands at (1, 1), while z
  // goes from 5 to -20.
  EXPECT_EQ(b->position(), Vec3(3, 2, -20));
  EXPECT_EQ(parent->parent(), nullptr);  // itself in the list: left alone
}

}  // namespace
}  // namespace bm

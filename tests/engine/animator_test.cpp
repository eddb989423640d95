// Tests for Animator: keyframe tracks, clip events, parameter transitions and the real-time clock.
#include "engine/animator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/headless_driver.h"
#include "engine/log.h"
#include "engine/presentation.h"
#include "engine/scene_object.h"

namespace bm {
namespace {

// Runs animators on a simulated clock of 0.02 s steps and reads back the object they animate. Make
// builds an object with a sprite and an animator that has no clips yet; a test adds clips, then
// either steps the driver, which moves the whole engine, or calls Advance to move one animator by
// an exact amount. Clips built by Clip report into the shared `fired` list, so its order is the
// firing order, and a test with several phases clears it between them.
class AnimatorTest : public ::testing::Test {
 protected:
  AnimatorTest() { Log::SetEchoToStderr(false); }

  Animator* Make() {
    SceneObject* o = engine.CreateObject("anim");
    sprite = o->AddComponent<SpriteRenderer>();
    sprite->sprite = "idle";
    return o->AddComponent<Animator>();
  }
  // A clip whose events write their names into `fired`.
  AnimationClip Clip(std::string name, float length, bool loop, std::vector<std::pair<float, std::string>> events) {
    AnimationClip c{.name = std::move(name), .length = length, .loop = loop};
    // The lambda copies the label, since the loop's reference is gone by the time the event fires,
    // but reaches `fired` through the fixture.
    for (auto& [t, label] : events) c.events.push_back({t, [this, label] { fired.push_back(label); }});
    return c;
  }

  Engine engine;
  HeadlessDriver driver{engine, 0.02f};
  // Set by Make, so after two calls it points at the second object's renderer.
  SpriteRenderer* sprite = nullptr;
  std::vector<std::string> fired;
};

TEST_F(AnimatorTest, TracksSampleBetweenKeysComposeWithTheGameAndRestoreOnLeaving) {
  Animator* anim = Make();
  SceneObject& o = anim->object();
  o.SetLocalPosition({1, 1, 0});
  o.SetLocalScale({2, 2, 1});
  AnimationClip bob{.name = "bob", .length = 1, .loop = false};
  bob.position = {{0, {0, 0}}, {1, {0, 1}}};
  bob.angle = {{0, 0}, {1, 90}};
  bob.scale = {{0, {1, 1}}, {1, {1.5f, 0.5f}}};
  bob.color = {{0, {1, 1, 1, 1}}, {1, {1, 0, 0, 1}}};
  bob.alpha = {{0.5f, 1}, {1, 0}};  // holds 1 until 0.5
  bob.sprite = {{0, "walk_1"}, {0.3f, "walk_2"}, {0.6f, "walk_3"}};
  anim->AddClip(bob);
  anim->AddClip({.name = "still"});

  driver.Steps(10);  // 0.2 s: the first clip plays at Start
  EXPECT_EQ(anim->current(), "bob");
  EXPECT_EQ(sprite->sprite, "walk_1");
  EXPECT_FLOAT_EQ(sprite->color.a, 1);
  o.SetLocalPosition(o.localPosition() + Vec3{3, 0, 0});  // the game moves the object while the clip plays
  driver.Steps(15);        // 0.5 s
  EXPECT_NEAR(o.localPosition().x, 4, 1e-5);
  EXPECT_NEAR(o.localPosition().y, 1.5f, 1e-4);
  EXPECT_NEAR(o.localAngle(), 45, 1e-3);
  EXPECT_NEAR(o.localScale().x, 2 * 1.25f, 1e-4);
  EXPECT_NEAR(o.localScale().y, 2 * 0.75f, 1e-4);
  EXPECT_NEAR(sprite->color.g, 0.5f, 1e-4);
  EXPECT_EQ(sprite->sprite, "walk_2");
  driver.Steps(30);  // past the end: holds the last keys
  EXPECT_TRUE(anim->finished());
  EXPECT_NEAR(o.localPosition().y, 2, 1e-5);
  EXPECT_NEAR(sprite->color.a, 0, 1e-5);
  EXPECT_EQ(sprite->sprite, "walk_3");

  anim->Play("still");  // puts back what "bob" animated, keeping the game's own move
  EXPECT_NEAR(o.localPosition().x, 4, 1e-5);
  EXPECT_NEAR(o.localPosition().y, 1, 1e-5);
  EXPECT_NEAR(o.localAngle(), 0, 1e-5);
  EXPECT_EQ(o.localScale(), Vec3(2, 2, 1));
  EXPECT_EQ(sprite->color, (Color{1, 1, 1, 1}));
  EXPECT_EQ(sprite->sprite, "idle");

  anim->Play("nothing");
  EXPECT_EQ(anim->current(), "still");
  EXPECT_TRUE(Log::Contains("no clip named \"nothing\""));
}

TEST_F(AnimatorTest, EventsFireInOrderOncePerPass) {
  Animator* once = Make();
  // Listed out of time order on purpose: events fire by time, and the two at 0.2 keep the order
  // they were added in. The ones at 0 and at the full length count as part of the pass.
  once->AddClip(Clip("once", 0.5f, false, {{0.5f, "end"}, {0, "begin"}, {0.2f, "mid"}, {0.2f, "mid2"}}));
  driver.Steps(50);
  EXPECT_EQ(fired, (std::vector<std::string>{"begin", "mid", "mid2", "end"}));

  fired.clear();
  once->Play("once");  // played again: a fresh pass
  driver.Steps(30);
  EXPECT_EQ(fired, (std::vector<std::string>{"begin", "mid", "mid2", "end"}));

  // A looping clip: every pass fires its events, the end one included; a big step still fires each pass.
  fired.clear();
  once->AddClip(Clip("loop", 0.2f, true, {{0.1f, "half"}, {0.2f, "end"}}));
  once->Play("loop");
  // Stopping 0.08 s into the sixth pass, short of its event at 0.1, keeps rounding from changing
  // the count. The Advance below then runs from 0.08 to 0.48 and crosses 0.1, 0.2, 0.3 and 0.4.
  driver.Steps(54);  // 1.08 s: five passes
  std::vector<std::string> expected;
  for (int i = 0; i < 5; ++i) expected.insert(expected.end(), {"half", "end"});
  EXPECT_EQ(fired, expected);
  fired.clear();
  once->Advance(0.4f);
  EXPECT_EQ(fired, (std::vector<std::string>{"half", "end", "half", "end"}));
}

TEST_F(AnimatorTest, AnEventThatSwitchesClipsEndsTheOldPass) {
  Animator* anim = Make();
  anim->AddClip(Clip("next", 1, false, {{0, "next begins"}}));
  AnimationClip fire = Clip("fire", 0.3f, false, {{0.1f, "shot"}, {0.2f, "never"}});
  // Shares the time of "shot" but is added later, so the shot is recorded before the switch.
  fire.events.push_back({0.1f, [anim] { anim->Play("next"); }});
  anim->AddClip(fire);
  anim->Play("fire");
  // Covers 0.2 as well, yet "never" stays silent because its clip was left at 0.1. The remaining
  // 0.15 s is not carried over: "next" waits at 0, and its event at 0 fires on the following
  // Advance.
  anim->Advance(0.25f);
  EXPECT_EQ(anim->current(), "next");
  EXPECT_EQ(anim->clipTime(), 0);
  anim->Advance(0.02f);
  EXPECT_EQ(fired, (std::vector<std::string>{"shot", "next begins"}));
}

TEST_F(AnimatorTest, TransitionsFollowParameters) {
  Animator* anim = Make();
  anim->AddClip({.name = "idle", .loop = true});
  anim->AddClip({.name = "gun", .loop = true});
  // A length between two steps makes the end unambiguous: nine steps give 0.18 s, ten give 0.20 s.
  anim->AddClip({.name = "point", .length = 0.19f});
  anim->AddTransition("idle", "gun", AnimatorCondition::If("isGun"));
  anim->AddTransition("gun", "idle", AnimatorCondition::If("isGun", false));
  anim->AddTransition(Animator::kAnyClip, "point", AnimatorCondition::Equals("TypeHand", 2));
  anim->AddTransition("point", "idle", AnimatorCondition::ClipEnded());
  driver.Step();
  EXPECT_EQ(anim->current(), "idle");

  anim->SetBool("isGun", true);
  driver.Step();
  EXPECT_EQ(anim->current(), "gun");
  driver.Steps(5);
  EXPECT_EQ(anim->current(), "gun");  // a holding condition does not restart the clip
  EXPECT_NEAR(anim->clipTime(), 0.1f, 1e-5);
  anim->SetBool("isGun", false);
  driver.Step();
  EXPECT_EQ(anim->current(), "idle");

  anim->SetInteger("TypeHand", 1);
  driver.Step();
  EXPECT_EQ(anim->current(), "idle");
  anim->SetInteger("TypeHand", 2);
  driver.Step();
  EXPECT_EQ(anim->current(), "point");
  // Cleared while "point" plays; left at 2, the transition from any clip would match again once
  // the animator is back in "idle".
  anim->SetInteger("TypeHand", 0);
  driver.Steps(9);
  EXPECT_EQ(anim->current(), "point");
  driver.Step();  // 0.2 s: past its end
  EXPECT_EQ(anim->current(), "idle");
}

TEST_F(AnimatorTest, TransitionsFindClipsAddedOrReplacedAfterThem) {
  Animator* anim = Make();
  anim->AddClip({.name = "idle", .loop = true});
  anim->AddTransition("idle", "gun", AnimatorCondition::If("isGun"));
  anim->AddTransition("gun", "idle", AnimatorCondition::If("isGun", false));
  anim->SetBool("isGun", true);
  driver.Step();
  EXPECT_EQ(anim->current(), "idle");  // no "gun" clip yet: Play tells the log, nothing switches

  anim->AddClip({.name = "gun", .length = 0.5f, .loop = true});
  driver.Step();
  EXPECT_EQ(anim->current(), "gun");
  anim->AddClip({.name = "idle", .length = 2, .loop = true});  // replaced in place
  anim->SetBool("isGun", false);
  driver.Step();
  EXPECT_EQ(anim->current(), "idle");
}

TEST_F(AnimatorTest, AQuietAnimatorStillSeesEveryChangeItsTransitionsRead) {
  // Frames with nothing new skip the check; a parameter set to its old value, a clip's end, an
  // event's write and a missing clip (retried, and told, every frame) must still act as before.
  Animator* anim = Make();
  anim->AddClip({.name = "idle", .loop = true});
  AnimationClip once = Clip("once", 0.1f, false, {});
  once.events.push_back({0.05f, [anim] { anim->SetInteger("phase", 2); }});
  anim->AddClip(once);
  anim->AddTransition("idle", "once", AnimatorCondition::If("go"));
  anim->AddTransition("once", "idle", AnimatorCondition::ClipEnded());
  anim->AddTransition("idle", "ghost", AnimatorCondition::Equals("phase", 2));
  driver.Steps(3);
  anim->SetBool("go", false);  // unchanged: still idle
  driver.Step();
  EXPECT_EQ(anim->current(), "idle");

  anim->SetBool("go", true);
  driver.Step();
  EXPECT_EQ(anim->current(), "once");
  anim->SetBool("go", false);
  driver.Steps(6);  // past its 0.1 s: ended, back to idle; its event set phase 2 on the way
  EXPECT_EQ(anim->current(), "idle");
  EXPECT_EQ(anim->GetInteger("phase"), 2);

  Log::ClearCapture();
  driver.Steps(3);
  size_t told = 0;
  for (const std::string& line : Log::Captured()) told += line.find("ghost") != std::string::npos;
  EXPECT_EQ(told, 3u);
  EXPECT_EQ(anim->current(), "idle");
}

TEST_F(AnimatorTest, AnIdleLoopKeepsTheSameTimeAsOneWithEvents) {
  // A clip with nothing to sample or fire takes a shorter step; its time must not drift from the full one.
  Animator* quiet = Make();
  Animator* busy = Make();
  quiet->AddClip({.name = "loop", .length = 0.07f, .loop = true});
  busy->AddClip(Clip("loop", 0.07f, true, {{0.05f, "tick"}}));
  for (int i = 0; i < 60; ++i) {
    driver.Step();
    ASSERT_EQ(quiet->clipTime(), busy->clipTime()) << "step " << i;
  }
  EXPECT_EQ(fired.size(), 17u);  // 1.2 s over 0.07 s passes
}

TEST_F(AnimatorTest, RealTimeClipsRunWhileTheGameIsPaused) {
  Animator* game = Make();
  Animator* ui = Make();
  ui->useRealTime = true;
  for (Animator* a : {game, ui}) a->AddClip({.name = "pulse", .length = 1, .loop = true});
  engine.time.timeScale = 0;
  driver.Steps(10);
  EXPECT_EQ(game->clipTime(), 0);
  EXPECT_NEAR(ui->clipTime(), 0.2f, 1e-5);
  // At double speed the game clip gains 10 x 0.04 = 0.4 s from 0, while the real-time one adds 0.2
  // s to the 0.2 s it gained during the pause.
  engine.time.timeScale = 2;
  driver.Steps(10);
  EXPECT_NEAR(game->clipTime(), 0.4f, 1e-5);
  EXPECT_NEAR(ui->clipTime(), 0.4f, 1e-5);
}

}  // namespace
}  // namespace bm

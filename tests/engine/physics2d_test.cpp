// Tests for 2D physics: overlap queries, trigger begin / continue / end, bodies, layers, pause and velocity.
#include "engine/physics2d.h"

#include <box2d/b2_circle_shape.h>
#include <box2d/b2_collision.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/circle_query_cache.h"
#include "engine/engine.h"
#include "engine/headless_driver.h"

namespace bm {
namespace {

// Records every trigger reaction with the other object's name (read at once, so a stale object shows).
struct TriggerLog : Component {
  struct Entry {
    char kind;  // 'E'nter, 'S'tay, 'X'exit
    SceneObject* other;
    std::string otherName;
  };
  std::vector<Entry> entries;

  int Count(char kind) const {
    int n = 0;
    for (const Entry& e : entries) n += e.kind == kind;
    return n;
  }
  bool AllFrom(const SceneObject* other) const {
    for (const Entry& e : entries)
      if (e.other != other || e.otherName != other->name) return false;
    return true;
  }
  void OnTriggerEnter2D(SceneObject& o) override { entries.push_back({'E', &o, o.name}); }
  void OnTriggerStay2D(SceneObject& o) override { entries.push_back({'S', &o, o.name}); }
  void OnTriggerExit2D(SceneObject& o) override { entries.push_back({'X', &o, o.name}); }
};

// Hides whatever enters, like a goal that swallows walkers.
struct HideOnEnter : Component {
  void OnTriggerEnter2D(SceneObject& o) override { o.SetActive(false); }
};

using Names = std::vector<std::string>;

class Physics2DTest : public ::testing::Test {
 protected:
  Physics2D& physics() { return engine.physics(); }

  SceneObject* Circle(const char* name, Vec2 at, float radius, int layer = 0, bool trigger = false) {
    SceneObject* o = engine.CreateObject(name);
    o->SetLocalPosition(Vec3(at));
    o->SetLayer(layer);
    auto* c = o->AddComponent<Collider2D>();
    c->radius = radius;
    c->isTrigger = trigger;
    return o;
  }
  SceneObject* Box(const char* name, Vec2 at, Vec2 size, int layer = 0, bool trigger = false) {
    SceneObject* o = Circle(name, at, 0, layer, trigger);
    auto* c = o->GetComponent<Collider2D>();
    c->shape = Collider2D::Shape::Box;
    c->size = size;
    return o;
  }
  // A static 2 x 2 trigger box at the origin.
  SceneObject* Trigger(int layer = 0) {
    SceneObject* o = Box("trigger", {0, 0}, {2, 2}, layer, true);
    o->AddComponent<TriggerLog>();
    return o;
  }
  // A dynamic circle of radius 0.25, moved by its transform.
  SceneObject* Walker(Vec2 at, int layer = 0) {
    SceneObject* o = Circle("walker", at, 0.25f, layer);
    o->AddComponent<Rigidbody2D>();
    o->AddComponent<TriggerLog>();
    return o;
  }
  static TriggerLog& Log(SceneObject* o) { return *o->GetComponent<TriggerLog>(); }

  Names Hits(Vec2 center, float radius, LayerMask mask) {
    Names out;
    for (Collider2D* c : physics().OverlapCircleAll(center, radius, mask)) out.push_back(c->object().name);
    return out;
  }

  Engine engine;
  HeadlessDriver driver{engine, 0.02f};
};

TEST_F(Physics2DTest, OverlapCircleHonoursMaskScaleRotationAndCreationOrder) {
  Box("wide", {0, 0}, {1, 1}, layer::Enemy)->SetLocalScale({4, 1, 1});             // x in [-2, 2]
  Circle("other layer", {0, 0}, 3, layer::FireCreacker);
  Circle("scaled", {3, 0}, 0.5f, layer::Enemy, true)->SetLocalScale({2, 0.5f, 1});  // radius 1
  Box("upright", {-3, 0}, {2, 0.2f}, layer::Enemy)->SetLocalAngle(90);             // y in [-1, 1]
  const LayerMask enemy = Layers::MaskOf(layer::Enemy);

  // Before the first step, so the shapes are built and placed on demand.
  struct Case {
    Vec2 center;
    float radius;
    LayerMask mask;
    Names expected;
  };
  const Case cases[] = {
      {{1.5f, 0}, 0.1f, enemy, {"wide"}},
      {{2.2f, 0}, 0.1f, enemy, {"scaled"}},  // unscaled it would start at 2.5
      {{0, 0.7f}, 0.1f, enemy, {}},
      {{0, 0.7f}, 0.1f, enemy | Layers::MaskOf(layer::FireCreacker), {"other layer"}},
      {{-3, 0.8f}, 0.1f, enemy, {"upright"}},
      {{-2.5f, 0}, 0.1f, enemy, {}},  // unrotated it would reach x = -2
      {{0, 0}, 4, enemy, {"wide", "scaled", "upright"}},
      {{0, 0}, 4, kAllLayers, {"wide", "other layer", "scaled", "upright"}},
      {{0, 0}, 4, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "at " << c.center.x << "," << c.center.y << " r " << c.radius);
    EXPECT_EQ(Hits(c.center, c.radius, c.mask), c.expected);
    Collider2D* first = physics().OverlapCircle(c.center, c.radius, c.mask);
    EXPECT_EQ(first ? first->object().name : "", c.expected.empty() ? "" : c.expected.front());
    // The walk with a wider test finds the same, and tells whether the wider circle holds anything.
    for (float margin : {0.0f, 0.45f, 2.0f}) {
      std::vector<Collider2D*> near;
      const bool any = physics().OverlapCircleAllNear(c.center, c.radius, margin, c.mask, near);
      Names names;
      for (Collider2D* n : near) names.push_back(n->object().name);
      EXPECT_EQ(names, c.expected);
      EXPECT_EQ(any, !Hits(c.center, c.radius + margin, c.mask).empty()) << "margin " << margin;
    }
  }

  // Moved by its transform: found at the old place until the next step or an explicit sync.
  engine.Find("wide")->SetLocalPosition({10, 10, 0});
  EXPECT_EQ(Hits({10, 10}, 0.1f, enemy), Names{});
  physics().SyncTransforms();
  EXPECT_EQ(Hits({10, 10}, 0.1f, enemy), Names{"wide"});
  EXPECT_EQ(Hits({1.5f, 0}, 0.1f, enemy), Names{});
}

TEST_F(Physics2DTest, MotionCountsArrivalsAndBoundsHowFarShapesCame) {
  const LayerMask enemy = Layers::MaskOf(layer::Enemy);
  SceneObject* a = Walker({0, 0}, layer::Enemy);
  SceneObject* b = Walker({5, 0}, layer::Enemy);
  SceneObject* box = Box("box", {-5, 0}, {1, 0.2f}, layer::FireCreacker);
  const Physics2D::Motion start = physics().MotionOf(enemy);  // builds the waiting shapes
  EXPECT_EQ(start.changes, 2u);
  EXPECT_EQ(start.travel, 0);

  // One step: each layer's travel grows by its largest move (not the sum of moves).
  a->SetLocalPosition({0.3f, 0.4f, 0});
  b->SetLocalPosition({5.1f, 0, 0});
  a->SetLocalAngle(45);  // a centred circle turning moves nothing
  driver.Step();
  Physics2D::Motion m = physics().MotionOf(enemy);
  EXPECT_EQ(m.changes, start.changes);
  EXPECT_NEAR(m.travel, 0.5, 1e-6);

  // Other layers do not count on this mask; a box turning, a shape arriving or changing layer do on theirs.
  const Physics2D::Motion boxStart = physics().MotionOf(Layers::MaskOf(layer::FireCreacker));
  box->SetLocalAngle(30);
  box->SetLocalPosition({-4, 0, 0});
  driver.Step();
  EXPECT_EQ(physics().MotionOf(enemy).travel, m.travel);
  EXPECT_GT(physics().MotionOf(Layers::MaskOf(layer::FireCreacker)).changes, boxStart.changes);
  Walker({9, 9}, layer::Enemy);
  EXPECT_EQ(physics().MotionOf(enemy).changes, m.changes + 1);
  box->SetLayer(layer::Enemy);
  const uint64_t withBox = physics().MotionOf(enemy).changes;
  EXPECT_GT(withBox, m.changes + 1);
  // Leaving a layer brings nothing nearer on it, so it counts nowhere.
  const uint64_t boxLayer = physics().MotionOf(Layers::MaskOf(layer::FireCreacker)).changes;
  b->SetLayer(layer::FireCreacker);
  EXPECT_EQ(physics().MotionOf(enemy).changes, withBox);
  EXPECT_GT(physics().MotionOf(Layers::MaskOf(layer::FireCreacker)).changes, boxLayer);
}

// The cached query answers as the plain one does at every step: a walker coming in small steps, one
// arriving inside the circle at once, and one leaving.
TEST_F(Physics2DTest, CircleQueryCacheAnswersAsThePlainQueryWhileShapesComeAndGo) {
  const LayerMask enemy = Layers::MaskOf(layer::Enemy);
  SceneObject* walker = Walker({4, 0}, layer::Enemy);
  CircleQueryCache cache;
  std::vector<Collider2D*> cached;
  auto same = [&](Vec2 at, float radius) {
    cache.Query(physics(), at, radius, enemy, cached);
    return cached == physics().OverlapCircleAll(at, radius, enemy);
  };
  for (int step = 0; step < 60; ++step) {
    walker->SetLocalPosition({4 - 0.07f * static_cast<float>(step), 0, 0});
    driver.Step();
    EXPECT_TRUE(same({0, 0}, 1.5f)) << "step " << step;
    EXPECT_TRUE(same({0, 0}, 1.5f)) << "asked twice, step " << step;
  }
  walker->SetLocalPosition({9, 0, 0});
  driver.Step();
  for (int i = 0; i < 30; ++i) EXPECT_TRUE(same({0, 0}, 1.5f)) << "after leaving, query " << i;
  Walker({0.5f, 0}, layer::Enemy);  // arrives inside without travelling
  EXPECT_TRUE(same({0, 0}, 1.5f));
  EXPECT_EQ(cached.size(), 1u);
  EXPECT_TRUE(same({0, 0}, 0.2f));  // another radius is never answered from the cache
  EXPECT_TRUE(cached.empty());
}

TEST_F(Physics2DTest, ShapesFollowRefreshOffsetAndObjectRotation) {
  SceneObject* ball = Circle("ball", {1, 1}, 0.5f);
  auto* circle = ball->GetComponent<Collider2D>();
  EXPECT_TRUE(circle->OverlapPoint({1.4f, 1}));
  EXPECT_FALSE(circle->OverlapPoint({1.7f, 1}));
  circle->radius = 1;
  circle->Refresh();
  EXPECT_TRUE(circle->OverlapPoint({1.7f, 1}));

  SceneObject* arm = Box("arm", {1, 1}, {1, 1});
  auto* box = arm->GetComponent<Collider2D>();
  box->offset = {2, 0};
  box->Refresh();
  EXPECT_TRUE(box->OverlapPoint({3, 1}));
  arm->SetLocalAngle(90);  // the offset turns with the object
  EXPECT_TRUE(box->OverlapPoint({1, 3}));
  EXPECT_FALSE(box->OverlapPoint({3, 1}));
  arm->SetActive(false);
  EXPECT_FALSE(box->OverlapPoint({1, 3}));

  // A circle off its object's centre turns with it too; one on the centre stays put.
  SceneObject* wheel = Circle("wheel", {1, 1}, 0.5f);
  auto* rim = wheel->GetComponent<Collider2D>();
  rim->offset = {2, 0};
  rim->Refresh();
  EXPECT_TRUE(rim->OverlapPoint({3, 1}));
  wheel->SetLocalAngle(90);
  EXPECT_TRUE(rim->OverlapPoint({1, 3}));
  EXPECT_FALSE(rim->OverlapPoint({3, 1}));
  ball->SetLocalAngle(90);
  EXPECT_TRUE(circle->OverlapPoint({1.7f, 1}));
}

TEST_F(Physics2DTest, WalkerMovedThroughTriggerGetsOneEnterStaysAndOneExit) {
  SceneObject* trigger = Trigger();
  SceneObject* walker = Walker({-3, 0});
  float enterX = NAN, exitX = NAN;
  for (int i = 1; i <= 60; ++i) {
    float x = -3.0f + 0.1f * static_cast<float>(i);
    walker->SetLocalPosition({x, walker->localPosition().y, walker->localPosition().z});
    driver.Step();
    ASSERT_EQ(walker->position().x, x) << "a body at rest must not move its object";
    if (Log(trigger).Count('E') == 1 && std::isnan(enterX)) enterX = x;
    if (Log(trigger).Count('X') == 1 && std::isnan(exitX)) exitX = x;
  }
  // The circle (radius 0.25) meets the box edge at +-1.
  EXPECT_NEAR(enterX, -1.2f, 1e-4f);
  EXPECT_NEAR(exitX, 1.3f, 1e-4f);
  for (SceneObject* side : {trigger, walker}) {
    const TriggerLog& log = Log(side);
    SceneObject* other = side == trigger ? walker : trigger;
    EXPECT_EQ(log.Count('E'), 1);
    EXPECT_EQ(log.Count('S'), 24);  // -1.1 to 1.2
    EXPECT_EQ(log.Count('X'), 1);
    EXPECT_EQ(log.entries.front().kind, 'E');
    EXPECT_EQ(log.entries.back().kind, 'X');
    EXPECT_TRUE(log.AllFrom(other));
  }
}

// Walkers keep a roomy box in the movers' tree (roomier in a crowd) so small steps leave the tree
// alone: queries must still see exactly the shape, inside that box, once it has left it, after a jump.
TEST_F(Physics2DTest, SmallStepsAreFoundExactlyWhereTheWalkerStands) {
  for (int crowd : {0, 2500}) {
    for (int i = 0; i < crowd; ++i) Walker({100.0f + static_cast<float>(i % 50), 100.0f + static_cast<float>(i / 50)})->name = "far";
    SceneObject* walker = Walker({0, 0});
    for (int i = 1; i <= 40; ++i) {
      const float x = 0.05f * static_cast<float>(i) * (i > 30 ? -1.0f : 1.0f);  // out 1.5, then a jump back
      walker->SetLocalPosition({x, 0.02f * static_cast<float>(i), 0});
      driver.Step();
      SCOPED_TRACE(testing::Message() << "crowd " << crowd << " step " << i);
      const Vec2 at = walker->position().xy();
      EXPECT_EQ(Hits(at, 0.01f, kAllLayers), Names{"walker"});
      for (Vec2 off : {Vec2{0.3f, 0}, Vec2{-0.3f, 0}, Vec2{0, 0.3f}, Vec2{0, -0.3f}})
        EXPECT_EQ(Hits(at + off, 0.01f, kAllLayers), Names{}) << "off " << off.x << "," << off.y;
    }
    engine.Destroy(walker);
    driver.Step();
  }
}

TEST_F(Physics2DTest, HiddenWalkerLeavesTheWorldAndOnlyThePartnerHearsTheExit) {
  SceneObject* trigger = Trigger();
  SceneObject* walker = Walker({0, 0});
  driver.Step();
  ASSERT_EQ(Log(trigger).Count('E'), 1);
  ASSERT_EQ(Log(walker).Count('E'), 1);
  EXPECT_EQ(physics().BodyCount(), 2u);

  walker->SetActive(false);
  EXPECT_EQ(physics().BodyCount(), 1u);
  EXPECT_EQ(Hits({0, 0}, 0.1f, kAllLayers), Names{"trigger"});
  driver.Steps(2);
  EXPECT_EQ(Log(trigger).Count('X'), 1);
  EXPECT_EQ(Log(trigger).entries.size(), 2u);
  EXPECT_TRUE(Log(trigger).AllFrom(walker));
  EXPECT_EQ(Log(walker).entries.size(), 1u);

  // Taken from a pool inside the trigger again: a fresh enter for both.
  walker->SetActive(true);
  driver.Step();
  EXPECT_EQ(Log(trigger).Count('E'), 2);
  EXPECT_EQ(Log(walker).Count('E'), 2);

  // Hidden and reused far away within one frame: one exit for the trigger, none for the walker.
  walker->SetActive(false);
  walker->SetLocalPosition({20, 0, 0});
  walker->SetActive(true);
  driver.Steps(2);
  EXPECT_EQ(Log(trigger).Count('X'), 2);
  EXPECT_EQ(Log(walker).Count('X'), 0);
  EXPECT_EQ(physics().BodyCount(), 2u);

  // Destroyed while inside (at the end of the frame): its body goes and nothing later names it.
  walker->SetLocalPosition({0, 0, 0});
  driver.Step();
  ASSERT_EQ(Log(trigger).Count('E'), 3);
  engine.Destroy(walker);
  driver.Step();
  size_t heard = Log(trigger).entries.size();
  driver.Steps(2);
  EXPECT_EQ(physics().BodyCount(), 1u);
  EXPECT_EQ(Log(trigger).entries.size(), heard);
}

TEST_F(Physics2DTest, ObjectHiddenByAnEarlierCallbackHearsNothingMore) {
  SceneObject* goal = Trigger();  // created first, so its side of the pair is told first
  goal->AddComponent<HideOnEnter>();
  SceneObject* walker = Walker({3, 0});
  driver.Step();
  walker->SetLocalPosition({0, 0, 0});
  driver.Step();
  EXPECT_FALSE(walker->activeInHierarchy());
  EXPECT_EQ(Log(goal).Count('E'), 1);
  EXPECT_TRUE(Log(walker).entries.empty());
  driver.Step();
  EXPECT_EQ(Log(goal).Count('X'), 1);
  EXPECT_TRUE(Log(walker).entries.empty());
  EXPECT_EQ(physics().BodyCount(), 1u);
}

TEST_F(Physics2DTest, BodiesAreSharedPerObjectAndFollowComponents) {
  SceneObject* pair = Circle("pair", {5, 5}, 0.5f);
  pair->AddComponent<Collider2D>()->offset = {1, 0};
  EXPECT_EQ(physics().BodyCount(), 1u);
  for (int i = 0; i < 10; ++i) Circle("pooled", {0, 0}, 1)->SetActive(false);
  EXPECT_EQ(physics().BodyCount(), 1u);
  EXPECT_EQ(Hits({6, 5}, 0.1f, kAllLayers), Names{"pair"});

  // A static circle never meets a static trigger; given a Rigidbody2D later, it does.
  SceneObject* trigger = Trigger();
  SceneObject* late = Circle("late", {0, 0}, 0.25f);
  driver.Step();
  EXPECT_TRUE(Log(trigger).entries.empty());
  late->AddComponent<Rigidbody2D>();
  driver.Step();
  EXPECT_EQ(Log(trigger).Count('E'), 1);
  EXPECT_TRUE(Log(trigger).AllFrom(late));
}

TEST_F(Physics2DTest, LayerChangesRefilterContactsAndQueries) {
  constexpr int kZone = 20, kGhost = 21;  // above 16, where Box2D's own filter bits end
  physics().SetLayerCollision(kZone, kGhost, false);
  EXPECT_FALSE(physics().GetLayerCollision(kGhost, kZone));
  EXPECT_TRUE(physics().GetLayerCollision(kZone, layer::Enemy));

  SceneObject* trigger = Trigger(kZone);
  SceneObject* walker = Walker({0, 0}, layer::Enemy);
  driver.Step();
  ASSERT_EQ(Log(trigger).Count('E'), 1);

  walker->SetLayer(kGhost);
  driver.Step();
  EXPECT_EQ(Log(trigger).Count('X'), 1);
  EXPECT_EQ(Log(walker).Count('X'), 1);
  EXPECT_EQ(Hits({0, 0}, 0.1f, Layers::MaskOf(layer::Enemy)), Names{});
  EXPECT_EQ(Hits({0, 0}, 0.1f, Layers::MaskOf(kGhost)), Names{"walker"});

  walker->SetLayer(layer::Enemy);
  driver.Step();
  EXPECT_EQ(Log(trigger).Count('E'), 2);

  physics().SetLayerCollision(layer::Enemy, kZone, false);
  driver.Step();
  EXPECT_EQ(Log(trigger).Count('X'), 2);
  EXPECT_EQ(Log(walker).entries.size(), Log(trigger).entries.size());

  // Steps while the walker's layer meets nothing in the world (the zone also leaving and coming
  // back), then the zone again.
  physics().SetLayerCollision(layer::Enemy, layer::Enemy, false);
  driver.Step();
  trigger->SetActive(false);
  trigger->SetActive(true);
  driver.Step();
  physics().SetLayerCollision(layer::Enemy, kZone, true);
  driver.Step();
  EXPECT_EQ(Log(trigger).Count('E'), 3);
}

TEST_F(Physics2DTest, PausedStepMovesAndReportsNothing) {
  SceneObject* trigger = Trigger();
  SceneObject* walker = Walker({3, 0});
  walker->GetComponent<Rigidbody2D>()->SetVelocity({-1, 0});
  engine.time.timeScale = 0;
  driver.Steps(3);
  walker->SetLocalPosition({0.5f, 0, 0});
  driver.Steps(3);
  EXPECT_EQ(walker->position().x, 0.5f);
  EXPECT_TRUE(Log(trigger).entries.empty());

  engine.time.timeScale = 1;
  driver.Step();
  EXPECT_EQ(Log(trigger).Count('E'), 1);
  EXPECT_LT(walker->position().x, 0.5f);
}

TEST_F(Physics2DTest, VelocityWithDampingMovesTheObjectAndSlows) {
  SceneObject* o = engine.CreateObject("shell");
  o->SetLocalPosition({0, 0, 5});
  auto* rb = o->AddComponent<Rigidbody2D>();
  rb->linearDamping = 1;
  rb->SetVelocity({2, 0});
  driver.Step();  // no collider yet, so no body: the velocity is only kept
  EXPECT_EQ(rb->velocity(), Vec2(2, 0));
  EXPECT_EQ(o->position(), Vec3(0, 0, 5));

  o->AddComponent<Collider2D>()->radius = 0.1f;
  float v = 2, x = 0;
  for (int i = 0; i < 25; ++i) {
    driver.Step();
    v /= 1 + 0.02f * rb->linearDamping;  // Box2D damps before it moves
    x += 0.02f * v;
  }
  EXPECT_NEAR(rb->velocity().x, v, 1e-4f);
  EXPECT_LT(rb->velocity().x, 1.3f);
  EXPECT_NEAR(o->position().x, x, 1e-4f);
  EXPECT_EQ(o->position().y, 0);
  EXPECT_EQ(o->position().z, 5);
}

// A query looks only in the trees that hold its layers: that bookkeeping must follow layer changes,
// hiding and showing, of static shapes and of walkers alike.
TEST_F(Physics2DTest, QueriesFindShapesAfterTheirLayerChangesOrTheyComeBack) {
  constexpr int kA = 22, kB = 23;
  SceneObject* pad = Circle("pad", {0, 0}, 0.5f, kA);
  SceneObject* walker = Walker({0.2f, 0}, kA);
  const LayerMask a = Layers::MaskOf(kA), b = Layers::MaskOf(kB);
  EXPECT_EQ(Hits({0, 0}, 0.1f, a), (Names{"pad", "walker"}));
  EXPECT_EQ(Hits({0, 0}, 0.1f, b), Names{});

  pad->SetLayer(kB);
  EXPECT_EQ(Hits({0, 0}, 0.1f, a), Names{"walker"});
  EXPECT_EQ(Hits({0, 0}, 0.1f, b), Names{"pad"});
  walker->SetLayer(kB);
  EXPECT_EQ(Hits({0, 0}, 0.1f, a), Names{});
  EXPECT_EQ(Hits({0, 0}, 0.1f, b), (Names{"pad", "walker"}));

  pad->SetActive(false);
  walker->SetActive(false);
  EXPECT_EQ(Hits({0, 0}, 0.1f, b), Names{});
  walker->SetLayer(kA);  // changed while out of the world
  pad->SetActive(true);
  walker->SetActive(true);
  EXPECT_EQ(Hits({0, 0}, 0.1f, a), Names{"walker"});
  EXPECT_EQ(Hits({0, 0}, 0.1f, b), Names{"pad"});
  EXPECT_NE(physics().OverlapCircle({0, 0}, 0.1f, a | b), nullptr);
  EXPECT_EQ(physics().OverlapCircle({0, 0}, 0.1f, a | b)->object().name, "pad");
}

// Steps skip bodies while none has a velocity; a velocity set again, or a static body with one that
// turns dynamic, moves again.
TEST_F(Physics2DTest, BodiesMoveAgainAfterRestingOrTurningDynamic) {
  SceneObject* o = Walker({0, 0});
  auto* rb = o->GetComponent<Rigidbody2D>();
  rb->SetVelocity({1, 0});
  driver.Step();
  const float moved = o->position().x;
  EXPECT_GT(moved, 0);
  rb->SetVelocity({0, 0});
  driver.Steps(2);
  EXPECT_EQ(o->position().x, moved);
  rb->SetVelocity({0, 1});
  driver.Step();
  EXPECT_EQ(o->position().x, moved);
  EXPECT_GT(o->position().y, 0);

  rb->bodyType = BodyType::Static;
  const Vec3 held = o->position();
  driver.Steps(2);
  EXPECT_EQ(o->position(), held);
  rb->bodyType = BodyType::Dynamic;
  driver.Step();
  EXPECT_GT(o->position().y, held.y);
}


// Circles meet or not exactly as Box2D's general overlap test says, within a few millionths of
// touching, where its tolerance decides: for queries and for contacts, centred and turned off-centre.
TEST_F(Physics2DTest, CirclesAtTheEdgeMeetAsBox2DSays) {
  struct Placed {
    SceneObject* object;
    b2CircleShape shape;
    b2Transform xf;
  };
  auto place = [&](const char* name, Vec2 at, float radius, Vec2 offset, float angle, bool mover) {
    SceneObject* o = Circle(name, at, radius, 0, true);
    o->SetLocalAngle(angle);
    o->GetComponent<Collider2D>()->offset = offset;
    if (mover) o->AddComponent<Rigidbody2D>();
    Placed p{o, {}, {}};
    p.shape.m_p.Set(offset.x, offset.y);
    p.shape.m_radius = radius;
    p.xf.p.Set(at.x, at.y);
    if (offset.x == 0 && offset.y == 0)
      p.xf.q.SetIdentity();
    else
      p.xf.q.Set(angle * kDeg2Rad);
    return p;
  };
  auto centre = [](const Placed& p) { return b2Mul(p.xf, p.shape.m_p); };
  b2Transform identity;
  identity.SetIdentity();

  const Placed targets[] = {place("centred", {1.3f, -0.7f}, 0.45f, {}, 0, false),
                            place("turned", {-2.1f, 3.3f}, 0.35f, {0.2f, -0.1f}, 37, false)};
  int met = 0, missed = 0;
  for (const Placed& t : targets) {
    const b2Vec2 c = centre(t);
    for (int i = 0; i < 24; ++i) {
      const float turn = 0.2618f * static_cast<float>(i);
      for (int k = -30; k <= 30; ++k) {
        const float reach = t.shape.m_radius + 0.3f + 1e-7f * static_cast<float>(k);
        b2CircleShape probe;
        probe.m_radius = 0.3f;
        probe.m_p.Set(c.x + reach * std::cos(turn), c.y + reach * std::sin(turn));
        const bool expected = b2TestOverlap(&probe, 0, &t.shape, 0, identity, t.xf);
        (expected ? met : missed)++;
        const Names hits = Hits({probe.m_p.x, probe.m_p.y}, probe.m_radius, kAllLayers);
        ASSERT_EQ(hits.size(), expected ? 1u : 0u) << t.object->name << " turn " << turn << " reach " << reach;
      }
    }
  }
  EXPECT_GT(met, 100);
  EXPECT_GT(missed, 100);

  // Walkers placed about a static circle's edge, each pair far from the others.
  std::vector<std::pair<Placed, bool>> pairs;
  for (int k = -12; k <= 12; ++k) {
    const Vec2 at{40.0f + 5.0f * static_cast<float>(k), 20};
    const Placed zone = place("zone", at, 0.6f, {0.1f, 0.05f}, 12, false);
    const float reach = 0.85f + 1.5e-7f * static_cast<float>(k);
    const b2Vec2 c = centre(zone);
    const Placed walker = place("walker", {c.x + reach * 0.6f, c.y - reach * 0.8f}, 0.25f, {}, 0, true);
    pairs.emplace_back(zone, b2TestOverlap(&walker.shape, 0, &zone.shape, 0, walker.xf, zone.xf));
    zone.object->AddComponent<TriggerLog>();
  }
  driver.Step();
  int touching = 0;
  for (const auto& [zone, expected] : pairs) {
    EXPECT_EQ(Log(zone.object).Count('E'), expected ? 1 : 0);
    touching += expected;
  }
  EXPECT_GT(touching, 0);
  EXPECT_LT(touching, static_cast<int>(pairs.size()));
}

// A crowd of walkers on three layers marches over a row of triggers on three layers, two layer
// pairs kept apart; every reaction each named object hears, in order. `padding` adds far-away shapes
// to every layer's trees: deeper trees, and past a crowd's size the movers' wider boxes.
std::vector<std::string> CrowdReactions(int padding) {
  Engine engine;
  HeadlessDriver driver{engine, 0.02f};
  Physics2D& physics = engine.physics();
  physics.SetLayerCollision(8, 8, false);
  physics.SetLayerCollision(8, 10, false);
  auto shape = [&](const std::string& name, Vec2 at, bool mover, int layer) {
    SceneObject* o = engine.CreateObject(name);
    o->SetLocalPosition(Vec3(at));
    o->SetLayer(layer);
    if (mover) o->AddComponent<Rigidbody2D>();
    auto* c = o->AddComponent<Collider2D>();
    c->radius = mover ? 0.3f : 0.6f;
    c->isTrigger = true;
    return o;
  };
  const int layers[3] = {0, 8, 9};
  const int zoneLayers[3] = {0, 9, 10};
  std::vector<SceneObject*> named;
  for (int i = 0; i < 6; ++i)
    named.push_back(shape("zone" + std::to_string(i), {-4.0f + 1.6f * static_cast<float>(i), 0.2f * static_cast<float>(i % 2)}, false,
                          zoneLayers[i % 3]));
  std::vector<SceneObject*> walkers;
  for (int i = 0; i < 12; ++i) {
    walkers.push_back(shape("walker" + std::to_string(i), {-7.0f - 0.45f * static_cast<float>(i), 0.15f * static_cast<float>(i % 3)}, true,
                            layers[i % 3]));
    named.push_back(walkers.back());
  }
  for (int i = 0; i < padding; ++i) {
    shape("far static", {60.0f + static_cast<float>(i), 0}, false, zoneLayers[i % 3]);
    shape("far mover", {-60.0f - static_cast<float>(i), 0}, true, layers[i % 3]);
  }
  for (SceneObject* o : named) o->AddComponent<TriggerLog>();
  for (int step = 0; step < 120; ++step) {
    for (SceneObject* w : walkers) w->SetLocalPosition(w->localPosition() + Vec3{0.12f, 0, 0});
    // Two walkers leave the world for a while and come back, behind the shapes made after them.
    if (step == 40 || step == 60)
      for (int i : {3, 7}) walkers[static_cast<size_t>(i)]->SetActive(step == 60);
    driver.Step();
  }
  std::vector<std::string> out;
  for (SceneObject* o : named)
    for (const TriggerLog::Entry& e : o->GetComponent<TriggerLog>()->entries) out.push_back(o->name + " " + e.kind + " " + e.otherName);
  return out;
}

TEST(Physics2DCrowd, PairsAreTheSameInSmallTreesAndInACrowdsTrees) {
  const std::vector<std::string> few = CrowdReactions(0);
  const std::vector<std::string> many = CrowdReactions(2100);
  EXPECT_GT(few.size(), 200u) << "the crowd meets the zones and itself";
  EXPECT_EQ(few, many);
  for (const std::string& line : few) {
    EXPECT_EQ(line.find("far"), std::string::npos) << line;
  }
}

// Movers' tree boxes follow them only when their tree is searched: queries asked every few steps
// (slow and fast walkers, one circle turning off its centre, movers hidden, relayered and brought
// back in between) find what the walkers' places say.
TEST(Physics2DCrowd, QueriesAskedNowAndThenFindMoversWhereTheyAre) {
  for (const int padding : {0, 2100}) {
    SCOPED_TRACE(padding);
    Engine engine;
    HeadlessDriver driver{engine, 0.02f};
    Physics2D& physics = engine.physics();
    constexpr int kA = 20, kB = 21;
    std::vector<SceneObject*> walkers;
    for (int i = 0; i < 30; ++i) {
      SceneObject* o = engine.CreateObject("w" + std::to_string(i));
      o->SetLocalPosition(Vec3(Vec2{-6.0f + 0.4f * static_cast<float>(i), 0.5f * static_cast<float>(i % 4)}));
      o->SetLayer(kA);
      o->AddComponent<Rigidbody2D>();
      o->AddComponent<Collider2D>()->radius = 0.2f;
      walkers.push_back(o);
    }
    for (int i = 0; i < padding; ++i) {
      SceneObject* o = engine.CreateObject("far");
      o->SetLocalPosition(Vec3(Vec2{-80.0f - 0.5f * static_cast<float>(i % 50), static_cast<float>(i / 50)}));
      o->SetLayer(kA);
      o->AddComponent<Rigidbody2D>();
      o->AddComponent<Collider2D>()->radius = 0.2f;
    }
    SceneObject* turner = engine.CreateObject("turner");
    turner->SetLocalPosition(Vec3(Vec2{2, 0.75f}));
    turner->SetLayer(kA);
    turner->AddComponent<Rigidbody2D>();
    auto* arm = turner->AddComponent<Collider2D>();
    arm->radius = 0.2f;
    arm->offset = {1.9f, 0};
    int checked = 0;
    for (int step = 0; step < 60; ++step) {
      // Slow, turning back every four steps (against the way their boxes grew), then fast.
      const float pace = step < 30 ? (step % 8 < 4 ? 0.04f : -0.04f) : 0.3f;
      for (size_t i = 0; i < walkers.size(); ++i) {
        Vec3 at = walkers[i]->localPosition();
        at.x += pace * static_cast<float>(1 + i % 3);
        walkers[i]->SetLocalPosition(at);
      }
      if (step % 4 == 3) turner->SetLocalAngle(turner->localAngle() + 90);  // just before a search
      if (step == 10) walkers[4]->SetActive(false);
      if (step == 12) walkers[5]->SetLayer(kB);
      if (step == 20) walkers[4]->SetActive(true);
      if (step == 25) walkers[5]->SetLayer(kA);
      driver.Step();
      if (step % 4 != 3) continue;
      for (const float x : {-2.0f, 2.0f, 7.0f, 12.0f}) {
        for (const int layer : {kA, kB}) {
          std::vector<std::string> expected, found;
          const float turn = turner->localAngle() * kDeg2Rad;
          const Vec2 armAt{2 + 1.9f * std::cos(turn), 0.75f + 1.9f * std::sin(turn)};
          for (SceneObject* w : walkers) {
            const Vec3 p = w->position();
            const float d = std::hypot(p.x - x, p.y - 0.75f);
            if (w->activeInHierarchy() && w->layer() == layer && d < 2.2f) expected.push_back(w->name);
          }
          if (layer == kA && std::hypot(armAt.x - x, armAt.y - 0.75f) < 2.2f) expected.push_back("turner");
          for (Collider2D* c : physics.OverlapCircleAll({x, 0.75f}, 2.0f, Layers::MaskOf(layer))) found.push_back(c->object().name);
          EXPECT_EQ(found, expected) << "step " << step << " at " << x;
          checked += static_cast<int>(expected.size());
        }
      }
    }
    EXPECT_GT(checked, 100);
  }
}

}  // namespace
}  // namespace bm

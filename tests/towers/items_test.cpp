// Tests for the bomb and the air strike: the drops, the blasts, the plane's entry and releases, the shells.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "battle_ui/buy_bar.h"
#include "battle_ui/camera_controller.h"
#include "enemies/enemy.h"
#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/headless_driver.h"
#include "engine/log.h"
#include "engine/physics2d.h"
#include "engine/scene_object.h"
#include "scenes/item_data.h"
#include "scenes/item_templates.h"
#include "sound/sound_manager.h"
#include "sound/sound_probe.h"
#include "towers/air_strike.h"
#include "towers/bomb.h"

namespace bm {
namespace {

// A battle corner: a map camera at 50 px per unit centred on screen (400, 200), the sound manager
// (recording clips), the item templates from the built-in values, and stationary enemies.
struct Items {
  Engine engine;
  // Each step is 0.02 s of game time. Pass::Run divides by the same figure, so the two must change
  // together.
  HeadlessDriver driver{engine, 0.02f};
  SoundManager* sound = nullptr;
  VibrateCamera* shaker = nullptr;
  ItemData data;

  Items() {
    // The log capture is shared by all tests, so it is cleared here for Log::Contains to see only
    // this battle's lines. The destructor turns the echo back on.
    Log::SetEchoToStderr(false);
    Log::ClearCapture();
    engine.screenSize = {800, 400};
    SceneObject* cam = engine.CreateObject("Main Camera");
    cam->SetTag("MainCamera");
    cam->SetLocalPosition({0, 0, -10});
    // An orthographic size of 4 shows 8 units over the 400 pixel height, which gives the 50 pixels
    // per unit that Screen() has written into it.
    cam->AddComponent<Camera>()->orthographicSize = 4;
    shaker = cam->AddComponent<VibrateCamera>();
    sound = test::MakeSoundManager(engine);
    // Drag instantiates "Bomb" and "AirStrike" by name, so the templates must be registered first.
    // Tests read expected damage and times from the same data.
    RegisterItemTemplates(engine, data);
    driver.Step();
  }
  ~Items() { Log::SetEchoToStderr(true); }

  // The world origin falls on the screen centre: (2, 1) becomes (500, 250).
  static Vec2 Screen(Vec2 world) { return {400 + 50 * world.x, 200 + 50 * world.y}; }

  // With shapes above 1 the enemy gets several equal colliders at the same spot, which lets a test
  // tell hits per shape from hits per enemy.
  Enemy* AddEnemy(Vec3 p, float heart = 1000, int shapes = 1) {
    SceneObject* o = engine.CreateObject("Enemy");
    o->SetTag("Enemy");
    o->SetLayer(layer::Enemy);
    o->SetLocalPosition(p);
    for (int i = 0; i < shapes; ++i) {
      auto* c = o->AddComponent<Collider2D>();
      c->radius = 0.1f;
      c->isTrigger = true;
    }
    auto* e = o->AddComponent<Enemy>();
    e->heart = heart;
    e->heartMax = heart;
    return e;
  }
  // Creates a placement from template at `from`, presses there, moves to `to` and releases.
  SceneObject* Drag(const std::string& templ, Vec2 from, Vec2 to, int* delegateCalls) {
    SceneObject* p = engine.Instantiate(templ, Vec3(from, 0));
    // Replaces the placement's callback with a counter, so the tests see whether a release counted
    // as a drop. The lambda keeps the pointer, so the caller's int must outlive the drag.
    if (auto* c = p->GetComponent<FireCreackerCalledFirst>()) c->checkMoveObjDelegate = [delegateCalls] { ++*delegateCalls; };
    // A frame runs after the press, the move and the release, so each is handled on its own. A
    // drag therefore takes three frames of game time.
    driver.PointerDown(Screen(from));
    driver.Step();
    driver.PointerMove(Screen(to));
    driver.Step();
    driver.PointerUp(Screen(to));
    driver.Step();
    return p;
  }
  // Tells whether the pool holds the clip, not when it was played. To prove an order, a test has
  // to ask before and after, as BombFall does.
  bool Played(const AudioClip& clip) const {
    return test::PoolHolds(*sound, clip);
  }
};

// ---------------------------------------------------------------- bomb

TEST(BombDrop, NeedsMoreThanHalfAUnitAndLandsWhereReleased) {
  struct Case {
    Vec2 from, to;
    bool dropped;
  };
  // The limit itself does not count as a drop: exactly 0.5 is refused along either axis, 0.52 is
  // accepted.
  const std::vector<Case> cases{
      {{0, 0}, {0, 0}, false}, {{0, 0}, {0.5f, 0}, false}, {{1, 1}, {1, 1.5f}, false},
      {{0, 0}, {0.52f, 0}, true}, {{-2, 1}, {1, -1}, true},
  };
  for (const Case& c : cases) {
    // A fresh battle for each case, so a clip recorded for one drop cannot satisfy the check of
    // the next.
    Items b;
    int calls = 0;
    SceneObject* p = b.Drag("Bomb", c.from, c.to, &calls);
    auto* placement = p->GetComponent<BombCalledFirst>();
    SceneObject* bomb = placement->objOn;
    EXPECT_FALSE(p->activeSelf()) << "the placement object goes at every release";
    EXPECT_EQ(calls, c.dropped ? 1 : 0);
    EXPECT_EQ(bomb->activeSelf(), c.dropped);
    EXPECT_EQ(b.Played(placement->clipPutBomb), c.dropped);
    if (c.dropped) {
      // The placement is switched off at release, so a bomb still parented to it would be inactive
      // in the hierarchy and could not fall.
      EXPECT_EQ(bomb->parent(), nullptr);
      EXPECT_NEAR(bomb->position().x, c.to.x, 1e-4f);
      EXPECT_NEAR(bomb->position().y, c.to.y, 1e-4f);
    }
  }
}

TEST(BombBlast, HurtsEachEnemyShapeInRangeOnce) {
  Items b;
  Enemy* inside = b.AddEnemy({0.5f, 0, 0});
  Enemy* twoShapes = b.AddEnemy({0, -0.6f, 0}, 1000, 2);
  Enemy* outside = b.AddEnemy({3, 0, 0});
  // Only about 0.28 from the bomb, so well within the radius: the layer alone must keep it from
  // being hurt.
  Enemy* otherLayer = b.AddEnemy({0.2f, 0.2f, 0});
  otherLayer->object().SetLayer(layer::EnemyDead);

  // The bomb is built by hand and ActionBomb is called directly, which leaves the fall and its
  // timing out of this test.
  SceneObject* o = b.engine.CreateObject("BombOn");
  auto* bomb = o->AddComponent<Bomb>();
  bomb->radius = 1;
  bomb->damage = 100;
  SceneObject* efx = b.engine.CreateObject("Efx", o);
  efx->SetActive(false);
  bomb->objEfx = efx;
  b.driver.Step();

  bomb->ActionBomb();
  EXPECT_FLOAT_EQ(inside->heart, 900);
  EXPECT_FLOAT_EQ(twoShapes->heart, 800) << "one hit per shape";
  EXPECT_FLOAT_EQ(outside->heart, 1000);
  EXPECT_FLOAT_EQ(otherLayer->heart, 1000);
  // One entry for each collider hit: one for inside and two for twoShapes, which is also why the
  // latter loses 2 * 100.
  EXPECT_EQ(bomb->lisEnemy.size(), 3u);
  EXPECT_FALSE(o->activeSelf());
  EXPECT_TRUE(efx->activeSelf());
  EXPECT_EQ(efx->parent(), nullptr) << "the blast stays where the bomb fell";
  EXPECT_TRUE(b.Played(bomb->clipBombEfx));

  // The two waits bracket the effect's lifetime, ending 0.1 s before it and 0.1 s after it.
  b.driver.RunSeconds(Bomb::kEfxSeconds - 0.1f);
  EXPECT_TRUE(efx->activeSelf());
  b.driver.RunSeconds(0.2f);
  EXPECT_FALSE(efx->activeSelf());
}

TEST(BombFall, SoundsAtTheStartAndExplodesAtTheImpact) {
  Items b;
  Enemy* e = b.AddEnemy({1, 1, 0});
  int calls = 0;
  // The bomb is released exactly where the enemy stands, so the enemy is within the blast whatever
  // radius the data gives.
  SceneObject* p = b.Drag("Bomb", {0, 0}, {1, 1}, &calls);
  Bomb* bomb = p->GetComponent<BombCalledFirst>()->objOn->GetComponent<Bomb>();
  b.driver.Step();  // the fall starts
  EXPECT_TRUE(b.Played(bomb->clipBombStart));
  EXPECT_FALSE(b.Played(bomb->clipBombEfx));
  EXPECT_FLOAT_EQ(e->heart, 1000);
  // The extra 0.05 s is a margin of two to three frames, so the impact does not have to land on an
  // exact frame.
  b.driver.RunSeconds(b.data.bomb.fallSeconds + 0.05f);
  EXPECT_TRUE(b.Played(bomb->clipBombEfx));
  EXPECT_FLOAT_EQ(e->heart, 1000 - b.data.bomb.damage);
  EXPECT_FALSE(bomb->object().activeSelf());
}

// ---------------------------------------------------------------- air strike

TEST(AirStrikeEntry, ComesInFromTheEdgeByQuadrant) {
  Items b;
  SceneObject* o = b.engine.CreateObject("AirStrike");
  auto* fly = o->AddComponent<FlyCallFirst>();
  // The expected edges are taken from the component, so the cases hold for whatever map size it
  // starts with.
  const float h = fly->mapBackgroundHeigh;
  // Which coordinate sits on the edge (and its value), and the range of the other one.
  struct Case {
    Vec3 target;
    bool edgeIsX;
    float edge, lo, hi;
  };
  // The plane comes from the quadrant opposite the target: for (2, -1) it enters at x = -h with y
  // from 0 to h. A zero counts as negative here, so (2, 0) behaves like (2, -1) and (0, 0) like
  // (-3, -1).
  const std::vector<Case> cases{
      {{3, 1, 0}, true, -h, -h, 0},   // upper right, x > y: from the left edge
      {{1, 3, 0}, false, -h, -h, 0},  // upper right, y > x: from the bottom edge
      {{2, 2, 0}, false, -h, -h, 0},  // x = y counts as y >= x
      {{2, -1, 0}, true, -h, 0, h},   {{2, 0, 0}, true, -h, 0, h},
      {{-1, 2, 0}, false, -h, 0, h},  {{0, 2, 0}, false, -h, 0, h},
      {{-1, -3, 0}, true, h, 0, h},   {{-3, -1, 0}, false, h, 0, h}, {{0, 0, 0}, false, h, 0, h},
  };
  for (const Case& c : cases) {
    // The coordinate along the edge is drawn at random, so one call would prove little about its
    // range.
    for (int i = 0; i < 50; ++i) {
      const Vec3 p = fly->PosFlightAppear(c.target);
      const float edge = c.edgeIsX ? p.x : p.y, other = c.edgeIsX ? p.y : p.x;
      EXPECT_FLOAT_EQ(edge, c.edge) << c.target.x << "," << c.target.y;
      EXPECT_GE(other, c.lo);
      EXPECT_LE(other, c.hi);
      EXPECT_EQ(p.z, 0);
    }
  }
}

TEST(AirStrikeAim, ScattersFromMinusPointSixToPointEight) {
  Items b;
  auto* fly = b.engine.CreateObject("Plane")->AddComponent<Fly>();
  // Both start beyond the far end of the expected range, so the first sample replaces each of
  // them.
  float lo = 1, hi = -1, sum = 0;
  const int n = 4000;
  for (int i = 0; i < n; ++i) {
    const Vec3 t = fly->RandomTargetToCartrigde({2, -1, 0.5f});
    // Both coordinates are sampled relative to the aim point (2, -1), giving 8000 offsets in all.
    for (float d : {t.x - 2, t.y + 1}) {
      lo = std::min(lo, d);
      hi = std::max(hi, d);
      sum += d;
    }
    EXPECT_EQ(t.z, 0.5f);
  }
  EXPECT_GE(lo, -0.6f);
  EXPECT_LE(hi, 0.8f);
  // The bounds above catch offsets that go too far; these two catch a range that is too narrow.
  EXPECT_LT(lo, -0.55f);
  EXPECT_GT(hi, 0.75f);
  // 0.1 is the middle of -0.6 to 0.8. For even draws the mean of 8000 samples strays by about
  // 0.005, so 0.03 leaves ample room.
  EXPECT_NEAR(sum / (2 * n), 0.1f, 0.03f) << "hits lean to the upper right";
}

TEST(AirStrikeDrop, SendsThePlaneFromTheEdgeFacingTheTarget) {
  Items b;
  int calls = 0;
  SceneObject* p = b.Drag("AirStrike", {0, 0}, {2, 1}, &calls);
  auto* placement = p->GetComponent<FlyCallFirst>();
  SceneObject* plane = placement->fireCreackObject;
  EXPECT_EQ(calls, 1);
  ASSERT_TRUE(plane->activeSelf());
  // The target (2, 1) has x > y > 0, the case in which PosFlightAppear picks the left edge. The
  // plane's y is random, so only x can be compared.
  EXPECT_FLOAT_EQ(plane->position().x, -placement->mapBackgroundHeigh);
  const Vec2 up = Rotate({0, 1}, plane->angle());
  // A unit vector from the plane to the target. Its dot product with the unit vector up is 1 only
  // when both point the same way, which checks the heading without knowing the random entry point.
  const Vec2 toTarget = (Vec2{2, 1} - plane->position().xy()) / Vec2::Distance({2, 1}, plane->position().xy());
  EXPECT_NEAR(Vec2::Dot(up, toTarget), 1, 1e-4f) << "the plane's nose points at the target";
  EXPECT_EQ(plane->GetComponent<Fly>()->posWhenClickUp, Vec3(2, 1, 0));

  b.driver.Step();  // the plane starts: it leaves the placement object and switches it off
  EXPECT_FALSE(p->activeSelf());
  EXPECT_EQ(plane->parent(), nullptr);
  EXPECT_TRUE(plane->activeInHierarchy());
  b.driver.RunSeconds(Fly::kLifeSeconds + 0.1f);
  EXPECT_FALSE(plane->activeSelf()) << "off 18 s after it started at the latest";
}

TEST(AirStrikeDrop, AShortDragCancelsAndKeepsTheCharge) {
  Items b;
  int calls = 0;
  SceneObject* p = b.Drag("AirStrike", {0, 0}, {0.5f, 0}, &calls);
  // The charge itself is not part of this setup; the callback that never came stands for it.
  // ItemBuyBar below checks the real counters.
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(p->activeSelf());
  EXPECT_FALSE(p->GetComponent<FlyCallFirst>()->fireCreackObject->activeSelf());
}

// A plane flying up the y axis through the target (0, 0): within 1 unit of it from y = -1 to y = 1.
struct Pass {
  Items b;
  Fly* fly = nullptr;
  std::vector<SceneObject*> shells;
  std::vector<std::pair<double, float>> releases;  // game time and plane y at each release

  explicit Pass(int shellCount, float interval) {
    SceneObject* plane = b.engine.CreateObject("Plane");
    // The plane stays inactive until its fields and shells are set, so Fly does not run a frame
    // with default values or an empty shell list.
    plane->SetActive(false);
    plane->SetLocalPosition({0, -3, 0});
    fly = plane->AddComponent<Fly>();
    fly->speedMoveFlight = 2;  // 0.04 units a frame
    fly->sphereFireFlight = 1;
    fly->timePluseCartrige = interval;
    fly->speedMoveCartrigdeFlight = 3;
    fly->damageCartrigdeFlight = 25;
    for (int i = 0; i < shellCount; ++i) {
      SceneObject* s = b.engine.CreateObject("Shell" + std::to_string(i), plane);
      s->SetActive(false);
      s->AddComponent<CartrigdeFly>();
      shells.push_back(s);
      // The list order matches shells, so a test can look at a given shell after the pass.
      fly->cartrigdeFlightObject.push_back(s);
    }
    plane->SetActive(true);
  }
  void Run(float seconds) {
    // Rounds to the nearest frame, because a quotient a hair under a whole number would lose a
    // frame if it were truncated.
    const int frames = static_cast<int>(std::lround(seconds / 0.02f));
    for (int f = 0; f < frames; ++f) {
      // The count is compared around every step, so a release is logged with the time and the
      // height the plane has after that frame. A frame adds at most one entry, however many shells
      // it drops.
      const int before = fly->countCartrigded;
      b.driver.Step();
      if (fly->countCartrigded > before) releases.emplace_back(b.engine.time.time, fly->object().position().y);
    }
  }
};

TEST(AirStrikePass, ReleasesOnlyWithinTheReleaseDistanceAndSpaced) {
  // The plane covers the 2 units of the zone in about 1 s, room for about ten releases at 0.1 s,
  // so 40 shells cannot run out. Three seconds take it from y = -3 to y = 3, clear of the zone.
  Pass pass(40, 0.1f);
  pass.Run(3);
  ASSERT_FALSE(pass.releases.empty());
  // The first release comes on the first frame the plane is within the distance (y just above -1).
  EXPECT_GT(pass.releases.front().second, -1.0f);
  // The plane moves 0.04 a frame, so 0.05 allows one frame's travel and a little rounding.
  EXPECT_LT(pass.releases.front().second, -1.0f + 0.05f);
  for (size_t i = 1; i < pass.releases.size(); ++i)
    EXPECT_GE(pass.releases[i].first - pass.releases[i - 1].first, 0.1 - 1e-6);
  for (const auto& r : pass.releases) EXPECT_LT(std::fabs(r.second), 1.0f);
  EXPECT_LT(pass.fly->countCartrigded, 40) << "shells still aboard when the plane leaves stay aboard";
  // Set once the last shell is out, as the next test shows; with shells still aboard it must stay
  // false.
  EXPECT_FALSE(pass.fly->isUpdate);
  EXPECT_FALSE(Log::Contains(Fly::kLogAllOut));
  const SceneObject* shell = pass.shells[0];
  EXPECT_EQ(shell->parent(), nullptr);
  const CartrigdeFly* c = shell->GetComponent<CartrigdeFly>();
  // The shells were added without setting these fields, so 25 and 3 can only have come from the
  // plane at release.
  EXPECT_FLOAT_EQ(c->damage, 25);
  EXPECT_FLOAT_EQ(c->speedMove, 3);
}

TEST(AirStrikePass, SwitchesOffFiveSecondsAfterTheLastShell) {
  Pass pass(3, 0.05f);
  // Runs one frame at a time and stops on the frame that sets isUpdate, so the waits below count
  // from the last release. The limit of 200 frames ends the loop if that never happens.
  for (int f = 0; f < 200 && !pass.fly->isUpdate; ++f) pass.Run(0.02f);
  ASSERT_EQ(pass.releases.size(), 3u);
  ASSERT_TRUE(pass.fly->isUpdate);
  EXPECT_TRUE(Log::Contains(Fly::kLogAllOut));
  pass.Run(Fly::kAfterLastSeconds - 0.2f);
  EXPECT_TRUE(pass.fly->object().activeSelf());
  // 0.2 s short of the limit plus 0.6 s puts this check 0.4 s past it.
  pass.Run(0.6f);
  EXPECT_FALSE(pass.fly->object().activeSelf());
}

TEST(AirStrikeShell, ExplodesNearItsPointWhetherOrNotAnEnemyIsThere) {
  struct Case {
    Vec3 target;
    bool enemy;
  };
  for (const Case& c : std::vector<Case>{{{2, 2, 0}, true}, {{-1.5f, 0.5f, 0}, false}, {{0.1f, 0.1f, 0}, false}}) {
    Items b;
    // 0.3 from the aim point and so inside the blast radius of 0.6. In the cases without an enemy
    // it is switched off, and the shell must explode all the same.
    Enemy* near = b.AddEnemy(c.target + Vec3(0.3f, 0, 0));
    if (!c.enemy) near->object().SetActive(false);
    SceneObject* s = b.engine.CreateObject("Shell");
    s->SetActive(false);
    auto* shell = s->AddComponent<CartrigdeFly>();
    shell->radius = 0.6f;
    shell->speedMove = 4;
    shell->damage = 30;
    shell->posTarget = c.target;
    SceneObject* efx = b.engine.CreateObject("Efx", s);
    efx->SetActive(false);
    shell->efxCartrigdeFly = efx;
    // Activated last, so that the shell starts with its target, speed and effect already set.
    s->SetActive(true);

    Vec3 last = s->position();
    for (int f = 0; f < 500 && s->activeSelf(); ++f) {
      // Taken before each step, so after the loop it holds the position from which the shell's
      // final frame began. The frame limit keeps a shell that never arrives from hanging the test.
      last = s->position();
      b.driver.Step();
    }
    ASSERT_FALSE(s->activeSelf()) << "the shell reaches its point";
    EXPECT_LE(Vec2::Distance(last.xy(), c.target.xy()), CartrigdeFly::kArriveDistance);
    EXPECT_TRUE(efx->activeSelf());
    EXPECT_TRUE(b.shaker->isVibrate) << "the landing shakes the camera";
    EXPECT_TRUE(b.Played(shell->clipBombRocket));
    if (c.enemy) {
      EXPECT_FLOAT_EQ(near->heart, 970);
    }
    b.driver.RunSeconds(CartrigdeFly::kEfxSeconds + 0.1f);
    EXPECT_FALSE(efx->activeSelf());
    EXPECT_EQ(efx->parent(), s) << "the effect goes back to its shell";
  }
}

TEST(ShadowFollowers, KeepTheirOffset) {
  Items b;
  SceneObject* flying = b.engine.CreateObject("Flying");
  SceneObject* shade = b.engine.CreateObject("Shade");
  auto* every = b.engine.CreateObject("F")->AddComponent<Shadow>();
  every->parent = flying;
  every->shadow = shade;
  // The offset is subtracted: a parent at (1, 1) puts the shadow at (0.8, 0.7), and ShadowFly's
  // offset of -1 puts its object at x = 2.
  every->posShadow = {0.2f, 0.3f, 0};
  SceneObject* once = b.engine.CreateObject("Once");
  auto* later = b.engine.CreateObject("G")->AddComponent<ShadowFly>();
  later->parent = flying;
  later->shadow = once;
  later->posShadow = {-1, 0, 0};

  flying->SetPosition({1, 1, 0});
  b.driver.Step();
  EXPECT_NEAR(shade->position().x, 0.8f, 1e-5f);
  EXPECT_NEAR(shade->position().y, 0.7f, 1e-5f);
  EXPECT_EQ(once->position(), Vec3{}) << "placed only after 0.1 s";
  b.driver.RunSeconds(0.12f);
  EXPECT_NEAR(once->position().x, 2, 1e-5f);
  // After this move a follower that kept tracking would put once at x = 4; it has to stay at 2.
  flying->SetPosition({3, 3, 0});
  b.driver.Step();
  EXPECT_NEAR(shade->position().x, 2.8f, 1e-5f);
  EXPECT_NEAR(once->position().x, 2, 1e-5f) << "ShadowFly places once";
}

TEST(ItemBuyBar, DropsSpendTheBombStockAndTheAirStrikeCharge) {
  Items b;
  auto* bar = b.engine.CreateObject("ButtonGame")->AddComponent<ButtonBuyBar>();
  b.driver.Step();
  bar->numberFC7 = 2;
  bar->percentageFireFight = 100;
  bar->isFlight = true;
  // Drag is not used because it makes its own placement and replaces the callback. Here the bar
  // creates the object, and the move of about 1.41 units is long enough for both items to drop.
  for (const std::string& item : {std::string("Bomb"), std::string("AirStrike")}) {
    SceneObject* p = bar->CreatObj(item, {0, 0, 0});
    ASSERT_NE(p, nullptr) << item;
    b.driver.PointerDown(Items::Screen({0, 0}));
    b.driver.Step();
    b.driver.PointerMove(Items::Screen({1, 1}));
    b.driver.Step();
    b.driver.PointerUp(Items::Screen({1, 1}));
    b.driver.Step();
  }
  EXPECT_EQ(bar->numberFC7, 1);
  EXPECT_EQ(bar->percentageFireFight, 0);
  EXPECT_FALSE(bar->isFlight);
}

// ---------------------------------------------------------------- data

TEST(ItemData, ShippedFileLoadsAndBrokenValuesAreRefused) {
  std::string error;
  std::optional<ItemData> shipped = LoadItemData(BRAKMOOR_SOURCE_DIR "/data", error);
  ASSERT_TRUE(shipped) << error;
  EXPECT_GT(shipped->airStrike.cartridgeCount, 0);

  // Written without spaces after the colons, because the broken cases find their text by exact
  // match.
  const std::string good = R"({"bomb":{"radius":1,"damage":2,"fallSeconds":0.5},
    "airStrike":{"speedMoveFlight":1,"sphereFireFlight":1,"speedMoveCartrigdeFlight":1,"damageCartrigdeFlight":1,
                 "timePluseCartrige":0.1,"cartridgeCount":4,"cartridgeRadius":0.5},
    "charges":{"time100FireCreacker7":60,"time100FireCreacker8":90,"mapUnlockFireCracker7":6}})";
  std::optional<ItemData> parsed = ParseItems(good, "items.json", error);
  ASSERT_TRUE(parsed) << error;
  EXPECT_EQ(parsed->airStrike.cartridgeCount, 4);
  EXPECT_EQ(parsed->charges.mapUnlockFireCracker7, 6);

  struct Case {
    std::string from, to, message;
  };
  // Each case breaks one thing. The renamed key is reported as the missing fallSeconds rather than
  // as an unknown field, and the added bracket is never closed, so the text fails as JSON before
  // any field is looked at.
  const std::vector<Case> broken{
      {"\"radius\":1", "\"radius\":0", "items.json: /bomb/radius: must be above 0"},
      {"\"damage\":2", "\"damage\":\"2\"", "items.json: /bomb/damage: expected a number, got string"},
      {"\"cartridgeCount\":4", "\"cartridgeCount\":2.5", "items.json: /airStrike/cartridgeCount: expected an integer"},
      {"\"cartridgeCount\":4", "\"cartridgeCount\":0", "items.json: /airStrike/cartridgeCount: must be between 1 and 64"},
      {"\"mapUnlockFireCracker7\":6", "\"mapUnlockFireCracker7\":6,\"extra\":1", "items.json: /charges/extra: unknown field"},
      {"\"fallSeconds\":0.5", "\"fallSecs\":0.5", "items.json: /bomb/fallSeconds: missing"},
      {"{\"bomb\"", "[{\"bomb\"", "items.json: (root): not JSON"},
  };
  for (const Case& c : broken) {
    std::string text = good;
    // Replaces the first match only. If good is edited so that from no longer occurs, find returns
    // npos and replace throws, so a stale case cannot pass unnoticed.
    text.replace(text.find(c.from), c.from.size(), c.to);
    error.clear();
    EXPECT_FALSE(ParseItems(text, "items.json", error));
    // Only the start of the message is compared, which leaves room for parser details after it.
    EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
  }
}

}  // namespace
}  // namespace bm

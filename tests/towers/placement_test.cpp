// Tests for dragging a bought tower: the move needed, the land and tower tests, the tint, names and put-down.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "battle/battle_fixture.h"
#include "battle/enemy_move_controller.h"
#include "battle/game_controller.h"
#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/headless_driver.h"
#include "engine/log.h"
#include "engine/physics2d.h"
#include "engine/scene_object.h"
#include "sound/sound_manager.h"
#include "sound/sound_probe.h"
#include "battle_ui/buy_bar.h"
#include "towers/fire_creacker_called_first.h"
#include "towers/parent_fire_creacker.h"

namespace bm {
namespace {

// A tower stand-in that pays its first price when it starts and counts its working frames.
class PaidTower : public Component {
 public:
  static constexpr int kPrice = 70;
  int frames = 0;
  void Start() override {
    // The price is taken when the tower starts, not when it is dropped, so a test must step past
    // the release before it reads the money. Without a controller the tower starts and pays
    // nothing.
    if (GameController::instan) GameController::instan->AddMoney(-kPrice);
  }
  void Update() override { ++frames; }
};

// One battle: a map camera with an exact pixel-to-world scale (50 px per unit, centre (400, 200)),
// a map whose land overlay is the box x in [-3, 3], y in [-2, 2], and a towers' parent.
struct Placement {
  // The engine is declared before the driver because members are built in declaration order and
  // the driver is constructed from a reference to it.
  Engine engine;
  HeadlessDriver driver{engine, 0.02f};
  GameController* gc = nullptr;
  SoundManager* sound = nullptr;
  SceneObject* towers = nullptr;
  SceneObject* land = nullptr;
  int price = 0;  // what the drop asks the price rule for (0: free, as an item)

  // Map 2 keeps the tutorial hand out of the ordinary tests; the tutorial test passes 1 instead.
  explicit Placement(int mapIndex = 2) {
    Log::SetEchoToStderr(false);
    engine.screenSize = {800, 400};
    SceneObject* cam = engine.CreateObject("Main Camera");
    cam->SetTag("MainCamera");
    cam->SetLocalPosition({0, 0, -10});
    // Orthographic size is half the view height, so 400 pixels cover 8 units, which gives the 50
    // pixels per unit that Screen() relies on. Change the size or the screen and Screen() must
    // change too.
    cam->AddComponent<Camera>()->orthographicSize = 4;
    sound = test::MakeSoundManager(engine);

    engine.RegisterTemplate("map_land", [](SceneObject& root, const nlohmann::json&) {
      Engine& e = root.engine();
      SceneObject* overlay = e.CreateObject("LandPutFireCracker", &root);
      overlay->SetLayer(layer::Map);
      SceneObject* piece = e.CreateObject("Land", overlay);
      piece->SetLayer(layer::Map);
      auto* box = piece->AddComponent<Collider2D>();
      box->shape = Collider2D::Shape::Box;
      box->size = {6, 4};
      box->isTrigger = true;
      overlay->SetActive(false);
      auto* waves = e.CreateObject("EnemyMoveController", &root)->AddComponent<EnemyMoveController>();
      // The controller carries the overlay out of the template, so the constructor can read it
      // back as land and tests can watch it show and hide.
      waves->landPutFireCracker = overlay;
    });
    engine.RegisterTemplate("TestTower", [](SceneObject& root, const nlohmann::json&) {
      root.SetLayer(layer::FireCreacker);
      // This radius works together with the 0.35 given in Create(): two circles touch when their
      // centres are 0.65 apart, and the tower cases below are chosen around that distance.
      root.AddComponent<Collider2D>()->radius = 0.3f;
      root.AddComponent<PaidTower>();
    });

    SceneObject* o = engine.CreateObject("GameController");
    // The object stays inactive while the map list, the money and the hand are filled in, so the
    // controller wakes up with them already set.
    o->SetActive(false);
    gc = o->AddComponent<GameController>();
    gc->objectMap = {"map_land"};
    gc->setMoney = {0, 200};
    gc->objHand = engine.CreateObject("Hand");
    gc->objHand->SetActive(false);
    o->SetActive(true);
    gc->mapIndex = mapIndex;
    // The land is read before the first step, so activating the controller must already have built
    // the map and its EnemyMoveController. Moving this above the activation would dereference a
    // missing instance.
    land = EnemyMoveController::instan->landPutFireCracker;
    towers = engine.CreateObject("FireCreackerParent");
    driver.Step();
  }
  // The echo switch is shared by the whole process, so it is turned back on for the tests that
  // follow.
  ~Placement() { Log::SetEchoToStderr(true); }

  // Inverse of the camera mapping: world (1, 1) becomes pixel (450, 250).
  static Vec2 Screen(Vec2 world) { return {400 + 50 * world.x, 200 + 50 * world.y}; }

  // The placement object starts at (5, -3), off the land, and takes its price from the fixture at
  // this moment, so a test must set price before calling. Returns null when no object was made.
  FireCreackerCalledFirst* Create() {
    PlacementLook look;
    look.price = price;
    look.radius = 0.35f;
    look.clipPut = {"put"};
    SceneObject* p = CreatePlacementObject(engine, "TestTower", {5, -3, 0}, towers, look);
    return p ? p->GetComponent<FireCreackerCalledFirst>() : nullptr;
  }
  // Presses at from (the placement appears under the finger), moves to `to` and holds one frame.
  FireCreackerCalledFirst* PressAndMove(Vec2 from, Vec2 to) {
    // The object must exist before the press. The first step lets it record the press point as
    // posAppear, and the second lets it follow the finger, so the land and tower results are up to
    // date when this returns.
    FireCreackerCalledFirst* p = Create();
    driver.PointerDown(Screen(from));
    driver.Step();
    driver.PointerMove(Screen(to));
    driver.Step();
    return p;
  }
  void Release(Vec2 at) {
    // One step handles the drop itself. Payment, the tower's own frames and the removal of the
    // dragged objects are checked only after further steps.
    driver.PointerUp(Screen(at));
    driver.Step();
  }
  // The towers put down under the towers' parent (the placement objects excluded).
  std::vector<SceneObject*> Placed() const {
    // Only direct children that carry a PaidTower themselves are collected, into a list of their
    // own, so callers may destroy towers while looping over it.
    std::vector<SceneObject*> out;
    for (size_t i = 0; i < towers->ChildCount(); ++i)
      if (SceneObject* c = towers->GetChild(i); c->GetComponent<PaidTower>()) out.push_back(c);
    return out;
  }
  // The placement object goes at release, so read the tint before calling Release().
  Color Tint(FireCreackerCalledFirst* p) const { return p->fireCreackSphere->GetComponent<SpriteRenderer>()->color; }
};

// All the drops lie on free land, so the drag length alone decides. The limit is strict: 0.5 units
// (25 pixels) is refused and 0.52 (26 pixels) is accepted.
TEST(TowerPlacement, NeedsMoreThanHalfAUnitOfDrag) {
  struct Case {
    Vec2 from, to;
    bool placed;
  };
  const std::vector<Case> cases{
      {{0, 0}, {0, 0}, false},    {{0, 0}, {0.3f, 0}, false}, {{0, 0}, {0.5f, 0}, false},
      {{1, 1}, {1, 0.5f}, false}, {{0, 0}, {0.52f, 0}, true}, {{-1, 0}, {1, 1}, true},
  };
  for (const Case& c : cases) {
    // A fresh battle for each case keeps a tower put down earlier from blocking a later drop.
    Placement b;
    FireCreackerCalledFirst* p = b.PressAndMove(c.from, c.to);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->posAppear.x, c.from.x);
    b.Release(c.to);
    EXPECT_EQ(b.Placed().size(), c.placed ? 1u : 0u) << "to " << c.to.x << "," << c.to.y;
    EXPECT_EQ(b.engine.FindWithTag("ToBuy"), nullptr) << "the placement object goes at every release";
  }
}

TEST(TowerPlacement, ReleaseInTheFirstFrameCancels) {
  Placement b;
  b.Create();
  // The point (2, 1) is free land, so the lack of any drag is what leaves the field empty.
  b.driver.PointerDown(Placement::Screen({2, 1}));
  b.driver.Step();
  b.Release({2, 1});
  EXPECT_TRUE(b.Placed().empty());
}

TEST(TowerPlacement, PutDownTowerPaysAndStartsWorking) {
  Placement b;
  // The counter is static and keeps its value between tests, so the expected name is worked out
  // from its current value and not from zero.
  const int before = FireCreackerCalledFirst::numberFireCracker;
  const int money = b.gc->GetMoney();
  FireCreackerCalledFirst* p = b.PressAndMove({-2, 0}, {1, 1});
  EXPECT_EQ(b.engine.FindWithTag("ToBuy"), &p->object());
  EXPECT_TRUE(b.land->activeSelf()) << "the land shows while dragging";
  ASSERT_NE(p->fireCreackObject, nullptr);
  // The dragged tower is inactive, so its Start has not run; that is why the money checked next is
  // unchanged.
  EXPECT_FALSE(p->fireCreackObject->activeSelf());
  EXPECT_EQ(b.gc->GetMoney(), money) << "a dragged tower pays nothing yet";

  b.Release({1, 1});
  ASSERT_EQ(b.Placed().size(), 1u);
  SceneObject* tower = b.Placed()[0];
  EXPECT_EQ(tower->name, "FireCreacker" + std::to_string(before + 1));
  EXPECT_NEAR(tower->position().x, 1, 1e-4);
  EXPECT_NEAR(tower->position().y, 1, 1e-4);
  // TestTower's template does not build this child, so it has to come from the placement. The null
  // test turns a missing child into a failed check instead of a crash.
  EXPECT_EQ(tower->Find("FireCreackEffect") != nullptr && tower->Find("FireCreackEffect")->activeSelf(), true);
  EXPECT_FALSE(b.land->activeSelf());
  EXPECT_EQ(test::LastSingle(*b.sound).name, "put");

  b.driver.Steps(3);
  EXPECT_EQ(b.gc->GetMoney(), money - PaidTower::kPrice);
  EXPECT_GT(tower->GetComponent<PaidTower>()->frames, 0);
  EXPECT_EQ(b.towers->ChildCount(), 1u) << "the placement object and its preview are gone";
}

// Money spent elsewhere during the drag: the drop asks the price rule again, places nothing, takes nothing.
TEST(TowerPlacement, ADropAfterTheMoneyFellBelowThePricePlacesNothingAndTakesNothing) {
  Placement b;
  // Must come before the press, because Create() copies the price into the placement's look.
  b.price = PaidTower::kPrice;
  b.PressAndMove({-2, 0}, {1, 1});
  // With 200 in hand this adds -131 and leaves 69, one below the price of 70.
  b.gc->AddMoney(-(b.gc->GetMoney() - PaidTower::kPrice + 1));  // one short of the price
  const int money = b.gc->GetMoney();
  b.Release({1, 1});
  b.driver.Steps(3);
  EXPECT_TRUE(b.Placed().empty());
  EXPECT_EQ(b.gc->GetMoney(), money);
  EXPECT_EQ(b.engine.FindWithTag("ToBuy"), nullptr) << "the placement object goes all the same";

  b.gc->AddMoney(1);  // exactly the price: the next drag puts its tower down and pays
  b.PressAndMove({-2, 0}, {1, 1});
  b.Release({1, 1});
  b.driver.Steps(3);
  EXPECT_EQ(b.Placed().size(), 1u);
  // Zero shows that the price was taken once, by the tower's Start. A drop that charged as well
  // would leave -70.
  EXPECT_EQ(b.gc->GetMoney(), 0);
}

// The same in the assembled battle: a minigun dragged from its card while its price is spent elsewhere.
TEST(TowerPlacement, InTheBattleADropBelowThePricePlacesNothingAndTakesNothing) {
  test::Battle b({.map = 2, .seed = 7});
  Camera* ui = b.engine.Find("CameraButton")->GetComponent<Camera>();
  // The card is seen by the interface camera and the spot by the main camera, so each is converted
  // with its own camera into the screen pixels that the driver expects.
  const Vec2 card = ui->WorldToScreenPoint(b.engine.Find("Button_BuyFireCreacker1")->position()).xy();
  const Vec2 suggested = test::ShippedData()->maps[1]->spots.at(0);  // map 2's first suggested spot
  const Vec2 spot = b.engine.mainCamera()->WorldToScreenPoint({suggested.x, suggested.y, 0}).xy();
  GameController* gc = GameController::instan;
  ASSERT_TRUE(gc && ButtonBuyBar::instan);
  auto towersPlaced = [&] {
    int n = 0;
    for (const auto& root : b.engine.roots()) {
      std::vector<ParentFireCreacker*> found;
      root->GetComponentsInChildren(found, false);
      // A tower under a placement object is still being dragged and adds 0; the others add 1.
      for (ParentFireCreacker* t : found) n += t->object().GetComponentInParent<FireCreackerCalledFirst>() == nullptr;
    }
    return n;
  };
  b.driver.PointerDown(card);
  b.driver.Steps(2);
  // The price is checked when the drag begins and again at the drop. This makes sure the first
  // check passed, so that the refusal below belongs to the second.
  ASSERT_NE(b.engine.FindWithTag(FireCreackerCalledFirst::kTagToBuy), nullptr) << "the drag began with the money";
  b.driver.PointerMove(spot);
  b.driver.Steps(2);
  const FireCreackerCalledFirst* dragged =
      b.engine.FindWithTag(FireCreackerCalledFirst::kTagToBuy)->GetComponent<FireCreackerCalledFirst>();
  ASSERT_TRUE(dragged->check && dragged->IsSpotClear()) << "a good spot: only the money may refuse the drop";
  const int price = ButtonBuyBar::instan->fireCreackerPrise[0];
  // Sets the balance to price - 1 whatever it was: with a price of 50 and 200 in hand it adds -151
  // and leaves 49.
  gc->AddMoney(price - 1 - gc->GetMoney());  // one short of the price
  const int money = gc->GetMoney();
  b.driver.PointerUp(spot);
  b.driver.Steps(3);
  EXPECT_EQ(b.engine.FindWithTag(FireCreackerCalledFirst::kTagToBuy), nullptr);
  EXPECT_EQ(towersPlaced(), 0);
  EXPECT_EQ(gc->GetMoney(), money);

  gc->AddMoney(1);  // the price exactly: the same drag places the minigun and pays for it
  b.driver.PointerDown(card);
  b.driver.Steps(2);
  b.driver.PointerMove(spot);
  b.driver.Steps(2);
  b.driver.PointerUp(spot);
  b.driver.Steps(3);
  EXPECT_EQ(towersPlaced(), 1);
  EXPECT_EQ(gc->GetMoney(), 0);
  // The flag is static and outlives this battle, so it is cleared for the tests that run later.
  GameController::isEndGame = false;
}

TEST(TowerPlacement, LandAndTowerTestsTintAndRefuse) {
  Placement b;
  // This tower is created directly, without a drag, and stays at (2, 0) as the obstacle for all
  // the cases.
  SceneObject* other = b.engine.Instantiate("TestTower", {2, 0, 0}, 0, b.towers);
  other->name = "FireCreacker0";
  b.driver.Step();
  struct Case {
    const char* what;
    Vec2 to;
    bool valid;
  };
  // The dragged circle has radius 0.35 and the land ends at x = -3. At -3.5 it reaches only -3.15
  // and misses; at -3.3 it reaches -2.95 and touches. Against the tower at x = 2, a drop at 2.5 is
  // 0.5 away, under the 0.65 sum of radii, while 1.2 is 0.8 away and clear.
  const std::vector<Case> cases{
      {"free land", {-1, 0}, true},
      {"off the land", {-3.5f, 0}, false},
      {"circle just reaching the land edge", {-3.3f, 0}, true},
      {"next to a tower", {2.5f, 0}, false},
      {"clear of the tower", {1.2f, 0}, true},
      {"far from towers but off the land", {0, 3}, false},
  };
  for (const Case& c : cases) {
    const size_t placedBefore = b.Placed().size();
    // The press point is well over half a unit from every target, so a refusal here cannot come
    // from a short drag.
    FireCreackerCalledFirst* p = b.PressAndMove({-2, -1.5f}, c.to);
    EXPECT_EQ(b.Tint(p), c.valid ? FireCreackerCalledFirst::kColorFree : FireCreackerCalledFirst::kColorForbid) << c.what;
    b.Release(c.to);
    EXPECT_EQ(b.Placed().size(), placedBefore + (c.valid ? 1 : 0)) << c.what;
    EXPECT_FALSE(b.land->activeSelf()) << c.what;
    for (SceneObject* t : b.Placed())  // keep the field clear for the next case
      if (t != other) b.engine.Destroy(t);
    // The step lets the destroyed towers leave before the next drag tests the field.
    b.driver.Step();
  }
}

TEST(TowerPlacement, NamesKeepCountingAcrossBattles) {
  std::string first, second;
  {
    Placement b;
    b.PressAndMove({0, 0}, {1, 1});
    b.Release({1, 1});
    ASSERT_EQ(b.Placed().size(), 1u);
    // The name is copied out because the tower goes with its battle at the end of the block.
    first = b.Placed()[0]->name;
  }
  {
    Placement b;
    b.PressAndMove({0, 0}, {-1, 1});
    b.Release({-1, 1});
    ASSERT_EQ(b.Placed().size(), 1u);
    second = b.Placed()[0]->name;
  }
  ASSERT_EQ(first.rfind("FireCreacker", 0), 0u);
  // The prefix "FireCreacker" has 12 letters, so substr(12) leaves just the number:
  // "FireCreacker7" gives 7.
  EXPECT_EQ(std::stoi(second.substr(12)), std::stoi(first.substr(12)) + 1);
}

TEST(TowerPlacement, TutorialHandComesBackOnlyAfterADropOffTheLand) {
  struct Case {
    const char* what;
    Vec2 to;
    bool handBack;
  };
  // At x = -3.6 the circle reaches only -3.25 and misses the land. At 2.3 it is on the land but
  // 0.3 from the tower's centre, so the tower alone refuses it and the hand stays hidden.
  const std::vector<Case> cases{
      {"off the land", {-3.6f, 1}, true},
      {"refused by a tower only", {2.3f, 0}, false},
      {"put down", {-1, 0}, false},
  };
  for (const Case& c : cases) {
    Placement b(1);
    b.engine.Instantiate("TestTower", {2, 0, 0}, 0, b.towers);
    b.gc->lis_PosTutorialPut = {{-1, -1, 0}};
    b.gc->isOffHand = false;
    // The constructor leaves the hand hidden, so it is shown here first; otherwise the check
    // during the drag would pass without the drag hiding anything.
    b.gc->objHand->SetActive(true);
    b.PressAndMove({-2, -1.5f}, c.to);
    EXPECT_FALSE(b.gc->objHand->activeSelf()) << c.what << ": the hand hides while dragging";
    b.Release(c.to);
    EXPECT_EQ(b.gc->objHand->activeSelf(), c.handBack) << c.what;
  }
}

}  // namespace
}  // namespace bm

// Road paths: spline sampling, resampling with angles, alarm index, and the road registry's groups.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "battle/game_controller.h"
#include "engine/engine.h"
#include "engine/headless_driver.h"
#include "engine/log.h"
#include "engine/random.h"
#include "engine/scene_object.h"
#include "roads/draw_path.h"
#include "roads/round_controller.h"

namespace bm {
namespace {

// Builds roads from control points and checks the resulting points, angles and groups. Control
// points are child objects; PosArray reads them, PathControlPointGenerator adds a point at each
// end and Interp samples the spline. DrawPathNew stores the samples in lisPointMove, resamples
// them into lisPointSmoot with one lisAngle per point, and sets alarmIndex. RoadTest calls these
// directly, while RegistryTest sets up a RoundController and lets a driver step build the groups
// and variants. The registry's road list and instan are static, so a test that needs two
// registries destroys the first before it makes the next.
float Deg(float dy, float dx) { return std::atan2(dy, dx) * 180.0f / 3.1415927f; }

// The limit is a squared distance: 1e-10 means points within 1e-5 units count as the same.
bool Contains(const std::vector<Vec3>& pts, Vec3 p) {
  for (const Vec3& q : pts)
    if ((q - p).SqrLength() < 1e-10f) return true;
  return false;
}

class RoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Random::Seed(1234);
    Log::SetEchoToStderr(false);
    // Log::Contains searches what was captured, so an older test's line could otherwise satisfy a
    // check here.
    Log::ClearCapture();
  }
  void TearDown() override { Log::SetEchoToStderr(true); }

  // A road object with one child per control point (world positions).
  DrawPath* MakeRoad(const std::vector<Vec3>& points, SceneObject* parent = nullptr, std::string name = "Path") {
    SceneObject* o = engine.CreateObject(std::move(name), parent);
    auto* road = o->AddComponent<DrawPath>();
    for (size_t i = 0; i < points.size(); ++i) engine.CreateObject("P" + std::to_string(i), o)->SetPosition(points[i]);
    return road;
  }

  Engine engine;
  HeadlessDriver driver{engine, 0.02f};
};

TEST_F(RoadTest, TwoPointRoadSamplesTheSegmentAndKeepsItsDirection) {
  const Vec3 a{1, 2}, b{4, 6};
  DrawPath* road = MakeRoad({a, b});
  road->DrawPathNew();

  // Two control points give 2 * 20 + 1 samples; the five-point road further down gives 5 * 20 + 1
  // = 101.
  ASSERT_EQ(road->lisPointMove.size(), 41u);
  // b - a is (3, 4) with length 5, so dir is the unit vector (0.6, 0.8).
  const Vec3 dir = (b - a) / 5.0f;
  for (const Vec3& s : road->lisPointMove) {
    const Vec3 d = s - a;
    EXPECT_NEAR(d.x * dir.y - d.y * dir.x, 0, 1e-4f);  // on the line
    const float along = Vec3::Dot(d, dir);
    EXPECT_GE(along, -1e-4f);
    EXPECT_LE(along, 5 + 1e-4f);
  }
  EXPECT_NEAR(Vec3::Distance(road->lisPointMove.front(), a), 0, 1e-5f);
  EXPECT_NEAR(Vec3::Distance(road->lisPointMove.back(), b), 0, 1e-5f);

  ASSERT_EQ(road->lisAngle.size(), road->lisPointSmoot.size());
  const float expected = Deg(4, 3);
  for (float angle : road->lisAngle) ASSERT_NEAR(angle, expected, 1e-2f);
}

TEST_F(RoadTest, ExtendedPointsMirrorTheEndsOrWrapAClosedRoad) {
  const Vec3 a{0, 0}, b{2, 1}, c{3, -2}, d{5, 0};
  struct Case {
    std::vector<Vec3> path;
    Vec3 first, last;
  };
  // The open case gives (-2, -1) and (7, 2). The last path ends 1e-6 from its start, 1e-12 squared
  // and so under the limit; with three points P[m-2] and P[1] are both b.
  const Case cases[] = {
      {{a, b, c, d}, a + (a - b), d + (d - c)},  // open: mirrored
      {{a, b, c, a}, c, b},                      // closed: E[0] = P[m-2], E[m+1] = P[1]
      {{a, b, Vec3{1e-6f, 0}}, b, b},            // closed within 1e-10 squared
  };
  for (const Case& k : cases) {
    const std::vector<Vec3> e = DrawPath::PathControlPointGenerator(k.path);
    ASSERT_EQ(e.size(), k.path.size() + 2);
    for (size_t i = 0; i < k.path.size(); ++i) EXPECT_EQ(e[i + 1], k.path[i]);
    EXPECT_NEAR(Vec3::Distance(e.front(), k.first), 0, 1e-6f);
    EXPECT_NEAR(Vec3::Distance(e.back(), k.last), 0, 1e-6f);
  }

  // The spline passes through every control point at t = k / sections.
  const std::vector<Vec3> e = DrawPath::PathControlPointGenerator({a, b, c, d});
  // e[0] is the added point, so control point k sits at e[k + 1]: four points make three sections,
  // and k = 1 at t = 1/3 must give e[2], which is b.
  for (int k = 0; k <= 3; ++k)
    EXPECT_NEAR(Vec3::Distance(DrawPath::Interp(e, static_cast<float>(k) / 3), e[static_cast<size_t>(k) + 1]), 0,
                1e-5f);
}

TEST_F(RoadTest, RoadAlongPlusXKeepsAngleZeroEverywhere) {
  DrawPath* road = MakeRoad({{0, 0}, {2, 0}, {5, 0}});
  road->DrawPathNew();
  ASSERT_GT(road->lisAngle.size(), 700u);
  for (size_t i = 0; i < road->lisAngle.size(); ++i) {
    // Exact comparison holds because each y is zero, so no rounding enters; a step backwards would
    // turn the angle to 180.
    ASSERT_EQ(road->lisAngle[i], 0.0f) << i;
    ASSERT_EQ(road->lisPointSmoot[i].y, 0.0f) << i;
  }
}

TEST_F(RoadTest, PointsAreOneStepApartExceptWhereAStepEndsOnASample) {
  DrawPath* road = MakeRoad({{0, 0}, {1.5f, 2}, {3, -1}, {6, 0.5f}, {7, 3}});
  // Sets the step length between resampled points, so it has to come before DrawPathNew.
  road->smootPoitMove = 0.05f;
  road->DrawPathNew();
  const auto& pts = road->lisPointSmoot;
  const auto& samples = road->lisPointMove;
  ASSERT_EQ(samples.size(), 101u);
  EXPECT_EQ(pts.front(), samples.front());
  EXPECT_EQ(pts.back(), samples.back());
  ASSERT_EQ(road->lisAngle.size(), pts.size());

  int landings = 0;
  for (size_t i = 1; i < pts.size(); ++i) {
    const float gap = Vec3::Distance(pts[i - 1], pts[i]);
    // A landing is a point put on a spline sample. The step is cut short there, so its gap may be
    // anything up to 0.05, while other gaps are full steps.
    if (Contains(samples, pts[i])) {
      ++landings;
      EXPECT_LE(gap, 0.05f + 1e-5f) << i;
    } else {
      EXPECT_NEAR(gap, 0.05f, 1e-4f) << i;
    }
    // Each angle points along the road: toward the next point, or the previous angle on a landing.
    if (i + 1 < pts.size() && !Contains(samples, pts[i])) {
      const Vec3 ahead = pts[i + 1] - pts[i];
      EXPECT_NEAR(road->lisAngle[i], Deg(ahead.y, ahead.x), 1e-2f) << i;
    } else if (Contains(samples, pts[i])) {
      // On a landing no new direction is taken. i starts at 1, so i - 1 is a valid index even for
      // the first landing.
      EXPECT_EQ(road->lisAngle[i], road->lisAngle[i - 1]) << i;
    }
  }
  // Each of the 101 samples but the first is landed on; the first is pts[0], which the loop skips.
  EXPECT_EQ(landings, 100);
}

TEST_F(RoadTest, ThirtyUnitRoadHoldsAboutFourThousandFourHundredPoints) {
  // Evenly spaced control points keep the samples even: 30 / 80 = 0.375. With 55 steps and a
  // landing for each, plus the start, the list holds 80 * 56 + 1 = 4481 points.
  DrawPath* road = MakeRoad({{0, 0}, {10, 0}, {20, 0}, {30, 0}});
  road->DrawPathNew();
  // 80 samples 0.375 apart: 55 whole steps and one landing per sample.
  EXPECT_NEAR(static_cast<double>(road->lisPointSmoot.size()), 80 * 56 + 1, 2);
  EXPECT_EQ(road->lisAngle.size(), road->lisPointSmoot.size());
}

TEST_F(RoadTest, AlarmIndexIsTheLastPointFarEnoughFromTheEnd) {
  struct Case {
    float length;
    bool farPointsExist;
  };
  // A 3-unit road has no point 4.68 from its end. On the 4.685 one only the start is, since the
  // spare 0.005 is less than one step, so 0 comes out there too.
  for (const Case k : {Case{10, true}, Case{3, false}, Case{4.685f, false}}) {
    DrawPath* road = MakeRoad({{0, 0}, {k.length, 0}});
    road->DrawPathNew();
    const auto& pts = road->lisPointSmoot;
    const Vec2 end = pts.back().xy();
    if (k.farPointsExist) {
      ASSERT_GE(road->alarmIndex, 1);
      EXPECT_GE(Vec2::Distance(pts[road->alarmIndex].xy(), end), 4.68f);
      // The end itself is at distance 0, so the alarm point can't be the last and alarmIndex + 1
      // stays in range.
      EXPECT_LT(Vec2::Distance(pts[road->alarmIndex + 1].xy(), end), 4.68f);
    } else {
      EXPECT_EQ(road->alarmIndex, 0) << k.length;
    }
  }
}

TEST_F(RoadTest, RoadWithFewerThanTwoChildrenGetsOriginPoints) {
  DrawPath* road = MakeRoad({{3, 1}});
  // With a single child PosArray adds two more children to the road, so reading the positions
  // changes the scene and three come back.
  const std::vector<Vec3> pts = road->PosArray();
  ASSERT_EQ(pts.size(), 3u);
  EXPECT_EQ(pts[0], (Vec3{3, 1}));
  EXPECT_EQ(pts[1], Vec3{});
  EXPECT_EQ(road->object().GetChild(1)->name, "Point1");
  EXPECT_EQ(road->object().GetChild(2)->name, "Point2");

  // A holder with at least two children wins over the road's own children.
  SceneObject* holder = engine.CreateObject("Holder");
  engine.CreateObject("A", holder)->SetPosition({7, 7});
  road->tranPosInRoundParent = holder;
  EXPECT_EQ(road->PosArray().size(), 3u);  // one child only: still the road's own
  engine.CreateObject("B", holder)->SetPosition({8, 9});
  EXPECT_EQ(road->PosArray(), (std::vector<Vec3>{{7, 7}, {8, 9}}));
}

// ---------------------------------------------------------------- registry

class RegistryTest : public RoadTest {
 protected:
  // A registry with `count` designer roads, road g running along y = 2g.
  RoundController* MakeRegistry(int count, int variants, float eps) {
    registryObject = engine.CreateObject("Map");
    for (int g = 0; g < count; ++g) {
      const float y = 2.0f * static_cast<float>(g);
      designer.push_back(MakeRoad({{0, y}, {3, y + 1}, {6, y}}, registryObject, "Path" + std::to_string(g)));
    }
    auto* registry = registryObject->AddComponent<RoundController>();
    registry->numberRoadRandom = variants;
    registry->epsilon = eps;
    return registry;
  }

  static std::vector<Vec3> ChildPositions(const SceneObject& o) {
    std::vector<Vec3> out;
    for (size_t i = 0; i < o.ChildCount(); ++i) out.push_back(o.GetChild(i)->position());
    return out;
  }

  SceneObject* registryObject = nullptr;
  // MakeRegistry appends here, so a test that builds a second registry clears the list first.
  std::vector<DrawPath*> designer;
};

TEST_F(RegistryTest, GroupsHoldTheDesignerRoadThenItsDisplacedVariantsInRoadIndexOrder) {
  // V counts the designer road too, so the registry is asked for V - 1 = 2 variants and holds 3 *
  // 3 = 9 roads.
  const int G = 3, V = 3;
  const float eps = 0.2f;
  RoundController* registry = MakeRegistry(G, V - 1, eps);
  driver.Step();

  EXPECT_EQ(RoundController::instan, registry);
  EXPECT_FALSE(registryObject->activeSelf());
  ASSERT_EQ(registry->roadParent_Lis.size(), static_cast<size_t>(G));
  ASSERT_EQ(registry->RoadCount(), G * V);
  ASSERT_EQ(registryObject->ChildCount(), static_cast<size_t>(G));

  bool anyMoved = false;
  for (int g = 0; g < G; ++g) {
    SceneObject* group = registry->roadParent_Lis[static_cast<size_t>(g)];
    EXPECT_EQ(group->name, "Road" + std::to_string(g));
    EXPECT_EQ(group->parent(), registryObject);
    ASSERT_EQ(group->ChildCount(), static_cast<size_t>(V));
    EXPECT_EQ(group->GetChild(0), &designer[static_cast<size_t>(g)]->object());

    const std::vector<Vec3> base = ChildPositions(*group->GetChild(0));
    EXPECT_EQ(base[0], (Vec3{0, 2.0f * static_cast<float>(g)}));  // the designer road is not moved
    for (int j = 0; j < V; ++j) {
      SceneObject* roadObject = group->GetChild(static_cast<size_t>(j));
      // Roads are numbered group by group: g = 1, j = 2 is road 1 * 3 + 2 = 5.
      const int r = g * V + j;
      EXPECT_EQ(RoundController::drawPathScript_Lis[static_cast<size_t>(r)], roadObject->GetComponent<DrawPath>());
      const std::vector<Vec3> pts = ChildPositions(*roadObject);
      ASSERT_EQ(pts.size(), base.size());
      for (size_t k = 0; k < pts.size(); ++k) {
        EXPECT_LE(std::fabs(pts[k].x - base[k].x), eps + 1e-5f);
        EXPECT_LE(std::fabs(pts[k].y - base[k].y), eps + 1e-5f);
        // One moved point among the variants is enough, since a random offset can come out tiny;
        // the designer road at j = 0 doesn't count.
        anyMoved |= j > 0 && pts[k] != base[k];
      }
      // The lists are the road's own, read through the registry.
      const auto points = registry->GetPointOnRoad(r);
      ASSERT_FALSE(points.empty());
      // Comparing addresses shows that the registry hands out a view of the road's list, not a
      // copy, so it is good only while that road keeps its list.
      EXPECT_EQ(points.data(), roadObject->GetComponent<DrawPath>()->lisPointSmoot.data());
      EXPECT_EQ(registry->GetRotateZ(r).size(), points.size());
      EXPECT_EQ(registry->GetAlarmIndex(r), roadObject->GetComponent<DrawPath>()->alarmIndex);
    }
  }
  EXPECT_TRUE(anyMoved);

  // -1, one past the last road (9) and a far index: each gives empty lists and the alarm index 5.
  for (int bad : {-1, G * V, 1000}) {
    EXPECT_TRUE(registry->GetPointOnRoad(bad).empty());
    EXPECT_TRUE(registry->GetRotateZ(bad).empty());
    EXPECT_EQ(registry->GetAlarmIndex(bad), 5);
  }

  // Hidden, the lists stay readable frame after frame.
  driver.Steps(3);
  EXPECT_FALSE(registry->GetPointOnRoad(G * V - 1).empty());
}

TEST_F(RegistryTest, NoVariantsLeavesOnlyTheDesignerRoads) {
  RoundController* registry = MakeRegistry(2, 0, 0.5f);
  driver.Step();
  ASSERT_EQ(registry->RoadCount(), 2);
  for (size_t g = 0; g < 2; ++g) {
    ASSERT_EQ(registry->roadParent_Lis[g]->ChildCount(), 1u);
    EXPECT_EQ(RoundController::drawPathScript_Lis[g], designer[g]);
  }
}

TEST_F(RegistryTest, NoDesignerRoadLogsAndLeavesNoRoads) {
  RoundController* registry = MakeRegistry(0, 2, 0.1f);
  driver.Step();
  EXPECT_TRUE(Log::Contains(
      "Ban can Add Road (Co component class <DrawPath>) lam con cua doi tuong chua class RoundController"));
  EXPECT_EQ(registry->RoadCount(), 0);
  EXPECT_TRUE(registry->roadParent_Lis.empty());
  EXPECT_TRUE(registry->GetPointOnRoad(0).empty());
  EXPECT_TRUE(registry->GetRotateZ(0).empty());
  EXPECT_EQ(registry->GetAlarmIndex(0), 5);
  EXPECT_FALSE(registryObject->activeSelf());
}

TEST_F(RegistryTest, VariantsOfAHolderRoadGetTheirOwnDisplacedHolder) {
  registryObject = engine.CreateObject("Map");
  SceneObject* roadObject = engine.CreateObject("Path", registryObject);
  auto* road = roadObject->AddComponent<DrawPath>();
  SceneObject* holder = engine.CreateObject("Points", roadObject);
  const std::vector<Vec3> base{{0, 0}, {4, 1}, {8, 0}};
  for (const Vec3& p : base) engine.CreateObject("P", holder)->SetPosition(p);
  // A copied road needs this field to point at its own copy of the holder; if it kept this one,
  // displacing a variant would move the designer road's points.
  road->tranPosInRoundParent = holder;
  auto* registry = registryObject->AddComponent<RoundController>();
  registry->numberRoadRandom = 2;
  registry->epsilon = 0.3f;
  driver.Step();

  ASSERT_EQ(registry->RoadCount(), 3);
  EXPECT_EQ(ChildPositions(*holder), base);
  for (int j = 1; j < 3; ++j) {
    DrawPath* variant = RoundController::drawPathScript_Lis[static_cast<size_t>(j)];
    SceneObject* own = variant->tranPosInRoundParent;
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, holder);
    EXPECT_TRUE(own->IsChildOf(variant->object()));
    const std::vector<Vec3> pts = ChildPositions(*own);
    ASSERT_EQ(pts.size(), base.size());
    for (size_t k = 0; k < pts.size(); ++k) {
      EXPECT_LE(std::fabs(pts[k].x - base[k].x), 0.3f + 1e-5f);
      EXPECT_LE(std::fabs(pts[k].y - base[k].y), 0.3f + 1e-5f);
    }
    EXPECT_NE(pts, base);
    // At t = 0 the spline passes through the first control point, so this holds only if the
    // variant's points were made after its holder was displaced.
    EXPECT_EQ(variant->lisPointSmoot.front(), DrawPath::Interp(DrawPath::PathControlPointGenerator(pts), 0));
  }
}

TEST_F(RegistryTest, TemplateRoadsAreCopiedFromTheirTemplate) {
  // The recipe builds a road whose control points sit under a "Points" holder.
  engine.RegisterTemplate("TestRoad", [](SceneObject& root, const nlohmann::json& data) {
    auto* road = root.AddComponent<DrawPath>();
    SceneObject* holder = root.engine().CreateObject("Points", &root);
    for (const auto& p : data["points"])
      root.engine().CreateObject("P", holder)->SetLocalPosition(Vec3{p[0].get<float>(), p[1].get<float>()});
    road->tranPosInRoundParent = holder;
  }, nlohmann::json{{"points", {{0, 0}, {3, 2}, {6, 0}}}});

  registryObject = engine.CreateObject("Map");
  SceneObject* original = engine.Instantiate("TestRoad", {1, 1}, 0, registryObject);
  original->name = "Path";
  auto* registry = registryObject->AddComponent<RoundController>();
  registry->numberRoadRandom = 2;
  registry->epsilon = 0.1f;
  driver.Step();

  ASSERT_EQ(registry->RoadCount(), 3);
  for (int j = 1; j < 3; ++j) {
    SceneObject& copy = RoundController::drawPathScript_Lis[static_cast<size_t>(j)]->object();
    EXPECT_EQ(copy.templateName(), "TestRoad");
    EXPECT_EQ(copy.name, "Path");
    SceneObject* own = copy.GetComponent<DrawPath>()->tranPosInRoundParent;
    ASSERT_NE(own, nullptr);
    EXPECT_TRUE(own->IsChildOf(copy));
    // The template's local points sit on a root placed at (1, 1), so x = 0 and 6 become 1 and 7,
    // give or take epsilon.
    EXPECT_NEAR(own->GetChild(0)->position().x, 1, 0.1f + 1e-5f);
    EXPECT_NEAR(own->GetChild(2)->position().x, 7, 0.1f + 1e-5f);
  }
}

TEST_F(RegistryTest, BattleStateChoosesVariantsByMapNumber) {
  struct Case {
    int map;
    int variants;
    float eps;
  };
  // A running battle overrides the 4 and 9 passed below. Map 35 takes the battle's own 1 and 0.05,
  // map 36 gets 12 and 0.268, so the road counts are 2 and 13.
  for (const Case k : {Case{35, 1, 0.05f}, Case{36, 12, 0.268f}}) {
    GameController battle;
    battle.mapIndex = k.map;
    battle.numberRoadRandom = 1;
    battle.widthRoad = 0.05f;
    GameController::instan = &battle;
    designer.clear();
    RoundController* registry = MakeRegistry(1, 4, 9);
    driver.Step();
    EXPECT_EQ(registry->numberRoadRandom, k.variants) << k.map;
    EXPECT_EQ(registry->epsilon, k.eps) << k.map;
    EXPECT_EQ(registry->RoadCount(), k.variants + 1) << k.map;
    engine.Destroy(registryObject);
    driver.Step();
    // The pointer refers to a local that ends with this round, so it must be cleared before then.
    GameController::instan = nullptr;
  }
}

TEST_F(RegistryTest, DestroyedRegistryTakesItsRoadsAlong) {
  MakeRegistry(2, 1, 0.1f);
  driver.Step();
  // Two designer roads with one variant each.
  ASSERT_EQ(RoundController::drawPathScript_Lis.size(), 4u);
  engine.Destroy(registryObject);
  driver.Step();
  EXPECT_TRUE(RoundController::drawPathScript_Lis.empty());
  EXPECT_EQ(RoundController::instan, nullptr);

  // The next battle's registry sees only its own roads.
  designer.clear();
  RoundController* next = MakeRegistry(1, 0, 0);
  driver.Step();
  EXPECT_EQ(RoundController::instan, next);
  ASSERT_EQ(next->RoadCount(), 1);
  EXPECT_EQ(RoundController::drawPathScript_Lis[0], designer[0]);
}

}  // namespace
}  // namespace bm

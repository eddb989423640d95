// Road decorations: the arrow rows' timings, strides and visibility, the movers' runs, the cases
// that must not loop or move (no roads, short roads, a pause), and the map data that places them.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <nlohmann/json.hpp>

#include "battle/battle_fixture.h"
#include "engine/engine.h"
#include "engine/headless_driver.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/random.h"
#include "engine/scene_object.h"
#include "roads/draw_path.h"
#include "roads/obj_move.h"
#include "roads/road_direction.h"
#include "roads/round_controller.h"
#include "scenes/battle_scene.h"
#include "scenes/decoration_templates.h"
#include "scenes/game_data.h"

namespace bm {
namespace {

// Steps road decorations through a headless engine, frame by frame, and checks where arrow rows
// and movers stand on hand-built roads. In the fixture's tests BuildRoads comes first: it puts a
// RoundController and its roads under the map. Arrows and Mover then instantiate templates
// registered in SetUp, and the driver's steps make them run. Progress is read from public fields
// such as pointIndex, an index into the point list that the shared RoundController::instan gives
// for a road. The MapDecorations tests at the end use no fixture: they parse map JSON or run whole
// battles on the shipped maps.
class DecorationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Random::Seed(77);
    Log::SetEchoToStderr(false);
    RegisterDecorationTemplates(engine);
  }
  // The echo switch is static, so it would stay off for later tests if it were not put back.
  void TearDown() override { Log::SetEchoToStderr(true); }

  // A map with a road registry holding one designer road per entry (straight along +x, `length` long).
  // Roads named as the battle names them ("RoadWater1", "RoadLand2") when `water` says which are water.
  void BuildRoads(const std::vector<float>& lengths, int variants = 0, const std::vector<bool>& water = {}) {
    registry = engine.CreateObject("RoundController", map);
    // Counts the extra roads per designer road: with 2, each group holds three roads, and designer
    // road 1 gets road index 3.
    registry->AddComponent<RoundController>()->numberRoadRandom = variants;
    for (size_t r = 0; r < lengths.size(); ++r) {
      const std::string kind = water.empty() ? "" : water[r] ? "Water" : "Land";
      SceneObject* road = engine.CreateObject("Road" + kind + std::to_string(r), registry);
      road->AddComponent<DrawPath>();
      const float y = static_cast<float>(r);
      engine.CreateObject("P0", road)->SetPosition({-6, y});
      engine.CreateObject("P1", road)->SetPosition({-6 + lengths[r], y + 0.001f});
    }
  }
  RoadDirection* Arrows(int rows, int speedMove = 6) {
    const nlohmann::json data = {{"numberRowInOneRoad", rows}, {"speedMove", speedMove}};
    return engine.Instantiate("RoadDirection", {}, 0, map, &data)->GetComponent<RoadDirection>();
  }
  ObjMove* Mover(float speed, bool boat = false) {
    const nlohmann::json data = {{"sprite", "deco_haycart"}, {"speedMove", speed}, {"water", boat}};
    return engine.Instantiate("RoadMover", {100, 100, 0}, 0, map, &data)->GetComponent<ObjMove>();
  }
  // Rows hang directly under the map, beside the object that Arrows placed. That one carries a
  // RoadDirection too, so isCreatNewed is what keeps it out of the list.
  std::vector<RoadDirection*> Rows() const {
    std::vector<RoadDirection*> out;
    for (size_t i = 0; i < map->ChildCount(); ++i)
      if (auto* r = map->GetChild(i)->GetComponent<RoadDirection>(); r && r->isCreatNewed) out.push_back(r);
    return out;
  }
  // Runs until the object's run has begun (a mover waits up to 10 s first).
  void UntilPlaced(const ObjMove& m) {
    // At 0.02 s a frame this is about 525 frames, half a second more than the longest wait; a
    // finer frame time raises the count to match.
    const int frames = static_cast<int>(10.5f / driver.frameSeconds());
    // A failed ASSERT returns from this helper only, so the calling test runs on and may still see
    // pointIndex -1.
    ASSERT_TRUE(driver.RunUntil([&] { return m.pointIndex >= 0; }, frames));
  }

  Engine engine;
  HeadlessDriver driver{engine, 0.02f};
  SceneObject* map = engine.CreateObject("Map1");
  SceneObject* registry = nullptr;
};

TEST_F(DecorationTest, RowsStartOneSecondApartGroupAfterGroupOnEachDesignerRoad) {
  BuildRoads({12, 12}, 2);  // two groups of three roads: designer roads 0 and 3
  Arrows(3);
  // The sixth row starts at about 5.1 s, so 6.5 s leaves room for all six and for a seventh that
  // should not come.
  driver.RunSeconds(6.5f);
  const std::vector<RoadDirection*> rows = Rows();
  ASSERT_EQ(rows.size(), 6u);
  const double starts[] = {0.1, 1.1, 2.1, 3.1, 4.1, 5.1};
  auto* roads = RoundController::instan;
  for (size_t i = 0; i < rows.size(); ++i) {
    // The decoration starts on the first frame (game clock 0.02); waits end on the first frame past them.
    EXPECT_NEAR(rows[i]->timeStarted - 0.02, starts[i], 0.021) << "row " << i;
    ASSERT_EQ(rows[i]->object().ChildCount(), 1u) << "each row carries its arrow";
    const int road = i < 3 ? 0 : 3;
    EXPECT_EQ(rows[i]->object().position(), roads->GetPointOnRoad(road)[static_cast<size_t>(rows[i]->pointIndex)]);
  }
}

TEST_F(DecorationTest, ArrowsStrideSixPointsAndTwelveAtDoubleSpeedShowingOnlyPastThe200thPoint) {
  BuildRoads({12});
  Arrows(1);
  ASSERT_TRUE(driver.RunUntil([&] { return !Rows().empty(); }, 20));
  RoadDirection& row = *Rows()[0];
  SceneObject* arrow = row.object().GetChild(0);
  const int n = static_cast<int>(RoundController::instan->GetPointOnRoad(0).size());
  ASSERT_GT(n, 1000);
  int before = row.pointIndex;
  driver.Step();
  EXPECT_EQ(row.pointIndex - before, 6);
  // The stride scales with the clock: 6 points times a time scale of 2 gives 12 in one frame.
  engine.time.timeScale = 2;
  before = row.pointIndex;
  driver.Step();
  EXPECT_EQ(row.pointIndex - before, 12);
  engine.time.timeScale = 1;

  // Through a whole pass into the second: hidden before point 201, shown from 249 to the end.
  ASSERT_TRUE(driver.RunUntil([&] { return row.passes == 2; }, 1000));
  bool shownEarly = false, hiddenLate = false;
  while (row.passes == 2) {
    driver.Step();
    // That step may have begun the next pass, where the index and the arrow's state no longer
    // belong to the pass being judged.
    if (row.passes != 2) break;
    // Indices 200 to 249 are judged by neither check, so the arrow may switch on anywhere between
    // them.
    if (row.pointIndex < 200 && arrow->activeSelf()) shownEarly = true;
    if (row.pointIndex > 249 && !arrow->activeSelf()) hiddenLate = true;
    EXPECT_LT(row.pointIndex, n);
  }
  EXPECT_FALSE(shownEarly);
  EXPECT_FALSE(hiddenLate);
}

TEST_F(DecorationTest, NothingMovesWhilePaused) {
  BuildRoads({12});
  Arrows(1);
  ObjMove* fast = Mover(2);
  ObjMove* slow = Mover(0.5f);
  UntilPlaced(*fast);
  UntilPlaced(*slow);
  ASSERT_FALSE(Rows().empty());
  engine.time.timeScale = 0;
  const int a = Rows()[0]->pointIndex, f = fast->pointIndex, s = slow->pointIndex;
  const Vec3 at = fast->object().position();
  driver.Steps(100);
  EXPECT_EQ(Rows()[0]->pointIndex, a);
  EXPECT_EQ(fast->pointIndex, f);
  EXPECT_EQ(slow->pointIndex, s);
  EXPECT_EQ(fast->object().position(), at);
  engine.time.timeScale = 1;
  driver.Steps(5);
  EXPECT_GT(fast->pointIndex, f);
}

TEST_F(DecorationTest, ARoadShorterThanTheStrideIsWalkedOnce) {
  BuildRoads({0.05f});  // 41 points, one per spline sample: less than two strides of 30
  // Counted from index 0, one stride reaches 30 and the second 60, past the last index 40.
  Arrows(1, 30);
  driver.Steps(20);
  ASSERT_EQ(Rows().size(), 1u);
  RoadDirection& row = *Rows()[0];
  EXPECT_EQ(row.passes, 1);
  EXPECT_FALSE(row.object().GetChild(0)->activeSelf());
  const int stop = row.pointIndex;
  driver.Steps(20);
  EXPECT_EQ(row.pointIndex, stop) << "the run has ended instead of looping on its first point";
}

TEST_F(DecorationTest, AMapWithoutRoadsBuildsNone) {
  BuildRoads({});
  Arrows(3);
  ObjMove* mover = Mover(1);
  driver.RunSeconds(4);
  EXPECT_TRUE(Rows().empty());
  EXPECT_FALSE(mover->object().activeSelf());
  EXPECT_EQ(mover->pointIndex, -1);
}

TEST_F(DecorationTest, SetSpeedRestartsOnlyForANewSpeedAndStopsBelowAHundredth) {
  BuildRoads({12});
  ObjMove* m = Mover(1);
  driver.Step();
  const RoutineHandle first = m->moveByLis_Cor;
  ASSERT_TRUE(m->IsRunning(first));
  // Setting the speed it already has must keep the same handle, or the mover's run would begin
  // anew.
  m->SetSpeed(1);
  EXPECT_EQ(m->moveByLis_Cor, first);
  EXPECT_TRUE(m->IsRunning(first));
  m->SetSpeed(3);
  EXPECT_FALSE(m->IsRunning(first));
  EXPECT_TRUE(m->IsRunning(m->moveByLis_Cor));
  // 0.005 is below 0.01: the running routine is stopped and none replaces it, yet speedOld still
  // takes the new value.
  m->SetSpeed(0.005f);
  EXPECT_FALSE(m->IsRunning(m->moveByLis_Cor));
  EXPECT_FLOAT_EQ(m->speedOld, 0.005f);
}

TEST_F(DecorationTest, HalfSpeedSpendsTwoHundredthsOfASecondOnEachPoint) {
  BuildRoads({12});
  driver.SetFrameSeconds(0.002f);  // fine frames: a wait ends at most one frame late
  ObjMove* m = Mover(0.5f);
  UntilPlaced(*m);
  const int start = m->pointIndex;
  driver.Steps(1000);  // 2 s
  // At 0.02 s a point, 2 s give 100 points at best. If each wait ends a whole frame late, a point
  // takes 0.022 s and 2 / 0.022 is about 90.9, hence the lower limit of 90.
  EXPECT_GE(m->pointIndex - start, 90);
  EXPECT_LE(m->pointIndex - start, 100);
}

TEST_F(DecorationTest, AStepPastTheRoadsEndEndsTheTrip) {
  BuildRoads({0.34f});  // 51 points
  ObjMove* m = Mover(7);
  UntilPlaced(*m);
  const int n = static_cast<int>(RoundController::instan->GetPointOnRoad(m->road).size());
  ASSERT_TRUE(driver.RunUntil([&] { return !m->object().activeSelf(); }, 100));
  EXPECT_LT(m->pointIndex, n);
  EXPECT_GT(m->pointIndex + 7, n - 1) << "the last point placed was within one stride of the end";
  // Points 0, 7 and so on to 49 are placed; 56 would pass the last index 50. The trip ends at 49,
  // with no final jump to 50, which is no multiple of 7.
  EXPECT_EQ(m->pointIndex % 7, 0);
}

// A cart keeps to land roads and a boat to water, whichever group comes first; with no road of its
// kind a mover stays hidden.
TEST_F(DecorationTest, MoversKeepToTheirKindOfRoad) {
  BuildRoads({3, 3, 3}, 2, {true, false, true});  // groups of three roads: 0-2 water, 3-5 land, 6-8 water
  driver.Steps(2);
  for (int i = 0; i < 30; ++i) {
    ObjMove* cart = Mover(1);
    ObjMove* boat = Mover(1, true);
    driver.Step();
    EXPECT_TRUE(cart->road >= 3 && cart->road <= 5) << cart->road;
    EXPECT_TRUE((boat->road >= 0 && boat->road <= 2) || (boat->road >= 6 && boat->road <= 8)) << boat->road;
  }
}

TEST_F(DecorationTest, AMoverWithNoRoadOfItsKindStaysHidden) {
  BuildRoads({3}, 1, {true});
  driver.Steps(2);
  ObjMove* cart = Mover(1);
  driver.Step();
  EXPECT_FALSE(cart->object().activeSelf());
  // -1 stands for no road, since the one group here is water.
  EXPECT_EQ(cart->road, -1);
}

TEST(MapDecorations, DataPlacesThemAndDefaultsKeepOlderMapsLoading) {
  // The object is left open, so each case below can add its own fields before the closing brace.
  const std::string head = R"({"name": "T", "roads": [{"points": [[-5, 0], [5, 0]]}],
    "land": [{"circle": {"center": [0, 2], "radius": 1}}], "spots": [[0, 2]], "waves": [[{"kind": 1, "count": 2}]])";
  std::string error;
  auto plain = ParseMap(head + "}", "m.json", 1, 17, error);
  ASSERT_TRUE(plain) << error;
  EXPECT_EQ(plain->decorations.arrows.numberRowInOneRoad, 3);
  EXPECT_EQ(plain->decorations.arrows.speedMove, 6);
  EXPECT_TRUE(plain->decorations.movers.empty());

  // A written 0 has to survive as 0 and not turn into the default of 3.
  auto decorated = ParseMap(head + R"(, "decorations": {"arrows": {"numberRowInOneRoad": 0},
      "movers": [{"sprite": "deco_haycart", "count": 2, "speedMove": 0.5}]}})", "m.json", 1, 17, error);
  ASSERT_TRUE(decorated) << error;
  EXPECT_EQ(decorated->decorations.arrows.numberRowInOneRoad, 0);
  ASSERT_EQ(decorated->decorations.movers.size(), 1u);
  EXPECT_FLOAT_EQ(decorated->decorations.movers[0].speedMove, 0.5f);

  struct Bad {
    const char* decorations;
    const char* message;
  } bad[] = {
      {R"({"arrows": {"speedMove": 0}})", "m.json: /decorations/arrows/speedMove: must be between 1 and 40, got 0"},
      {R"({"movers": [{"sprite": "../x"}]})", "m.json: /decorations/movers/0/sprite: expected a picture name"},
      {R"({"mover": []})", "m.json: /decorations/mover: unknown field"},
  };
  for (const Bad& b : bad) {
    EXPECT_FALSE(ParseMap(head + ", \"decorations\": " + b.decorations + "}", "m.json", 1, 17, error));
    // rfind from position 0 gives 0 only when the error begins with the message, so text after it
    // is allowed.
    EXPECT_EQ(error.rfind(b.message, 0), 0u) << error;
  }
}

// The maps whose first road is a river: every hay cart runs on a land road.
TEST(MapDecorations, TheHayCartsOfTheRiverMapsDriveOnLand) {
  Log::SetEchoToStderr(false);
  auto data = std::make_shared<const GameData>(LoadGameData(DefaultDataDir()));
  for (int mapIndex : {2, 6, 10, 13, 17, 21}) {
    SCOPED_TRACE("map " + std::to_string(mapIndex));
    const MapData& m = *data->maps[static_cast<size_t>(mapIndex - 1)];
    test::Battle battle({.map = mapIndex, .data = data});
    Engine& engine = battle.engine;
    ASSERT_TRUE(RoundController::instan);
    const int perGroup = RoundController::instan->numberRoadRandom + 1;
    int carts = 0;
    for (const auto& root : engine.roots()) {
      std::vector<ObjMove*> moving;
      root->GetComponentsInChildren(moving, true);
      for (const ObjMove* mover : moving) {
        // Comes before the division: -1 / 3 is 0 in C++, so a cart without a road would pass as
        // one of group 0.
        ASSERT_GE(mover->road, 0);
        // Groups are stored one after another: with three roads each, road 7 is in group 7 / 3 =
        // 2.
        const size_t group = static_cast<size_t>(mover->road / perGroup);
        ASSERT_LT(group, m.roads.size());
        EXPECT_FALSE(m.roads[group].water) << "road " << mover->road << " of group " << group;
        ++carts;
      }
    }
    // Without this a map with no movers would pass the loop unchecked.
    EXPECT_GT(carts, 0);
  }
  Log::SetEchoToStderr(true);
}

TEST(MapDecorations, TheAssembledBattleRunsArrowsOnEveryGroupAndItsMovers) {
  Log::SetEchoToStderr(false);
  auto data = std::make_shared<const GameData>(LoadGameData(DefaultDataDir()));
  for (int mapIndex : {1, 3}) {
    test::Battle battle({.map = mapIndex, .data = data, .steps = 0});
    Engine& engine = battle.engine;
    // With one start a second from 0.1 s on, 8 s are enough for eight rows, the eighth at 7.1 s.
    battle.driver.RunSeconds(8);
    const MapData& m = *data->maps[static_cast<size_t>(mapIndex - 1)];
    int rows = 0, movers = 0;
    for (const auto& root : engine.roots()) {
      std::vector<RoadDirection*> found;
      root->GetComponentsInChildren(found, true);
      for (RoadDirection* r : found) rows += r->isCreatNewed;
      std::vector<ObjMove*> moving;
      root->GetComponentsInChildren(moving, true);
      movers += static_cast<int>(moving.size());
    }
    // Rows are counted per designer road, not per variant: 3 rows on 2 roads make 6.
    EXPECT_EQ(rows, m.decorations.arrows.numberRowInOneRoad * static_cast<int>(m.roads.size())) << "map " << mapIndex;
    int expectedMovers = 0;
    for (const RoadMoverData& d : m.decorations.movers) expectedMovers += d.count;
    EXPECT_EQ(movers, expectedMovers) << "map " << mapIndex;
  }
  Log::SetEchoToStderr(true);
}

}  // namespace
}  // namespace bm

// brakmoor-sim end to end with every buy button open: each tower kind, the bomb, the air strike, the camera.
#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include <unistd.h>

#include "tools/sim_fixture.h"

namespace bm {
namespace {

namespace fs = std::filesystem;
using test::RunTrace;
using test::StatesOf;

// The shipped data with seven maps, maps 4 to 7 copies of map 2: map 6 opens every tower button and the
// bomb, map 7 the air strike as well.
struct OpenBarData {
  fs::path dir = fs::temp_directory_path() / ("brakmoor-open-bar-" + std::to_string(::getpid()));
  OpenBarData() {
    fs::path src = fs::path(BRAKMOOR_SOURCE_DIR) / "data";
    fs::create_directories(dir / "maps");
    for (const auto& e : fs::directory_iterator(src))
      if (e.is_regular_file()) fs::copy_file(e.path(), dir / e.path().filename(), fs::copy_options::overwrite_existing);
    for (int n = 1; n <= 7; ++n) {
      std::string name = "map0" + std::to_string(n) + ".json";
      fs::path from = src / "maps" / (n <= 3 ? name : std::string("map02.json"));
      fs::copy_file(from, dir / "maps" / name, fs::copy_options::overwrite_existing);
    }
  }
  ~OpenBarData() { fs::remove_all(dir); }
};

std::string WriteScript(const fs::path& dir, const std::string& text) {
  fs::path p = dir / "script.txt";
  std::ofstream(p) << text;
  return p.string();
}

TEST(SimWeapons, EveryTowerKindAloneKillsOrSlowsOnAMapThatOpensTheWholeBar) {
  OpenBarData data;
  const char* kinds[] = {"FireCrackerNormal", "FireCrackerSlow", "FireCrackerLaze",
                         "FireCrackerRocket", "FireCrackerBurnFire", "FireCrackerLightning"};
  for (int k = 1; k <= 6; ++k) {
    SCOPED_TRACE(kinds[k - 1]);
    std::string script = WriteScript(data.dir, "1 buy " + std::to_string(k) + " -0.5 -0.8\n");
    auto states = StatesOf(RunTrace({"--data", data.dir.string(), "--map", "6", "--seed", "1", "--script", script,
                                "--max-seconds", "90", "--trace", "-"}));
    ASSERT_GE(states.size(), 90u);
    ASSERT_EQ(states[1]["towers"].size(), 1u);
    EXPECT_EQ(states[1]["towers"][0]["kind"], kinds[k - 1]);
    const int afterBuying = states[1]["money"];
    int mostSlowed = 0, mostMoney = 0;
    for (size_t i = 1; i < states.size(); ++i) {  // from the first state after the purchase
      mostSlowed = std::max(mostSlowed, states[i]["slowed"].get<int>());
      mostMoney = std::max(mostMoney, states[i]["money"].get<int>());
    }
    if (k == 2)
      EXPECT_GT(mostSlowed, 0);  // the slow tower slows, it does not kill
    else
      EXPECT_GT(mostMoney, afterBuying);  // kills pay: nothing else adds money
  }
}

// A slow tower starts the charges and deals no damage, so hurt enemies and money come from the items.
// Both drops land where the upper road's traffic is at that moment in this seeded battle.
TEST(SimWeapons, BombAndAirStrikeDroppedOnTheRoadDamageEnemies) {
  OpenBarData data;
  struct Case {
    const char* name;
    const char* script;
    double droppedAt;
  } cases[] = {
      {"bomb", "1 buy 2 -0.5 -0.8\n62 buy 7 1.0 1.95\n", 62},
      {"air strike", "1 buy 2 -0.5 -0.8\n92 buy 8 1.0 1.95\n", 92},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string script = WriteScript(data.dir, c.script);
    auto lines = RunTrace({"--data", data.dir.string(), "--map", "7", "--seed", "1", "--script", script,
                           "--max-seconds", std::to_string(c.droppedAt + 8), "--trace", "-"});
    int hurtBefore = 0, hurtAfter = 0, moneyBefore = 0, moneyAfter = 0;
    bool charged = false, used = false;
    for (const auto& l : lines) {
      if (!l.contains("state")) continue;
      const auto& s = l["state"];
      const double t = l["t"];
      if (t < c.droppedAt) {
        hurtBefore = std::max(hurtBefore, s["hurt"].get<int>());
        moneyBefore = s["money"];
        charged = c.droppedAt < 90 ? s["bombs"].get<int>() == 1 : s["airStrikePercent"].get<int>() == 100;
      } else {
        hurtAfter = std::max(hurtAfter, s["hurt"].get<int>());
        moneyAfter = s["money"];
        used = used || (c.droppedAt < 90 ? s["bombs"].get<int>() == 0 : s["airStrikePercent"].get<int>() < 100);
      }
    }
    EXPECT_TRUE(charged);
    EXPECT_TRUE(used);
    EXPECT_EQ(hurtBefore, 0);
    EXPECT_TRUE(hurtAfter > 0 || moneyAfter > moneyBefore) << "hurt " << hurtAfter << ", money " << moneyBefore << " -> " << moneyAfter;
  }
}

TEST(SimWeapons, PanAndPinchMoveTheMapCameraInsideItsBounds) {
  OpenBarData data;
  std::string script = WriteScript(data.dir, "1 pinch 427 240 100 300\n3 pan 500 240 300 200\n6 pinch 427 240 300 20\n");
  auto states = StatesOf(RunTrace({"--data", data.dir.string(), "--map", "2", "--script", script, "--max-seconds", "9", "--trace", "-"}));
  ASSERT_GE(states.size(), 9u);
  const double fullSize = states[0]["camera"]["size"];
  EXPECT_DOUBLE_EQ(states[0]["camera"]["x"].get<double>(), 0.0);  // fully zoomed out: centred
  EXPECT_LT(states[2]["camera"]["size"].get<double>(), fullSize);  // spreading fingers zoom in
  const auto& panned = states[4]["camera"];
  EXPECT_NE(panned["x"].get<double>(), 0.0);
  // Inside the map: the view's half width never passes the map's half width (6.83).
  const double halfWidth = panned["size"].get<double>() * 854.0 / 480.0;
  EXPECT_LE(std::abs(panned["x"].get<double>()) + halfWidth, 6.83 + 1e-3);
  // Closing the fingers zooms back out to the full view, centred again.
  EXPECT_DOUBLE_EQ(states.back()["camera"]["size"].get<double>(), fullSize);
  EXPECT_DOUBLE_EQ(states.back()["camera"]["x"].get<double>(), 0.0);
}

}  // namespace
}  // namespace bm

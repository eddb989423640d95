// brakmoor-sim end to end with a tower: buy, kill for money, upgrade, hell fire and sell.
#include <gtest/gtest.h>

#include <sstream>

#include <nlohmann/json.hpp>

#include "tools/sim.h"

namespace bm {
namespace {

std::vector<nlohmann::json> States(const std::vector<std::string>& args, std::string& err) {
  std::ostringstream out, errs;
  EXPECT_EQ(RunSim(args, out, errs), 0) << errs.str();
  err = errs.str();
  std::vector<nlohmann::json> states;
  std::istringstream in(out.str());
  for (std::string l; std::getline(in, l);) {
    auto j = nlohmann::json::parse(l);
    if (j.contains("state")) states.push_back(j);
  }
  return states;
}

TEST(SimTowers, MinigunIsBoughtUpgradedHellFiredAndSold) {
  std::string script = std::string(BRAKMOOR_SOURCE_DIR) + "/tests/tools/fixtures/minigun_map2.script";
  std::string err;
  auto states = States({"--map", "2", "--seed", "3", "--script", script, "--max-seconds", "100", "--trace", "-"}, err);
  ASSERT_GE(states.size(), 100u);
  auto at = [&](int second) -> const nlohmann::json& { return states.at(static_cast<size_t>(second - 1))["state"]; };

  // Placing the minigun costs 20 and starts the first countdown.
  const int start = at(1)["money"];
  EXPECT_EQ(at(2)["money"], start - 20);
  EXPECT_EQ(at(2)["countdown"], "Next Wave 8");
  ASSERT_EQ(at(2)["towers"].size(), 1u);
  const auto& placed = at(2)["towers"][0];
  EXPECT_EQ(placed["kind"], "FireCrackerNormal");
  EXPECT_EQ(placed["level"], 0);
  EXPECT_NEAR(placed["x"].get<double>(), 2.0, 1e-3);
  EXPECT_NEAR(placed["y"].get<double>(), 2.7, 1e-3);

  // The upgrade takes its price, shows its percent on the tower and ends at level 1.
  bool sawPercent = false;
  for (int s = 32; s <= 36; ++s) {
    const auto& t = at(s)["towers"][0];
    if (t["isUpleveling"] == true && t["upgradePercent"].get<std::string>().ends_with("%")) sawPercent = true;
  }
  EXPECT_TRUE(sawPercent);
  EXPECT_EQ(at(36)["towers"][0]["level"], 1);
  EXPECT_EQ(at(36)["money"].get<int>(), at(31)["money"].get<int>() - 20);

  // The minigun kills: without kills the money would stand at the start less the tower and the upgrade.
  EXPECT_GT(at(69)["money"].get<int>(), start - 40);

  // Hell fire charges to 100 from level 1 on, fires on its button, and charges again.
  EXPECT_EQ(at(69)["towers"][0]["hellFire"], 100);
  bool fired = false;
  for (int s = 72; s <= 76; ++s) fired = fired || at(s)["towers"][0]["isHellFiring"] == true;
  EXPECT_TRUE(fired);
  EXPECT_LT(at(85)["towers"][0]["hellFire"].get<int>(), 100);

  // Selling at level 1 pays its sell price and takes the tower off the map.
  EXPECT_GE(at(93)["money"].get<int>(), at(92)["money"].get<int>() + 24);
  EXPECT_EQ(at(95)["towers"][0]["active"], false);
}

nlohmann::json FinalPrefs(const std::string& scriptName, std::string& err, const std::string& map = "2") {
  std::string script = std::string(BRAKMOOR_SOURCE_DIR) + "/tests/tools/fixtures/" + scriptName;
  std::ostringstream out, errs;
  EXPECT_EQ(RunSim({"--map", map, "--seed", "1", "--script", script, "--until", "end", "--trace", "-"}, out, errs), 0);
  err = errs.str();
  std::string last, l;
  std::istringstream in(out.str());
  while (std::getline(in, l)) last = l;
  auto j = nlohmann::json::parse(last);
  return j.contains("prefs") ? j["prefs"] : nlohmann::json::object();
}

// Upgrades cost the doubling price list, so a fixed upgrade cycle lets a fast car or two through.
TEST(SimTowers, TwelveUpgradedMinigunsWinMapTwo) {
  std::string err;
  nlohmann::json prefs = FinalPrefs("miniguns_win_map2.script", err);
  EXPECT_NE(err.find("won, health"), std::string::npos) << err;
  EXPECT_EQ(prefs["MapMax"], 3);
  EXPECT_GE(prefs["NumberStar2"].get<int>(), 2);
}

// Boats on the water road and a tunnel on the land road, beaten with miniguns and lasers only.
TEST(SimTowers, MinigunsAndLasersWinMapThree) {
  std::string err;
  nlohmann::json prefs = FinalPrefs("miniguns_lasers_win_map3.script", err, "3");
  EXPECT_NE(err.find("won, health"), std::string::npos) << err;
  EXPECT_EQ(prefs["MapMax"], 4);
  EXPECT_GE(prefs["NumberStar3"].get<int>(), 2);
}

TEST(SimTowers, TwoIdleMinigunsLoseMapTwo) {
  std::string err;
  nlohmann::json prefs = FinalPrefs("miniguns_lose_map2.script", err);
  EXPECT_NE(err.find("lost, health 0"), std::string::npos) << err;
  EXPECT_FALSE(prefs.contains("MapMax"));
  EXPECT_FALSE(prefs.contains("NumberStar2"));
}

}  // namespace
}  // namespace bm

// The first map's tutorial end to end through brakmoor-sim on a fresh profile: a player who follows
// every hand, and one who ignores it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "battle_ui/tutorial.h"
#include "tools/sim_fixture.h"

namespace bm {
namespace {

std::string Fixture(const std::string& name) { return std::string(BRAKMOOR_SOURCE_DIR) + "/tests/tools/fixtures/" + name; }

std::vector<nlohmann::json> PlayMapOne(const std::string& script) {
  return test::RunTrace({"--map", "1", "--seed", "1", "--script", Fixture(script), "--until", "end", "--max-seconds", "900",
                         "--trace", "-"});
}

// The script's taps on the screen, in order.
std::vector<std::pair<double, std::pair<int, int>>> ScreenTaps(const std::string& script) {
  std::vector<std::pair<double, std::pair<int, int>>> taps;
  std::ifstream in(Fixture(script));
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    double t = 0;
    std::string action;
    int x = 0, y = 0;
    if (words >> t >> action >> x >> y && action == "tapscreen") taps.push_back({t, {x, y}});
  }
  return taps;
}

TEST(SimTutorial, FollowingEveryHandTeachesEveryLessonEndsWithTheAirStrikeAndWins) {
  const std::string script = "tutorial_every_lesson_map1.script";
  const auto lines = PlayMapOne(script);
  std::vector<std::string> pointedAt;  // what each new hand pointed at, in order
  std::vector<nlohmann::json> handStates;
  std::string last;
  for (const auto& l : lines) {
    if (!l.contains("state")) continue;
    const auto& tu = l["state"]["tutorial"];
    const std::string on = tu["hand"] == "tutorial" ? tu["handOn"].get<std::string>() : "";
    if (!on.empty() && on != last) {
      pointedAt.push_back(on);
      handStates.push_back(l);
    }
    last = on;
  }
  const std::vector<std::string> lessons = {"map", "ButtonUpgrade", "map", "ButtonUpgrade", "map", "ButtonHellFire",
                                            "map", "ButtonTargetWeakest", "Button_BuyFireCreacker8"};
  EXPECT_EQ(pointedAt, lessons);
  // Each tap of the script lands where the trace showed the hand (its tip, in screenshot pixels).
  const auto taps = ScreenTaps(script);
  ASSERT_EQ(taps.size(), handStates.size() - 1);  // the last lesson is a drag of the air strike
  for (size_t i = 0; i < taps.size(); ++i) {
    const auto& at = handStates[i]["state"]["tutorial"]["handAt"];
    EXPECT_NEAR(at[0].get<double>(), taps[i].second.first, 1.0) << pointedAt[i];
    EXPECT_NEAR(at[1].get<double>(), taps[i].second.second, 1.0) << pointedAt[i];
  }
  const auto& end = lines.back().contains("state") ? lines.back()["state"] : lines[lines.size() - 2]["state"];
  EXPECT_TRUE(end["tutorial"]["isTutorialFinish"].get<bool>());
  EXPECT_EQ(end["tutorial"]["hand"], "");
  for (const std::string& log : test::LogsOf(lines)) EXPECT_NE(log, "Tutorial skipped");
  EXPECT_EQ(lines.back()["prefs"]["NumberStar1"], 3);
}

// Never tapping the hand: the battle waits for the tutorial's patience, then plays on to its end.
TEST(SimTutorial, IgnoringTheHandNeverHoldsTheBattleForGood) {
  const auto lines = PlayMapOne("tutorial_ignored_map1.script");
  double pausedSince = -1, longest = 0;
  for (const auto& l : lines) {
    if (!l.contains("state")) continue;
    const double t = l["t"];
    if (l["state"]["timeScale"].get<double>() == 0) {
      if (pausedSince < 0) pausedSince = t;
      longest = std::max(longest, t - pausedSince);
    } else {
      pausedSince = -1;
    }
  }
  EXPECT_LE(longest, Tutorial::kGiveUpSeconds + 1);
  const auto logs = test::LogsOf(lines);
  EXPECT_NE(std::find(logs.begin(), logs.end(), "Tutorial skipped"), logs.end());
  EXPECT_TRUE(lines.back()["prefs"].contains("NumberStar1") || lines.back()["prefs"].value("MapMax", 1) == 1);
  const nlohmann::json* finalState = nullptr;
  for (const auto& l : lines)
    if (l.contains("state")) finalState = &l["state"];
  ASSERT_TRUE(finalState);
  EXPECT_TRUE((*finalState)["isEndGame"].get<bool>());  // won or lost, never left hanging
}

}  // namespace
}  // namespace bm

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

// Never tapping the hand: the game stays paused under the tutorial with the hand and its caption up,
// as long as the player waits; nothing gives the lessons up behind the player's back.
TEST(SimTutorial, IgnoringTheHandKeepsItsPauseAndItsCaption) {
  const auto lines = test::RunTrace({"--map", "1", "--seed", "1", "--script", Fixture("tutorial_ignored_map1.script"),
                                     "--max-seconds", "120", "--trace", "-"});
  int held = 0;
  for (const auto& l : lines) {
    if (!l.contains("state") || l["t"].get<double>() < 3) continue;
    const auto& s = l["state"];
    EXPECT_EQ(s["timeScale"], 0) << l["t"];
    EXPECT_EQ(s["paused"], "Tutorial") << l["t"];
    EXPECT_EQ(s["tutorial"]["hand"], "tutorial") << l["t"];
    EXPECT_EQ(s["tutorial"].value("caption", ""), "Tap your minigun") << l["t"];
    ++held;
  }
  EXPECT_GE(held, 110);
  for (const std::string& log : test::LogsOf(lines)) EXPECT_NE(log, "Tutorial skipped");
}

}  // namespace
}  // namespace bm

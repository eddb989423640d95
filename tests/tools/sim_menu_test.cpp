// brakmoor-sim through the whole game: first scene, menu, a won battle, Back Map, the next map.
#include <gtest/gtest.h>

#include <sstream>

#include <nlohmann/json.hpp>

#include "tools/sim.h"

namespace bm {
namespace {

std::vector<nlohmann::json> RunLines(const std::vector<std::string>& args, std::string& err, int& rc) {
  std::ostringstream out, errs;
  rc = RunSim(args, out, errs);
  err = errs.str();
  std::vector<nlohmann::json> lines;
  std::istringstream in(out.str());
  for (std::string l; std::getline(in, l);) lines.push_back(nlohmann::json::parse(l));
  return lines;
}

const nlohmann::json* IconOf(const nlohmann::json& menu, const std::string& name) {
  for (const auto& i : menu["icons"])
    if (i["name"] == name) return &i;
  return nullptr;
}

TEST(SimMenu, FreshProfileWinsMapOneComesBackToTheListAndPlaysMapTwo) {
  const std::string script = std::string(BRAKMOOR_SOURCE_DIR) + "/tests/tools/fixtures/menu_map1_win_back_map2.script";
  std::string err;
  int rc = 0;
  auto lines = RunLines({"--scene", "first", "--script", script, "--max-seconds", "412", "--trace", "-"}, err, rc);
  ASSERT_EQ(rc, 0) << err;

  std::vector<int> mapLines;
  bool wonMapOne = false, sawTitle = false;
  const nlohmann::json* firstMenuAfterBattle = nullptr;
  const nlohmann::json* listAfterBattle = nullptr;
  double menuBackAt = -1, listOpenAt = -1;
  nlohmann::json last;
  for (const auto& l : lines) {
    if (l.contains("map")) mapLines.push_back(l["map"]["index"]);
    if (!l.contains("state")) continue;
    const auto& s = l["state"];
    last = s;
    if (s["scene"] == "Menu") {
      if (mapLines.empty()) {
        sawTitle = sawTitle || s["menu"]["title"] == true;
        const auto* one = IconOf(s["menu"], "1");
        ASSERT_TRUE(one);
        EXPECT_EQ((*one)["target"], true);
        EXPECT_EQ((*one)["stars"], 0);
        EXPECT_EQ((*IconOf(s["menu"], "2"))["locked"], true);
      } else {
        if (!firstMenuAfterBattle) {
          firstMenuAfterBattle = &s;
          menuBackAt = l["t"];
        }
        if (!listAfterBattle && s["menu"]["listOpen"] == true) {
          listAfterBattle = &s;
          listOpenAt = l["t"];
        }
      }
    }
    if (s["scene"] == "GamePlay" && mapLines.size() == 1 && s["isEndGame"] == true && s["helth"] > 0) wonMapOne = true;
  }
  EXPECT_TRUE(sawTitle) << "a fresh start shows the title screen";
  ASSERT_EQ(mapLines, (std::vector<int>{1, 2}));
  EXPECT_TRUE(wonMapOne);
  ASSERT_TRUE(firstMenuAfterBattle && listAfterBattle);
  EXPECT_EQ((*firstMenuAfterBattle)["menu"]["title"], false) << "back from the battle: no title screen";
  EXPECT_LE(listOpenAt - menuBackAt, 1.0) << "the list opens at once (state lines come once a second)";
  const auto& menu = (*listAfterBattle)["menu"];
  const auto* one = IconOf(menu, "1");
  const auto* two = IconOf(menu, "2");
  const auto* three = IconOf(menu, "3");
  ASSERT_TRUE(one && two && three);
  EXPECT_EQ((*one)["finished"], true);
  const int won = lines.back()["prefs"].value("NumberStar1", 0);
  EXPECT_TRUE(won >= 1 && won <= 3) << won;
  EXPECT_EQ((*one)["stars"], won) << "the stars just won";
  EXPECT_EQ((*one)["target"], false);
  EXPECT_EQ((*two)["target"], true);
  EXPECT_EQ((*two)["locked"], false);
  EXPECT_EQ((*three)["locked"], true);

  EXPECT_EQ(last["scene"], "GamePlay");
  EXPECT_EQ(last["countdown"].get<std::string>().rfind("Next Wave ", 0), 0u) << "the battle on map 2 runs";
  const auto& prefs = lines.back()["prefs"];
  EXPECT_EQ(prefs["Map"], 2);
  EXPECT_EQ(prefs["MapMax"], 2);
}

TEST(SimMenu, SceneOptionIsChecked) {
  std::string err;
  int rc = 0;
  RunLines({"--scene", "options"}, err, rc);
  EXPECT_EQ(rc, 2);
  EXPECT_NE(err.find("--scene needs battle, first or menu"), std::string::npos) << err;
}

}  // namespace
}  // namespace bm

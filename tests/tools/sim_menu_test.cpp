// brakmoor-sim through the whole game: first scene, menu, a won battle with the first map's
// tutorial, Back Map, the list with the stars just won, and the next map.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "tools/sim.h"
#include "tools/sim_fixture.h"

namespace bm {
namespace {

struct Action {
  double t;
  std::string text;      // the action and its arguments
  bool answer = false;   // what the tutorial asked for
};

std::vector<Action> ReadScript(const std::string& path) {
  std::vector<Action> out;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    if (size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    std::istringstream words(line);
    Action a{};
    if (!(words >> a.t)) continue;
    std::getline(words >> std::ws, a.text);
    out.push_back(a);
  }
  return out;
}

std::string ScriptText(std::vector<Action> actions) {
  std::stable_sort(actions.begin(), actions.end(), [](const Action& a, const Action& b) { return a.t < b.t; });
  std::ostringstream s;
  for (const Action& a : actions) s << a.t << ' ' << a.text << '\n';
  return s.str();
}

const nlohmann::json* IconOf(const nlohmann::json& menu, const std::string& name) {
  for (const auto& i : menu["icons"])
    if (i["name"] == name) return &i;
  return nullptr;
}

// What a player does where the tutorial's hand shows: tap where it points, press the button it
// rests on, put the requested tower on the next suggested spot, drop the air strike on the road.
std::string Answer(const nlohmann::json& tutorial, const nlohmann::json& spots, size_t& nextSpot) {
  if (tutorial.value("isTutoFly", false)) return "buy 8 0 0";
  if (tutorial["hand"] == "help") {
    const auto& s = spots[std::min(nextSpot++, spots.size() - 1)];
    return "buy 1 " + std::to_string(s[0].get<double>()) + " " + std::to_string(s[1].get<double>());
  }
  if (tutorial["handOn"] == "map") {
    const auto& at = tutorial["handAt"];
    return "tapscreen " + std::to_string(at[0].get<double>()) + " " + std::to_string(at[1].get<double>());
  }
  return "button " + tutorial["handOn"].get<std::string>();
}

TEST(SimMenu, FreshProfileWinsMapOneComesBackToTheListAndPlaysMapTwo) {
  test::ScratchDir scratch;
  std::vector<Action> plan = ReadScript(std::string(BRAKMOOR_SOURCE_DIR) + "/tests/tools/fixtures/menu_fresh_profile_map1.script");
  ASSERT_FALSE(plan.empty());
  auto run = [&](const std::vector<Action>& actions, double seconds) {
    return test::RunTrace({"--scene", "first", "--prefs", (scratch.dir / "prefs.json").string(), "--script",
                           scratch.Script(ScriptText(actions)), "--max-seconds", std::to_string(seconds), "--trace", "-"});
  };

  // Follow the tutorial: run, answer the first hand still waiting, and again, until none waits.
  std::vector<double> answered;
  size_t nextSpot = 1;  // spot 0 holds the first minigun
  std::vector<nlohmann::json> lines;
  double wonAt = -1;
  for (int round = 0; round < 20; ++round) {
    std::filesystem::remove(scratch.dir / "prefs.json");
    lines = run(plan, 420);
    nlohmann::json spots;
    const nlohmann::json* waiting = nullptr;
    double waitingAt = 0;
    wonAt = -1;
    for (const auto& l : lines) {
      if (l.contains("map") && l["map"]["index"] == 1) spots = l["map"]["spots"];
      if (!l.contains("state") || l["state"]["scene"] != "GamePlay") continue;
      const auto& s = l["state"];
      const double t = l["t"];
      if (wonAt < 0 && s["isEndGame"] == true && s["helth"] > 0 && s["endPanel"]["shown"] == true) wonAt = t;
      const auto& tut = s["tutorial"];
      if (waiting || tut["pause"] != "Tutorial" || tut["hand"] == "") continue;
      if (std::find(answered.begin(), answered.end(), t) != answered.end()) continue;
      waiting = &tut;
      waitingAt = t;
    }
    if (!waiting) break;
    answered.push_back(waitingAt);
    // The player stops what they were doing to answer: no own action from just before until after it.
    std::erase_if(plan, [&](const Action& a) { return !a.answer && a.t > waitingAt - 0.6 && a.t < waitingAt + 2.5 && a.t > 3; });
    plan.push_back({waitingAt + 0.5, Answer(*waiting, spots, nextSpot), true});
  }
  ASSERT_GT(wonAt, 0) << "map 1 is won\n" << ScriptText(plan);
  EXPECT_GE(answered.size(), 5u) << "the tutorial's lessons were met";

  // Leave through Back Map once the win panel shows, choose map 2, call its first wave.
  std::erase_if(plan, [&](const Action& a) { return a.t > wonAt; });
  plan.push_back({wonAt + 2, "button Back Map"});
  // The house card that follows the stars stays over the menu until the player closes it.
  plan.push_back({wonAt + 6, "button HouseCardClose"});
  plan.push_back({wonAt + 7, "button 2"});
  plan.push_back({wonAt + 10, "wave"});
  std::filesystem::remove(scratch.dir / "prefs.json");
  lines = run(plan, wonAt + 12);

  std::vector<int> mapLines;
  bool sawTitle = false;
  const nlohmann::json* firstMenuAfterBattle = nullptr;
  const nlohmann::json* listAfterBattle = nullptr;
  double menuBackAt = -1, listOpenAt = -1;
  nlohmann::json last;
  for (const auto& l : lines) {
    if (l.contains("map")) mapLines.push_back(l["map"]["index"]);
    if (!l.contains("state")) continue;
    const auto& s = l["state"];
    last = s;
    if (s["scene"] != "Menu") continue;
    if (mapLines.empty()) {
      sawTitle = sawTitle || s["menu"]["title"] == true;
      const auto* one = IconOf(s["menu"], "1");
      ASSERT_TRUE(one);
      EXPECT_EQ((*one)["target"], true);
      EXPECT_EQ((*one)["stars"], 0);
      EXPECT_EQ((*IconOf(s["menu"], "2"))["locked"], true);
      continue;
    }
    if (!firstMenuAfterBattle) {
      firstMenuAfterBattle = &s;
      menuBackAt = l["t"];
    }
    if (!listAfterBattle && s["menu"]["listOpen"] == true) {
      listAfterBattle = &s;
      listOpenAt = l["t"];
    }
  }
  EXPECT_TRUE(sawTitle) << "a fresh start shows the title screen";
  ASSERT_EQ(mapLines, (std::vector<int>{1, 2}));
  ASSERT_TRUE(firstMenuAfterBattle && listAfterBattle);
  EXPECT_EQ((*firstMenuAfterBattle)["menu"]["title"], false) << "back from the battle: no title screen";
  EXPECT_LE(listOpenAt - menuBackAt, 1.0) << "the list opens at once (state lines come once a second)";
  const auto& menu = (*listAfterBattle)["menu"];
  const auto* one = IconOf(menu, "1");
  const auto* two = IconOf(menu, "2");
  const auto* three = IconOf(menu, "3");
  ASSERT_TRUE(one && two && three);
  const int won = lines.back()["prefs"].value("NumberStar1", 0);
  EXPECT_TRUE(won >= 1 && won <= 3) << won;
  EXPECT_EQ((*one)["finished"], true);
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
  std::ostringstream out, err;
  EXPECT_EQ(RunSim({"--scene", "options"}, out, err), 2);
  EXPECT_NE(err.str().find("--scene needs battle, first or menu"), std::string::npos) << err.str();
}

}  // namespace
}  // namespace bm

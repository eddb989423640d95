// Watching in the battle scene, end to end through brakmoor-sim: the end panels' Replay and Show me,
// the speed and pause controls, Back to the map list, and a profile left as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "battle/replay_file.h"
#include "tools/sim_fixture.h"

namespace bm {
namespace {

namespace fs = std::filesystem;
using test::RunTrace;
using test::ScratchDir;

struct Shot {
  double t;
  nlohmann::json state;
};

std::vector<Shot> States(const std::vector<nlohmann::json>& lines) {
  std::vector<Shot> out;
  for (const auto& l : lines)
    if (l.contains("state")) out.push_back({l["t"].get<double>(), l["state"]});
  return out;
}

const nlohmann::json& At(const std::vector<Shot>& states, double t) {
  for (const Shot& s : states)
    if (s.t >= t - 1e-9) return s.state;
  return states.back().state;
}

nlohmann::json PrefsLine(const std::vector<nlohmann::json>& lines) {
  for (auto it = lines.rbegin(); it != lines.rend(); ++it)
    if (it->contains("prefs")) return (*it)["prefs"];
  return {};
}

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(Watch, ShowMeAfterALossWinsTheMapWithThreeStarsAt4xAndLeavesTheProfileAsItWas) {
  ScratchDir dir;
  const std::string prefs = (dir.dir / "p" / "prefs.json").string();
  // No towers: map 2 is lost by second 104; Show me at 4x wins it; Back goes to the list.
  const std::string script = dir.Script("0.5 wave\n107 button ButtonShowMe\n109 button WatchSpeed\n110 button WatchSpeed\n239 button WatchBack\n");
  auto lines = RunTrace({"--map", "2", "--script", script, "--max-seconds", "243", "--prefs", prefs, "--trace", "-"});
  auto states = States(lines);
  const nlohmann::json lost = At(states, 106.5);
  EXPECT_EQ(lost["helth"], 0);
  EXPECT_EQ(lost["endPanel"]["watch"], nlohmann::json::array({"ButtonReplay", "ButtonShowMe"}));
  EXPECT_EQ(At(states, 108)["watch"]["speed"], 1);
  EXPECT_FALSE(At(states, 108)["watch"]["caption"].get<std::string>().empty());
  EXPECT_EQ(At(states, 116)["watch"]["speed"], 4);
  const nlohmann::json won = At(states, 238);
  EXPECT_TRUE(won["isEndGame"]);
  EXPECT_EQ(won["helth"], 30);
  EXPECT_EQ(won["endPanel"]["stars"], 3);
  EXPECT_FALSE(won["endPanel"].contains("watch"));  // no Replay or Show me while watching
  const nlohmann::json back = At(states, 241);
  EXPECT_EQ(back["scene"], "Menu");
  EXPECT_EQ(back["menu"]["listOpen"], true);
  // The profile holds the loss only: no win, no stars, no unlocked map; the demonstration is not recorded.
  const nlohmann::json p = PrefsLine(lines);
  EXPECT_FALSE(p.contains("MapMax")) << p;
  EXPECT_FALSE(p.contains("NumberStar2")) << p;
  std::vector<std::string> saved = ListReplays((dir.dir / "p" / "replays").string());
  ASSERT_EQ(saved.size(), 1u);
  std::string error;
  std::optional<Replay> r = ReadReplayFile(saved[0], "", error);
  ASSERT_TRUE(r) << error;
  EXPECT_EQ(r->result, "lost");
}

TEST(Watch, TheEndPanelsReplayPlaysTheBattleAgainWithTheGhostHandAndPause) {
  ScratchDir dir;
  const std::string prefs = (dir.dir / "p" / "prefs.json").string();
  // The reference bot wins map 2 by second 503; its replay is watched at 4x, paused for two seconds.
  const std::string script = dir.Script(
      "512 button ButtonReplay\n514 button WatchSpeed\n515 button WatchSpeed\n520 button WatchPause\n523 button WatchPause\n"
      "647 button WatchBack\n");
  auto lines = RunTrace({"--map", "2", "--bot", "reference", "--script", script, "--max-seconds", "650", "--prefs", prefs, "--trace", "-"});
  auto states = States(lines);
  const nlohmann::json first = At(states, 509);
  ASSERT_TRUE(first["isEndGame"]);
  EXPECT_EQ(first["endPanel"]["watch"], nlohmann::json::array({"ButtonReplay"}));  // a win offers no Show me
  bool handSeen = false;
  for (const Shot& s : states) handSeen = handSeen || (s.state.contains("watch") && s.state["watch"]["hand"].get<bool>());
  EXPECT_TRUE(handSeen);
  EXPECT_EQ(At(states, 521)["watch"]["paused"], true);
  EXPECT_EQ(At(states, 521)["watch"]["steps"], At(states, 522)["watch"]["steps"]);
  EXPECT_GT(At(states, 525)["watch"]["steps"].get<int>(), At(states, 522)["watch"]["steps"].get<int>());
  const nlohmann::json again = At(states, 646);
  EXPECT_TRUE(again["isEndGame"]);
  EXPECT_EQ(again["helth"], first["helth"]);
  EXPECT_EQ(again["money"], first["money"]);
  EXPECT_EQ(again["endPanel"]["stars"], 3);
  EXPECT_EQ(At(states, 649)["scene"], "Menu");
  // The win was stored once, by the battle; watching it stored nothing and recorded nothing.
  const nlohmann::json p = PrefsLine(lines);
  EXPECT_EQ(p["NumberStar2"], 3);
  EXPECT_EQ(p["MapMax"], 3);
  EXPECT_EQ(ListReplays((dir.dir / "p" / "replays").string()).size(), 1u);
}

TEST(Watch, ALongPressOnAWonMapInTheListShowsItAndBackReturnsToTheList) {
  ScratchDir dir;
  const fs::path prefs = dir.dir / "p" / "prefs.json";
  fs::create_directories(prefs.parent_path());
  std::ofstream(prefs) << R"({"version": 1, "values": {"MapMax": {"int": 3}, "NumberStar1": {"int": 3}, "NumberStar2": {"int": 2}}})" << "\n";
  // Map 2's icon is at pixel (137, 360) from the top-left of the list: held for a second.
  const std::string script = dir.Script("1.0 button ButtonPlay\n3.0 press 137 120\n4.0 release 137 120\n8 button WatchBack\n");
  auto lines = RunTrace({"--scene", "menu", "--prefs", prefs.string(), "--script", script, "--max-seconds", "11", "--trace", "-"});
  auto states = States(lines);
  EXPECT_EQ(At(states, 3)["scene"], "Menu");
  const nlohmann::json shown = At(states, 7);
  EXPECT_EQ(shown["scene"], "GamePlay");
  ASSERT_TRUE(shown.contains("watch"));
  EXPECT_FALSE(shown["watch"]["caption"].get<std::string>().empty());
  EXPECT_EQ(At(states, 10)["scene"], "Menu");
  EXPECT_EQ(At(states, 10)["menu"]["listOpen"], true);
  nlohmann::json p = PrefsLine(lines);
  p.erase("DentaTimeStable");
  EXPECT_EQ(p, nlohmann::json({{"MapMax", 3}, {"NumberStar1", 3}, {"NumberStar2", 2}}));
}

TEST(Watch, ARefusedReplaySaysWhyOnTheMapListAndTouchesNothing) {
  ScratchDir dir;
  const fs::path prefs = dir.dir / "p" / "prefs.json";
  fs::create_directories(prefs.parent_path());
  std::ofstream(prefs) << "{\"version\": 1, \"values\": {\"MapMax\": {\"int\": 5}}}\n";
  const std::string before = Slurp(prefs);
  Replay r;
  r.dataVersion = "0123456789abcdef";  // other data
  const struct {
    const char* what;
    std::string text;
    const char* reason;
  } cases[] = {{"other data", ReplayText(r), "recorded on other game data"},
               {"damaged", "brakmoor-replay 1\ndata 0\n", "16 hex digits"},
               {"not a replay", "\x89PNG\r\n", "not a replay file"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir.Script(c.text, "bad.replay");
    auto lines = RunTrace({"--watch", path, "--max-seconds", "3", "--prefs", prefs.string(), "--trace", "-"});
    const nlohmann::json end = States(lines).back().state;
    EXPECT_EQ(end["scene"], "Menu");
    EXPECT_EQ(end["menu"]["listOpen"], true);
    bool said = false;
    for (const std::string& l : test::LogsOf(lines)) said = said || (l.find("The replay is refused") != std::string::npos && l.find(c.reason) != std::string::npos);
    EXPECT_TRUE(said);
    // The progress is as it was (the menu's own frame-time calibration may be stored beside it).
    nlohmann::json now = nlohmann::json::parse(Slurp(prefs))["values"];
    now.erase("DentaTimeStable");
    EXPECT_EQ(now, nlohmann::json::parse(before)["values"]);
    EXPECT_FALSE(fs::exists(prefs.parent_path() / "replays"));
  }
}

}  // namespace
}  // namespace bm

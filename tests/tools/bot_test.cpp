// The player bots of brakmoor-sim: a bot's traced actions replay as a script to the same battle, and
// the idle player stops at two miniguns.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/sim_fixture.h"

namespace bm {
namespace {

using test::RunTrace;
using test::ScratchDir;
using test::StatesOf;

std::string ScriptOf(const std::vector<nlohmann::json>& lines) {
  std::string script;
  for (const auto& l : lines)
    if (l.contains("script")) script += l["script"].get<std::string>() + "\n";
  return script;
}

// In the first two minutes of map 5 the bot buys, upgrades and fires hell fire. The same seed with its
// traced lines as a script gives the same battle, second by second (tower names aside: they count on
// across the battles of one process).
TEST(SimBot, AReferenceRunReplaysAsAScript) {
  ScratchDir scratch;
  const std::vector<std::string> common{"--map", "5", "--seed", "3", "--max-seconds", "120", "--trace", "-"};
  std::vector<std::string> botArgs = common;
  botArgs.insert(botArgs.end(), {"--bot", "reference"});
  const auto botRun = RunTrace(botArgs);
  const std::string script = ScriptOf(botRun);
  for (const char* action : {"buy ", "button ButtonUpgrade", "button ButtonHellFire"})
    EXPECT_NE(script.find(action), std::string::npos) << action;

  std::vector<std::string> replayArgs = common;
  replayArgs.insert(replayArgs.end(), {"--script", scratch.Script(script)});
  const auto replay = RunTrace(replayArgs);
  auto a = StatesOf(botRun), b = StatesOf(replay);
  for (auto* states : {&a, &b})
    for (auto& state : *states)
      for (auto& tower : state["towers"]) tower.erase("name");
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) ASSERT_EQ(a[i], b[i]) << "second " << i + 1;
  EXPECT_GE(a.back()["towers"].size(), 3u);
  const nlohmann::json& last = botRun.back();
  ASSERT_TRUE(last.contains("bot"));
  EXPECT_GT(last["bot"]["spent"].get<int>(), 0);
}

TEST(SimBot, TheIdlePlayerPlacesTwoMinigunsAndNothingElse) {
  const auto lines = RunTrace({"--map", "4", "--seed", "1", "--bot", "idle", "--until", "end", "--trace", "-"});
  const auto states = StatesOf(lines);
  ASSERT_FALSE(states.empty());
  const auto& towers = states.back()["towers"];
  ASSERT_EQ(towers.size(), 2u);
  for (const auto& t : towers) {
    EXPECT_EQ(t["kind"], "FireCrackerNormal");
    EXPECT_EQ(t["level"], 0);
  }
  EXPECT_EQ(states.back()["helth"], 0);
  EXPECT_EQ(lines.back()["bot"]["spent"], 40);
}

// Map 16 puts towers under the tower panel: the bot closes the panel with its close button, so none of
// its towers is ever sold, and the battle sees every tower kind of the buy bar.
TEST(SimBot, TheReferencePlayerKeepsItsTowersAndTriesEveryKind) {
  const auto lines = RunTrace({"--map", "16", "--seed", "1", "--bot", "reference", "--until", "end", "--trace", "-"});
  const std::string script = ScriptOf(lines);
  EXPECT_NE(script.find("button ButtonClosePanel"), std::string::npos);
  std::set<std::string> seen, kinds;
  for (const auto& state : StatesOf(lines)) {
    std::set<std::string> now;
    for (const auto& t : state["towers"]) {
      now.insert(t["name"].get<std::string>());
      kinds.insert(t["kind"].get<std::string>());
    }
    for (const std::string& name : seen) EXPECT_TRUE(now.count(name)) << name << " left the field at " << state["wave"];
    seen = now;
  }
  EXPECT_EQ(kinds.size(), 6u);
}

// only:KIND builds that one kind, named either way, and still plays to win.
TEST(SimBot, AOneKindPlayerBuildsOnlyItsKind) {
  const std::pair<const char*, const char*> cases[] = {{"only:laser", "FireCrackerLaze"}, {"only:FireCrackerLightning", "FireCrackerLightning"}};
  for (const auto& [bot, kind] : cases) {
    const auto states = StatesOf(RunTrace({"--map", "8", "--seed", "1", "--bot", bot, "--max-seconds", "200", "--trace", "-"}));
    ASSERT_FALSE(states.empty());
    const auto& towers = states.back()["towers"];
    EXPECT_GE(towers.size(), 2u) << bot;
    for (const auto& t : towers) EXPECT_EQ(t["kind"], kind) << bot;
  }
}

}  // namespace
}  // namespace bm

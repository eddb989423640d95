// The player bots of brakmoor-sim: a bot's traced actions replay as a script to the same battle, and
// the idle player stops at two miniguns.
#include <gtest/gtest.h>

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
  EXPECT_GE(a.back()["towers"].size(), 6u);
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

}  // namespace
}  // namespace bm

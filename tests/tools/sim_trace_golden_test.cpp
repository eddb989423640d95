// The same seed and script give a byte-identical trace on every battle fixture: engine and render
// speed-ups must not change what a battle does. Set BRAKMOOR_RECORD_TRACES=1 to record the hashes
// again after a deliberate change of battle data or rules.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "battle/enemy_move_controller.h"
#include "battle/game_controller.h"
#include "battle_ui/button_game.h"
#include "menu/button_scene_begin.h"
#include "towers/fire_creacker_called_first.h"
#include "towers/fire_straight.h"
#include "towers/parent_fire_creacker.h"
#include "tools/sim.h"

namespace bm {
namespace {

const std::string kFixtures = std::string(BRAKMOOR_SOURCE_DIR) + "/tests/tools/fixtures/";
const std::string kGoldenPath = kFixtures + "trace_hashes.json";

struct Fixture {
  const char* script;
  const char* map;
  const char* seconds;  // the longest the run may take; the winning and losing scripts end sooner
};

// 64-bit FNV-1a: enough to tell two traces apart, and the same on every machine.
std::string HashOf(const std::string& text) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
  std::ostringstream s;
  s << std::hex << h;
  return s.str();
}

nlohmann::json LoadGolden() {
  std::ifstream in(kGoldenPath);
  if (!in) return nlohmann::json::object();
  return nlohmann::json::parse(in, nullptr, false);
}

// The game's counters that live for the whole program, as a fresh process starts them, so each
// fixture gives its trace whatever ran before it in this test program.
void ResetProgramCounters() {
  ParentFireCreacker::fireCrackerIndexStatic = 0;
  ParentFireCreacker::numberFireCrackerCurrent = 0;
  FireCreackerCalledFirst::numberFireCracker = 0;
  FireCrackerNormal::clickIndex = 0;
  FireCrackerNormal::isStopParaTutorialStatic = false;
  FireCrackerNormal::isCancelInvoWeakest = false;
  GameController::isEndGame = false;
  GameController::numberFireCreacker = 0;
  ButtonGame::isClickWave = false;
  ButtonSceneBegin::isBackFromGamePlay = false;
  EnemyMoveController::timeCallOneEnmeyDefault = 1.2f;
}

class TraceGolden : public ::testing::TestWithParam<Fixture> {};

TEST_P(TraceGolden, SameSeedAndScriptGiveTheRecordedTrace) {
  const Fixture f = GetParam();
  ResetProgramCounters();
  std::ostringstream out, err;
  ASSERT_EQ(RunSim({"--map", f.map, "--seed", "1", "--script", kFixtures + f.script, "--until", "end",
                    "--max-seconds", f.seconds, "--trace", "-"}, out, err), 0)
      << err.str();
  const std::string trace = out.str();
  // The closing message carries the outcome: result, health and money at the end.
  std::string outcome = err.str();
  if (auto at = outcome.find(", ", outcome.find("map ")); at != std::string::npos) outcome = outcome.substr(at + 2);
  while (!outcome.empty() && outcome.back() == '\n') outcome.pop_back();
  std::string lastLine = trace.substr(trace.rfind('\n', trace.size() - 2) + 1);
  nlohmann::json prefs = nlohmann::json::parse(lastLine)["prefs"];

  nlohmann::json entry = {{"hash", HashOf(trace)}, {"bytes", trace.size()}, {"outcome", outcome}, {"prefs", prefs}};
  if (const char* rec = std::getenv("BRAKMOOR_RECORD_TRACES"); rec && std::string(rec) == "1") {
    nlohmann::json golden = LoadGolden();
    if (golden.is_discarded()) golden = nlohmann::json::object();
    golden[f.script] = entry;
    std::ofstream(kGoldenPath) << golden.dump(2) << '\n';
    GTEST_SKIP() << "recorded " << f.script;
  }
  nlohmann::json golden = LoadGolden();
  ASSERT_TRUE(golden.is_object() && golden.contains(f.script)) << "no recorded trace for " << f.script << " in " << kGoldenPath;
  const nlohmann::json& want = golden[f.script];
  // Outcome and stored progress first: they say what changed when the hash differs.
  EXPECT_EQ(outcome, want["outcome"].get<std::string>());
  EXPECT_EQ(prefs, want["prefs"]);
  EXPECT_EQ(trace.size(), want["bytes"].get<size_t>());
  EXPECT_EQ(HashOf(trace), want["hash"].get<std::string>());
}

INSTANTIATE_TEST_SUITE_P(BattleFixtures, TraceGolden,
                         ::testing::Values(Fixture{"tutorial_every_lesson_map1.script", "1", "1800"},
                                           Fixture{"tutorial_ignored_map1.script", "1", "120"},
                                           Fixture{"miniguns_win_map2.script", "2", "1800"},
                                           Fixture{"miniguns_lasers_win_map3.script", "3", "1800"},
                                           Fixture{"miniguns_lose_map2.script", "2", "1800"},
                                           Fixture{"minigun_map2.script", "2", "100"}),
                         [](const auto& info) {
                           std::string n = info.param.script;
                           n = n.substr(0, n.find('.'));
                           std::string camel;
                           bool up = true;
                           for (char c : n) {
                             if (c == '_') { up = true; continue; }
                             camel += up ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
                             up = false;
                           }
                           return camel;
                         });

// Every shipped map's recorded winning script (scripts/record-wins.sh) still wins, ending exactly as
// the reference bot did: the same time, health and money. Run without a trace, so all maps stay cheap.
const std::string kWins = kFixtures + "wins/";

nlohmann::json LoadWinOutcomes() {
  std::ifstream in(kWins + "outcomes.json");
  return in ? nlohmann::json::parse(in, nullptr, false) : nlohmann::json();
}

std::vector<std::string> WinFixtures() {
  std::vector<std::string> names;
  const nlohmann::json all = LoadWinOutcomes();
  if (all.is_object())
    for (const auto& [name, outcome] : all.items()) names.push_back(name);
  return names;
}

TEST(WinningScripts, EveryShippedMapHasOne) {
  const nlohmann::json all = LoadWinOutcomes();
  ASSERT_TRUE(all.is_object()) << "cannot read " << kWins << "outcomes.json";
  size_t maps = 0;
  for (const auto& entry : std::filesystem::directory_iterator(std::string(BRAKMOOR_SOURCE_DIR) + "/data/maps")) {
    const std::string file = entry.path().filename().string();
    if (file.rfind("map", 0) != 0 || entry.path().extension() != ".json") continue;
    ++maps;
    const std::string name = entry.path().stem().string();
    EXPECT_TRUE(all.contains(name)) << file << " ships without a winning script: run scripts/record-wins.sh";
    EXPECT_TRUE(std::filesystem::exists(kWins + name + ".script")) << name << ".script is missing";
  }
  EXPECT_EQ(all.size(), maps);
}

class ReplayWins : public ::testing::TestWithParam<std::string> {};

TEST_P(ReplayWins, EndsAsTheBotDid) {
  const std::string name = GetParam();
  const std::string map = std::to_string(std::stoi(name.substr(3)));
  ResetProgramCounters();
  std::ostringstream out, err;
  ASSERT_EQ(RunSim({"--map", map, "--seed", "1", "--script", kWins + name + ".script", "--until", "end", "--max-seconds", "3000"},
                   out, err),
            0)
      << err.str();
  std::string outcome = err.str();
  if (auto at = outcome.find(", ", outcome.find("map ")); at != std::string::npos) outcome = outcome.substr(at + 2);
  while (!outcome.empty() && outcome.back() == '\n') outcome.pop_back();
  EXPECT_EQ(outcome, LoadWinOutcomes()[name].get<std::string>());
}

INSTANTIATE_TEST_SUITE_P(WinningScripts, ReplayWins, ::testing::ValuesIn(WinFixtures()),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace bm

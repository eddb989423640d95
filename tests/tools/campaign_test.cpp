// The campaign proven by the bots through brakmoor-sim on a fresh profile: on every map the reference
// player wins with three stars on at least four of five seeds, and two idle miniguns lose every map.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "tools/sim.h"

namespace bm {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;  // ten times slower: one seed on the first, second and last maps there
#else
constexpr bool kSanitized = false;
#endif

struct Outcome {
  bool won = false;
  int stars = 0;
  int helth = 0;
  std::string wave;
};

Outcome Play(int map, int seed, const std::string& bot) {
  std::ostringstream out, errs;
  EXPECT_EQ(RunSim({"--map", std::to_string(map), "--seed", std::to_string(seed), "--bot", bot, "--until", "end", "--trace", "-"}, out,
                   errs),
            0)
      << errs.str();
  Outcome o;
  nlohmann::json state, prefs;
  std::istringstream in(out.str());
  for (std::string l; std::getline(in, l);) {
    nlohmann::json j = nlohmann::json::parse(l);
    if (j.contains("state")) state = j["state"];
    if (j.contains("prefs")) prefs = j["prefs"];
  }
  o.helth = state.value("helth", 0);
  o.won = state.value("isEndGame", false) && o.helth > 0;
  o.stars = prefs.value("NumberStar" + std::to_string(map), 0);
  o.wave = state.value("wave", "");
  return o;
}

class Campaign : public ::testing::TestWithParam<int> {};

TEST_P(Campaign, ReferenceWinsWithThreeStarsAndIdleMinigunsLose) {
  const int map = GetParam();
  if (kSanitized && map != 1 && map != 2 && map != 22) GTEST_SKIP() << "the plain build plays every map";
  const int seeds = kSanitized ? 1 : 5, needed = kSanitized ? 1 : 4;
  int threeStars = 0;
  std::string record;
  for (int seed = 1; seed <= seeds; ++seed) {
    Outcome o = Play(map, seed, "reference");
    threeStars += o.won && o.stars == 3;
    record += " seed " + std::to_string(seed) + ": " + (o.won ? "won" : "lost") + " health " + std::to_string(o.helth) + ";";
  }
  EXPECT_GE(threeStars, needed) << "map " << map << record;
  Outcome idle = Play(map, 1, "idle");
  EXPECT_FALSE(idle.won) << "map " << map << ": two idle miniguns won with health " << idle.helth;
  EXPECT_EQ(idle.helth, 0);
}

INSTANTIATE_TEST_SUITE_P(Maps, Campaign, ::testing::Range(1, 23),
                         [](const ::testing::TestParamInfo<int>& info) { return "Map" + std::to_string(info.param); });

}  // namespace
}  // namespace bm

// The first map's hands never trap a player, through brakmoor-sim on a fresh profile: Back while a
// hand shows, a slow tower after a tower request, hands under the bars or after a pinch, the
// captions, and the pause property over random scripts on maps 1 and 2.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "battle_ui/tutorial.h"
#include "engine/engine.h"
#include "engine/headless_driver.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/scene_object.h"
#include "scenes/battle_scene.h"
#include "scenes/game_data.h"
#include "tools/sim.h"
#include "tools/sim_fixture.h"

namespace bm {
namespace {

// Map 1 from a fresh profile with this script, a state line each simulated second.
std::vector<nlohmann::json> MapOneStates(const std::string& script, double seconds) {
  test::ScratchDir dir;
  return test::StatesOf(test::RunTrace({"--map", "1", "--seed", "1", "--script", dir.Script(script), "--max-seconds",
                                        std::to_string(seconds), "--trace", "-"}));
}

const nlohmann::json& At(const std::vector<nlohmann::json>& states, size_t second) { return states.at(second - 1); }

// The clock stops exactly while an owner holds it, and the settings owner exactly while its panel shows.
void ExpectOneTruth(const std::vector<nlohmann::json>& states) {
  for (size_t i = 0; i < states.size(); ++i) {
    const auto& s = states[i];
    const std::string owner = s["paused"];
    EXPECT_EQ(s["timeScale"] == 0, !owner.empty()) << "at " << i + 1 << " s, owner '" << owner << "'";
    EXPECT_EQ(owner == "buttonSetting", s["endPanel"]["shown"].get<bool>()) << "at " << i + 1 << " s";
  }
}

const std::string kFirstLesson = "1 buy 1 0.0 -0.52\n2.30 tapscreen 427 273\n";

TEST(SimHands, BackWhileAHandShowsIsIgnoredAndLeavesSettingsAndPauseInStep) {
  const auto states = MapOneStates(kFirstLesson + "2.90 key back\n3.30 tapscreen 129 251\n6 key back\n", 9);
  ExpectOneTruth(states);
  EXPECT_EQ(At(states, 3)["paused"], "Tutorial");  // the Back at 2.9 s did nothing
  EXPECT_EQ(At(states, 5)["paused"], "");          // the upgrade tap resumed the battle
  EXPECT_FALSE(At(states, 5)["endPanel"]["shown"].get<bool>());
  EXPECT_EQ(At(states, 7)["paused"], "buttonSetting");  // the Back at 6 s opened the settings
  EXPECT_TRUE(At(states, 7)["endPanel"]["shown"].get<bool>());
}

// A tower request answered, then a slow tower: no help hand is left behind, and the settings and the
// camera answer again once the lessons let go.
TEST(SimHands, ASlowTowerAfterATowerRequestLeavesNoHandBehind) {
  const auto states = MapOneStates(
      "1 wave\n50 buy 2 0.0 -1.25\n58 buy 1 -6.0 1.25\n60 tapscreen 52 162\n61.5 tapscreen 129 251\n"
      "62.5 buy 2 2.0 1.25\n63 button ButtonSetting\n65 key back\n66 pinch 427 240 100 300\n",
      70);
  ExpectOneTruth(states);
  EXPECT_EQ(At(states, 59)["tutorial"]["hand"], "tutorial");
  EXPECT_EQ(At(states, 64)["paused"], "buttonSetting");
  EXPECT_EQ(At(states, 64)["tutorial"]["hand"], "");
  EXPECT_EQ(At(states, 70)["tutorial"]["hand"], "");
  EXPECT_LT(At(states, 70)["camera"]["size"].get<double>(), At(states, 65)["camera"]["size"].get<double>() - 0.1);
}

// A minigun put down under the air-strike card (at the foot of map 1's lowest land) gets its hand
// there: a tap on the hand's tip reaches the tower through the card, and the next lesson follows.
TEST(SimHands, AHandOverATowerUnderTheBuyBarTakesItsTap) {
  const auto states = MapOneStates("1 buy 1 2.7 -2.25\n2.5 tapscreen 595.88 380.73\n", 4);
  ASSERT_EQ(At(states, 2)["tutorial"]["hand"], "tutorial");
  EXPECT_GT(At(states, 2)["tutorial"]["handAt"][1].get<double>(), 368);  // over the card, whose top is 368 px down
  EXPECT_EQ(At(states, 4)["tutorial"].value("handOn", ""), "ButtonUpgrade");
}

// After a zoom the hand still points where the player sees the tower: the camera goes home in
// position and zoom while a hand shows, so the hell-fire hand's tip is where the lesson script taps.
TEST(SimHands, APinchBeforeAHandIsUndoneWhileItShows) {
  const auto states = MapOneStates(kFirstLesson +
                                       "3.30 tapscreen 129 251\n78.30 buy 1 -6.00 1.62\n79.30 tapscreen 52 139\n"
                                       "80.30 tapscreen 129 251\n100 pinch 427 240 100 400\n109.30 tapscreen 52 139\n",
                                   110);
  EXPECT_LT(At(states, 105)["camera"]["size"].get<double>(), 3.5);  // zoomed in before the lesson
  EXPECT_EQ(At(states, 109)["tutorial"]["hand"], "tutorial");
  EXPECT_NEAR(At(states, 109)["camera"]["size"].get<double>(), 3.837, 0.01);
  EXPECT_EQ(At(states, 110)["tutorial"].value("handOn", ""), "ButtonHellFire");
}

// Each hand's fingertip rests on its own target: at the press animation's rest, the tip of the
// picture (its art's top-left finger) lies on the point the hand was given.
TEST(SimHands, TheFingertipRestsOnTheTarget) {
  Log::SetEchoToStderr(false);
  Engine engine;
  HeadlessDriver driver{engine, 0.02f};
  engine.prefs().SetInt("Map", 1);
  RegisterBattleScenes(engine, std::make_shared<const GameData>(LoadGameData(DefaultDataDir())));
  engine.LoadSceneNow("GamePlay");
  driver.Steps(3);
  ASSERT_TRUE(Tutorial::instan && Tutorial::instan->obj_Hand);
  Tutorial& t = *Tutorial::instan;
  t.OnHand({1.5f, -0.5f, 0});
  SceneObject* art = t.obj_Hand->GetChild(0);
  ASSERT_TRUE(art);
  // The art (60 x 60 reference pixels drawn 1.2 units wide) has its fingertip 14.9 px from the left
  // and 8.4 px from the top.
  const Vec3 s = art->lossyScale();
  auto tip = [&] { return art->position() + Vec3{(14.9f / 60 - 0.5f) * 1.2f * s.x, (0.5f - 8.4f / 60) * 1.2f * s.y, 0}; };
  float nearest = 1e9f;
  for (int i = 0; i < 50; ++i) {
    driver.Step();
    nearest = std::min(nearest, Vec3::Distance(tip(), t.obj_Hand->position()));
  }
  EXPECT_LT(nearest, 0.03f);
  Log::SetEchoToStderr(true);
}

TEST(SimHands, EveryHandCarriesItsCaption) {
  const auto lines = test::RunTrace({"--map", "1", "--seed", "1", "--script",
                                     std::string(BRAKMOOR_SOURCE_DIR) + "/tests/tools/fixtures/tutorial_every_lesson_map1.script",
                                     "--until", "end", "--max-seconds", "900", "--trace", "-"});
  std::vector<std::string> captions;
  for (const auto& s : test::StatesOf(lines)) {
    const std::string c = s["tutorial"].value("caption", "");
    if (!c.empty() && (captions.empty() || captions.back() != c)) captions.push_back(c);
  }
  const std::vector<std::string> want = {"Drag the minigun onto the ground", "Tap your minigun", "Upgrade it",
                                         "Drag the minigun onto the ground", "Tap your minigun", "Upgrade it",
                                         "Tap your minigun", "Fire its hell fire", "Tap your minigun",
                                         "Make it shoot the weakest", "Drop the air strike on the road"};
  EXPECT_EQ(captions, want);
}

// The pause property at the test command's size; scripts/pause_property.sh runs it at 20,000. Under
// AddressSanitizer (a debug build many times slower) a tenth of them checks the same paths' memory.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kPropertyScripts = 200;
#else
constexpr int kPropertyScripts = 2000;
#endif
TEST(SimHands, PausePropertyHoldsOverTwoThousandRandomScripts) {
  std::ostringstream report;
  const PausePropertyResult r = RunPauseProperty(kPropertyScripts, 1, report);
  EXPECT_EQ(r.runs, kPropertyScripts);
  EXPECT_EQ(r.failures, 0) << report.str();
}

}  // namespace
}  // namespace bm

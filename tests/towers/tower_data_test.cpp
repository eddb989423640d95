// Tests for the tower data loader: the shipped file, and a table of broken inputs with their messages.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "scenes/game_data.h"
#include "scenes/tower_data.h"

namespace bm {
namespace {

// Loads the real tower file through LoadTowerData and pins its button order, prices and names,
// then feeds damaged copies of it to ParseTowers. Each damaged copy starts from the same parsed
// JSON, gets one edit and is turned back into text, so the parser sees what it would read from a
// file. A refusal must give an empty result and an exact message made of the file name, a JSON
// pointer and the reason. Changing the shipped values or the order of the towers therefore means
// changing the expectations here too.
TEST(TowerData, ShippedFileLoadsWithTheBuyOrderAndPrices) {
  std::string error;
  auto data = LoadTowerData(DefaultDataDir(), error);
  ASSERT_TRUE(data) << error;
  EXPECT_EQ(data->kinds.size(), 6u);
  EXPECT_EQ(data->buyButtons, (std::vector<std::string>{"FireCrackerNormal", "FireCrackerSlow", "FireCrackerLaze",
                                                        "FireCrackerRocket", "FireCrackerBurnFire",
                                                        "FireCrackerLightning"}));
  // Prices follow the button order, not the size of the price: the third button costs 50, less
  // than the second at 60. The minigun's 20 is also entry 0 of its moneyUpEachLevel.
  EXPECT_EQ(data->BuyPrices(), (std::vector<int>{20, 60, 50, 80, 120, 200}));
  const TowerKindData* gun = data->Find("FireCrackerNormal");
  ASSERT_TRUE(gun);
  EXPECT_EQ(gun->name, "MINIGUN");
  EXPECT_EQ(gun->moneyUpEachLevel, (std::vector<int>{20, 40, 80, 160, 320}));
  EXPECT_EQ(data->Find("FireCrackerRocket")->name, "ROCKET");
  EXPECT_EQ(data->Find("FireCrackerSlow")->name, "SLOW");
}

TEST(TowerData, BrokenInputsAreRefusedWithFilePointerAndReason) {
  std::string error;
  // The unedited file must load first; only then does a refusal further down prove that the edit
  // caused it.
  auto shipped = LoadTowerData(DefaultDataDir(), error);
  ASSERT_TRUE(shipped) << error;
  std::ifstream in(DefaultDataDir() + "/towers.json");
  const nlohmann::json good = nlohmann::json::parse(in);

  using Edit = std::function<void(nlohmann::json&)>;
  struct Case {
    Edit edit;
    // Holds the pointer and the reason only; the "towers.json: " prefix is added at the
    // comparison.
    std::string message;
  };
  // The edits address towers by position, so entry 0 has to be the minigun and entry 4
  // FireCrackerBurnFire. Several values sit right at a limit: a delay of 0.001 is refused because
  // it must be above that, and 11 is one past the maximum of 10. A sell price of 20 at level 0
  // fails because 60 % of the 20 paid is 12.
  const std::vector<Case> cases = {
      {[](auto& j) { j["towers"][0]["damagePerLevel"].erase(4); },
       "/towers/0/damagePerLevel: expected 5 entries (levels 0 to 4), got 4"},
      {[](auto& j) { j["towers"][0]["sphereGunPerLevel"][2] = 0; }, "/towers/0/sphereGunPerLevel/2: must be above 0 and at most 50, got 0"},
      {[](auto& j) { j["towers"][0]["moneyUpEachLevel"][1] = 2.5; },
       "/towers/0/moneyUpEachLevel/1: expected an integer, got 2.5"},
      {[](auto& j) { j["towers"][0]["priceSellEachLevel"][0] = 20; },
       "/towers/0/priceSellEachLevel/0: sell price 20 is more than 60 % of the 20 paid up to level 0"},
      // At the top level the minigun has paid 20 + 20 + 40 + 80 + 160: 192 is 60 % of it, 193 is more.
      {[](auto& j) { j["towers"][0]["priceSellEachLevel"][4] = 193; },
       "/towers/0/priceSellEachLevel/4: sell price 193 is more than 60 % of the 320 paid up to level 4"},
      {[](auto& j) { j["towers"][0]["numberCartrigdeOfTurnEachLevel"][3] = 0; },
       "/towers/0/numberCartrigdeOfTurnEachLevel/3: must be between 1 and 1000, got 0"},
      {[](auto& j) { j["towers"][0]["timeDelayTurnGunEachLevel"][0] = 0.001; },
       "/towers/0/timeDelayTurnGunEachLevel/0: must be above 0.001 and at most 600, got 0.001"},
      {[](auto& j) { j["towers"][0].erase("timeHellfire"); }, "/towers/0/timeHellfire: missing"},
      {[](auto& j) { j["towers"][0]["name"] = "GATLING"; }, "/towers/0/name: the minigun must be named \"MINIGUN\""},
      {[](auto& j) { j["towers"][2]["numberCartrigdeOfTurnEachLevel"] = {1, 1, 1, 1, 1}; },
       "/towers/2/numberCartrigdeOfTurnEachLevel: unknown field"},
      {[](auto& j) { j["towers"][5]["numberCartrigdeLightEachLevel"][4] = 11; },
       "/towers/5/numberCartrigdeLightEachLevel/4: must be between 1 and 10, got 11"},
      {[](auto& j) { j["towers"][3]["color"] = "red"; }, "/towers/3/color: expected a colour \"#rrggbb\", got \"red\""},
      {[](auto& j) { j["towers"][3]["kind"] = "FireCrackerSlow"; },
       "/towers/3/kind: tower kind \"FireCrackerSlow\" listed twice"},
      {[](auto& j) { j["towers"].erase(4); }, "/towers: tower kind \"FireCrackerBurnFire\" missing"},
      {[](auto& j) { j["towers"][0]["kind"] = "FireCrackerIce"; },
       "/towers/0/kind: unknown tower kind \"FireCrackerIce\""},
      {[](auto& j) { j["buyButtons"].erase(5); }, "/buyButtons: expected 6 entries (buy buttons 0 to 5), got 5"},
      {[](auto& j) { j["buyButtons"][5] = "FireCrackerNormal"; },
       "/buyButtons/5: tower kind \"FireCrackerNormal\" listed twice"},
      {[](auto& j) { j["extra"] = 1; }, "/extra: unknown field"},
      {[](auto& j) { j = nlohmann::json::array(); }, "(root): expected an object, got array"},
  };
  for (const Case& c : cases) {
    // A copy for each case, so that edits do not pile up.
    nlohmann::json j = good;
    c.edit(j);
    EXPECT_FALSE(ParseTowers(j.dump(), "towers.json", error)) << c.message;
    // One message is expected even if an edit breaks two rules: renaming tower 3 to
    // FireCrackerSlow also leaves its former kind missing, yet the duplicate is what gets
    // reported.
    EXPECT_EQ(error, "towers.json: " + c.message);
  }
  EXPECT_FALSE(ParseTowers("{\"towers\": [", "towers.json", error));
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // test; the detail after "not JSON: " is left open.
  EXPECT_EQ(error.rfind("towers.json: (root): not JSON: ", 0), 0u) << error;
  EXPECT_FALSE(LoadTowerData("/nonexistent", error));
  EXPECT_EQ(error, "/nonexistent/towers.json: (root): cannot open the file");
}

}  // namespace
}  // namespace bm

// The first minute of every shipped map as a player meets it, through brakmoor-sim on a fresh
// profile: buy cards and their prices, the controls after a slow tower, double speed once the frame
// time is calibrated, the air strike, and what a sale pays back.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/sim_fixture.h"

namespace bm {
namespace {

using test::RunTrace;
using test::ScratchDir;
using test::ShippedJson;

struct ShippedMap {
  int index = 0;
  nlohmann::json data;
};

std::vector<ShippedMap> ShippedMaps() {
  std::vector<ShippedMap> maps;
  for (int n = 1;; ++n) {
    const std::string name = std::string("maps/map") + (n < 10 ? "0" : "") + std::to_string(n) + ".json";
    if (!std::filesystem::exists(std::string(BRAKMOOR_SOURCE_DIR) + "/data/" + name)) break;
    maps.push_back({n, ShippedJson(name)});
  }
  return maps;
}

// The placing price of buy card k (1 to 6), read from the tower data.
int CardPrice(int k) {
  const nlohmann::json towers = ShippedJson("towers.json");
  const std::string kind = towers["buyButtons"][static_cast<size_t>(k - 1)];
  for (const auto& t : towers["towers"])
    if (t["kind"] == kind) return t["moneyUpEachLevel"][0];
  ADD_FAILURE() << "no tower " << kind;
  return 0;
}

std::string Spot(const ShippedMap& m, size_t i) {
  const auto& s = m.data["spots"][i];
  return std::to_string(s[0].get<double>()) + " " + std::to_string(s[1].get<double>());
}

// The first state line at or after simulated second t.
nlohmann::json StateAt(const std::vector<nlohmann::json>& lines, double t) {
  for (const auto& l : lines)
    if (l.contains("state") && l["t"].get<double>() >= t - 1e-6) return l["state"];
  ADD_FAILURE() << "no state at " << t;
  return nlohmann::json::object();
}

// A minigun first. On the first map the tutorial then holds the battle until the player taps the
// hand on the new tower and the upgrade button it moves to, as a new player does.
struct Opening {
  std::string script;
  double next = 0;  // when the battle is the player's again
  int spent = 0;
};

Opening OpeningOf(const ShippedMap& m) {
  const std::string at = Spot(m, 0);
  if (m.index != 1) return {"1 buy 1 " + at + "\n", 2, CardPrice(1)};
  return {"1 buy 1 " + at + "\n2 tap " + at + "\n3 button ButtonUpgrade\n", 4, 2 * CardPrice(1)};
}

std::string At(double t) { return std::to_string(t) + " "; }

std::vector<nlohmann::json> Play(const ShippedMap& m, const std::string& script, double seconds) {
  ScratchDir scratch;
  return RunTrace({"--map", std::to_string(m.index), "--seed", "1", "--script", scratch.Script(script), "--max-seconds",
                   std::to_string(seconds), "--trace", "-"});
}

// A minigun first (on map 1 it also puts the help hand away), then card k: an open card the player
// can afford places its tower and takes exactly the price its label shows; a locked one does nothing.
TEST(BattleFirstMinute, EveryOpenBuyCardPlacesItsTowerAndTakesItsPrice) {
  for (const ShippedMap& m : ShippedMaps()) {
    const int start = m.data["setMoney"];
    for (int k = 1; k <= 6; ++k) {
      SCOPED_TRACE("map " + std::to_string(m.index) + ", card " + std::to_string(k));
      const Opening o = OpeningOf(m);
      auto lines = Play(m, o.script + At(o.next) + "buy " + std::to_string(k) + " " + Spot(m, 1) + "\n", o.next + 2);
      const nlohmann::json before = StateAt(lines, o.next - 0.5), after = StateAt(lines, o.next + 1);
      const int price = CardPrice(k);
      const auto& card = before["buyBar"][static_cast<size_t>(k - 1)];
      EXPECT_EQ(card["label"], std::to_string(price) + "$");
      ASSERT_EQ(before["towers"].size(), 1u);
      EXPECT_EQ(before["money"], start - o.spent);
      const bool buys = card["open"].get<bool>() && before["money"].get<int>() >= price;
      EXPECT_EQ(card["open"].get<bool>(), k <= 2 || k - 1 <= m.index) << "entry k-1 of the bar opens from map k-1";
      EXPECT_EQ(after["towers"].size(), buys ? 2u : 1u);
      EXPECT_EQ(after["money"], before["money"].get<int>() - (buys ? price : 0));
    }
  }
}

// The first lesson's upgrade included: 120 buys a minigun, its upgrade and four more miniguns.
TEST(BattleFirstMinute, FiveMinigunsCanBeBoughtWithTheFirstMapsMoney) {
  const ShippedMap m = ShippedMaps().front();
  ASSERT_EQ(m.data["setMoney"], 120);
  const Opening o = OpeningOf(m);
  std::string script = o.script;
  for (size_t i = 1; i < 5; ++i) script += At(o.next + 0.5 * static_cast<double>(i)) + "buy 1 " + Spot(m, i) + "\n";
  const nlohmann::json s = StateAt(Play(m, script, o.next + 4), o.next + 3);
  EXPECT_EQ(s["towers"].size(), 5u);
  EXPECT_EQ(s["money"], 120 - o.spent - 4 * CardPrice(1));
  EXPECT_EQ(s["money"], 0);
}

// After a minigun and a slow tower, on every map: settings open and close, the map zooms and pans.
TEST(BattleFirstMinute, SettingsAndCameraAnswerAfterASlowTower) {
  for (const ShippedMap& m : ShippedMaps()) {
    SCOPED_TRACE("map " + std::to_string(m.index));
    const Opening o = OpeningOf(m);
    const double t = o.next;
    auto lines = Play(m,
                      o.script + At(t) + "buy 2 " + Spot(m, 1) + "\n" + At(t + 1) + "button ButtonSetting\n" + At(t + 2) +
                          "button ButtonSetting\n" + At(t + 3) + "pinch 427 240 100 300\n" + At(t + 4.5) + "pan 500 240 300 200\n",
                      t + 7);
    EXPECT_EQ(StateAt(lines, t + 0.5)["towers"].size(), 2u);
    EXPECT_EQ(StateAt(lines, t + 1.5)["paused"], "buttonSetting");
    EXPECT_EQ(StateAt(lines, t + 1.5)["timeScale"], 0.0);
    EXPECT_EQ(StateAt(lines, t + 2.5)["paused"], "");
    const auto before = StateAt(lines, t + 2.5)["camera"], zoomed = StateAt(lines, t + 4)["camera"],
               panned = StateAt(lines, t + 6)["camera"];
    EXPECT_LT(zoomed["size"].get<double>(), before["size"].get<double>());
    EXPECT_NE(panned["x"].get<double>(), zoomed["x"].get<double>());
  }
}

// A fresh profile measures its frame time in the first two seconds; until then the speed button is
// inert, afterwards it doubles the clock.
TEST(BattleFirstMinute, DoubleSpeedWorksOnceTheFrameTimeIsCalibrated) {
  for (const ShippedMap& m : ShippedMaps()) {
    SCOPED_TRACE("map " + std::to_string(m.index));
    const Opening o = OpeningOf(m);
    const double press = std::max(o.next, 3.0);  // after the two seconds of calibration
    auto lines = Play(m, "0.5 button ButtonFaster\n" + o.script + At(press) + "button ButtonFaster\n", press + 2);
    EXPECT_EQ(StateAt(lines, 1)["timeScale"], 1.0);
    EXPECT_EQ(StateAt(lines, press + 1)["timeScale"], 2.0);
    const auto logs = test::LogsOf(lines);
    EXPECT_NE(std::find(logs.begin(), logs.end(), "DeltaTimeStable: 0.02 number: 100"), logs.end());
    EXPECT_EQ(lines.back()["prefs"]["DentaTimeStable"], 0.02);
  }
}

// The air strike is open from the first map on: on map 2 it charges and is dropped on the traffic.
TEST(BattleFirstMinute, TheAirStrikeIsDroppedAndStrikesOnMapTwo) {
  const ShippedMap m = ShippedMaps()[1];
  auto lines = Play(m, "1 buy 2 -0.5 -0.8\n92 buy 8 1.0 1.95\n", 100);
  const nlohmann::json charged = StateAt(lines, 91);
  EXPECT_TRUE(charged["buyBar"][7]["open"].get<bool>());
  EXPECT_EQ(charged["airStrikePercent"], 100);
  EXPECT_EQ(charged["hurt"], 0);  // the slow tower deals no damage
  int hurt = 0, money = 0;
  for (double t = 93; t <= 99; ++t) {
    hurt = std::max(hurt, StateAt(lines, t)["hurt"].get<int>());
    money = std::max(money, StateAt(lines, t)["money"].get<int>());
  }
  EXPECT_LT(StateAt(lines, 93)["airStrikePercent"].get<int>(), 100);
  EXPECT_TRUE(hurt > 0 || money > charged["money"].get<int>()) << "hurt " << hurt << ", money " << money;
}

// Sales while paused (so no kill pays meanwhile): every open kind at its first level on map 3, and a
// minigun upgraded to the top. The panel's sell label is what is paid, and never more than 60 % of
// what went into the tower.
TEST(BattleFirstMinute, ASaleNeverPaysMoreThanWasPaid) {
  const ShippedMap m = ShippedMaps()[2];
  const std::string at = Spot(m, 0);
  const std::string tapTower = "tap " + at + "\n";
  struct Case {
    int card;
    int upgrades;
  };
  for (Case c : {Case{1, 0}, Case{2, 0}, Case{3, 0}, Case{4, 0}, Case{1, 4}}) {
    SCOPED_TRACE("card " + std::to_string(c.card) + ", upgrades " + std::to_string(c.upgrades));
    std::string script = "1 buy " + std::to_string(c.card) + " " + at + "\n";
    double t = 3;
    for (int u = 0; u < c.upgrades * 5; ++u, t += 6)  // keep asking until the money and the upgrade time allow
      script += std::to_string(t) + " " + tapTower + std::to_string(t + 1.5) + " button ButtonUpgrade\n";
    script += std::to_string(t) + " button ButtonPause\n" + std::to_string(t + 1) + " " + tapTower +
              std::to_string(t + 3) + " button ButtonSell\n";
    auto lines = Play(m, script, t + 5);
    const nlohmann::json open = StateAt(lines, t + 2), sold = StateAt(lines, t + 4);
    ASSERT_EQ(open["towers"].size(), 1u);
    const int level = open["towers"][0]["level"];
    EXPECT_EQ(level, c.upgrades);
    // What went in: the placing price plus the upgrade prices the panel asked at each level.
    const nlohmann::json towers = ShippedJson("towers.json");
    int paid = 0;
    for (const auto& kind : towers["towers"])
      if (kind["kind"] == open["towers"][0]["kind"]) {
        paid = kind["moneyUpEachLevel"][0];
        for (int l = 0; l < level; ++l) paid += kind["moneyUpEachLevel"][static_cast<size_t>(l)].get<int>();
      }
    const int back = sold["money"].get<int>() - open["money"].get<int>();
    EXPECT_EQ(open["panel"]["labels"]["sell"], "Sell " + std::to_string(back) + "$");
    EXPECT_GT(back, 0);
    EXPECT_LE(back * 100, paid * 60) << "paid " << paid;
    EXPECT_FALSE(sold["towers"][0]["active"].get<bool>());
  }
}

}  // namespace
}  // namespace bm

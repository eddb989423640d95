// brakmoor-sim with the services: a rewarded "+4 Health", answered videos and a screenshot of the battle.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "tools/sim.h"

namespace bm {
namespace {

namespace fs = std::filesystem;

struct SimServicesTest : ::testing::Test {
  fs::path dir = fs::temp_directory_path() / ("brakmoor-sim-services-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                                              "-" + std::to_string(::getpid()));
  void SetUp() override {
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  std::vector<nlohmann::json> Run(const std::string& script, std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"--map", "2", "--seed", "5", "--prefs", (dir / "prefs.json").string(), "--script",
                                     std::string(BRAKMOOR_SOURCE_DIR) + "/tests/tools/fixtures/" + script, "--trace", "-"};
    args.insert(args.end(), extra.begin(), extra.end());
    std::ostringstream out, err;
    EXPECT_EQ(RunSim(args, out, err), 0) << err.str();
    std::vector<nlohmann::json> lines;
    std::istringstream in(out.str());
    for (std::string l; std::getline(in, l);) lines.push_back(nlohmann::json::parse(l));
    return lines;
  }
  static nlohmann::json StateAt(const std::vector<nlohmann::json>& lines, double t) {
    for (const auto& l : lines)
      if (l.contains("state") && l["t"].get<double>() >= t - 1e-9) return l["state"];
    return {};
  }
};

TEST_F(SimServicesTest, AWatchedBonusCardTakesHealthFrom20To24AndBlocksTheNextOffer) {
  auto lines = Run("bonus_health_map2.script", {"--max-seconds", "44"});
  EXPECT_EQ(StateAt(lines, 36)["helth"], 20);
  EXPECT_EQ(StateAt(lines, 38)["overlay"]["card"], "BonusCard");
  EXPECT_EQ(StateAt(lines, 40)["helth"], 20);
  EXPECT_EQ(StateAt(lines, 41)["helth"], 24);
  EXPECT_EQ(StateAt(lines, 41)["overlay"]["card"], "");
  int finished = 0, refused = 0;
  for (const auto& l : lines) {
    finished += l.value("service", "") == "video" && l.value("detail", "") == "finished";
    refused += l.value("log", "") == "Chua Load Duoc video";
  }
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(refused, 1);  // the second press, inside the 86 s
  EXPECT_EQ(StateAt(lines, 44)["helth"], 24);
}

TEST_F(SimServicesTest, AScreenshotOfThePausedBattleIsWrittenAsAPngAndTraced) {
  auto lines = Run("screenshot_map2.script", {"--max-seconds", "7"});
  const fs::path file = dir / "screenshot.png";
  std::string traced;
  for (const auto& l : lines)
    if (l.value("service", "") == "share") traced = l["detail"];
  EXPECT_EQ(traced, file.string());
  std::ifstream in(file, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(bytes.size(), 1000u);
  EXPECT_EQ(bytes.compare(0, 8, "\x89PNG\r\n\x1a\n"), 0);
  EXPECT_EQ(StateAt(lines, 7)["overlay"]["toast"], true);
}

TEST_F(SimServicesTest, AVideoActionAnswersTheNextVideo) {
  std::ofstream(dir / "video.script") << "0 video skipped\n1 button ButtonSetting\n1.5 button Button_GetMoney\n";
  std::vector<std::string> args = {"--map", "2", "--prefs", (dir / "prefs.json").string(), "--script", (dir / "video.script").string(),
                                   "--max-seconds", "3", "--trace", "-"};
  std::ostringstream out, err;
  ASSERT_EQ(RunSim(args, out, err), 0) << err.str();
  EXPECT_NE(out.str().find("Video was skipped."), std::string::npos);
  EXPECT_EQ(out.str().find("\"card\":\"BonusCard\""), std::string::npos);  // answered without a card
  std::ofstream(dir / "bad.script") << "0 video maybe\n";
  args[5] = (dir / "bad.script").string();
  EXPECT_EQ(RunSim(args, out, err), 2);
  EXPECT_NE(err.str().find("video needs finished, skipped or failed"), std::string::npos);
}

}  // namespace
}  // namespace bm

namespace bm {
namespace {

TEST_F(SimServicesTest, AWinSignedOutIsKeptTheLeaderboardSignsInAndShowsItAndARepeatWinPostsNothingNew) {
  const std::string prefs = (dir / "prefs.json").string();
  const std::string win = std::string(BRAKMOOR_SOURCE_DIR) + "/tests/tools/fixtures/miniguns_lasers_win_map3.script";
  auto run = [&](const std::string& map, const std::string& script, const std::string& until) {
    std::vector<std::string> args = {"--map", map, "--seed", "1", "--prefs", prefs, "--script", script, "--trace", "-"};
    if (until.empty()) args.insert(args.end(), {"--max-seconds", "3"});
    else args.insert(args.end(), {"--until", until});
    std::ostringstream out, err;
    EXPECT_EQ(RunSim(args, out, err), 0) << err.str();
    return out.str();
  };
  auto profile = [&] {
    std::ifstream in(dir / "leaderboard.json");
    return nlohmann::json::parse(in);
  };

  std::string first = run("3", win, "win");
  EXPECT_NE(first.find("Score 4 kept until sign-in"), std::string::npos);
  EXPECT_EQ(profile()["kept"]["leaderboard_brakmoor"], 4);
  EXPECT_TRUE(profile()["leaderboards"].empty());

  std::ofstream(dir / "leaderboard.script") << "1 button ButtonSetting\n1.5 button ButtonLeaderBoard\n";
  std::string second = run("2", (dir / "leaderboard.script").string(), "");
  EXPECT_NE(second.find("SignIn True"), std::string::npos);
  EXPECT_NE(second.find("\"card\":\"LeaderboardPanel\""), std::string::npos);
  EXPECT_NE(second.find("\"detail\":\"leaderboard_brakmoor 4\""), std::string::npos);
  EXPECT_EQ(profile()["leaderboards"]["leaderboard_brakmoor"]["score"], 4);

  std::string third = run("3", win, "win");
  EXPECT_NE(third.find("Submit score 4"), std::string::npos);
  EXPECT_EQ(third.find("\"service\":\"score\""), std::string::npos);  // not above the best: nothing new
  EXPECT_EQ(profile()["leaderboards"]["leaderboard_brakmoor"]["score"], 4);
}

}  // namespace
}  // namespace bm

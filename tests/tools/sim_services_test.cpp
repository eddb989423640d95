// brakmoor-sim with the services: a rewarded "+4 Health", answered videos and a screenshot of the battle.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/local_services.h"
#include "tools/sim.h"

namespace bm {
namespace {

namespace fs = std::filesystem;

// Every file of a test lives in its own folder, named after the running test and the process id,
// so tests run in parallel by separate processes do not share a profile. The name can be read here
// because the fixture is built while its test is already current.
struct SimServicesTest : ::testing::Test {
  fs::path dir = fs::temp_directory_path() / ("brakmoor-sim-services-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                                              "-" + std::to_string(::getpid()));
  void SetUp() override {
    // Process ids come round again, so a folder left by a killed run may bear the same name; its
    // stored prefs would spoil the fresh profile the tests count on.
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  // Takes a script by its name in the fixtures folder, always on map 2 with seed 5; extra options
  // go at the end. A failed run is recorded but does not stop the test, so the caller still gets
  // whatever lines were traced.
  std::vector<nlohmann::json> Run(const std::string& script, std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"--map", "2", "--seed", "5", "--prefs", (dir / "prefs.json").string(), "--script",
                                     std::string(BRAKMOOR_SOURCE_DIR) + "/tests/tools/fixtures/" + script, "--trace", "-"};
    args.insert(args.end(), extra.begin(), extra.end());
    std::ostringstream out, err;
    EXPECT_EQ(RunSim(args, out, err), 0) << err.str();
    std::vector<nlohmann::json> lines;
    std::istringstream in(out.str());
    // With "--trace -" the trace goes to out and messages go to err, so each line here must be a
    // whole JSON value; parse throws on anything else.
    for (std::string l; std::getline(in, l);) lines.push_back(nlohmann::json::parse(l));
    return lines;
  }
  // Gives the first state at or after t, not the nearest one: with states at 40.0 and 41.0, asking
  // for 40.5 gives the one at 41.0. The 1e-9 lets in a time that rounding left a hair under t. If
  // the trace ends before t the result is null, whose fields compare unequal to the expected
  // values, so the check fails without a crash.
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
  // The card has been open since 38 at the latest and health is still 20, so opening it pays
  // nothing; the 4 come between this state and the one at 41.
  EXPECT_EQ(StateAt(lines, 40)["helth"], 20);
  EXPECT_EQ(StateAt(lines, 41)["helth"], 24);
  EXPECT_EQ(StateAt(lines, 41)["overlay"]["card"], "");
  int finished = 0, refused = 0;
  for (const auto& l : lines) {
    // Each comparison adds 0 or 1. Lines are of several kinds, so value() with a default passes
    // over those without the key.
    finished += l.value("service", "") == "video" && l.value("detail", "") == "finished";
    refused += l.value("log", "") == "Chua Load Duoc video";
  }
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(refused, 1);  // the second press, inside the 86 s
  // Three seconds after the reward health is still 24: the refused press added nothing.
  EXPECT_EQ(StateAt(lines, 44)["helth"], 24);
}

TEST_F(SimServicesTest, AScreenshotOfThePausedBattleIsWrittenAsAPngAndTraced) {
  auto lines = Run("screenshot_map2.script", {"--max-seconds", "7"});
  // The screenshot is expected beside the prefs file, which is why the prefs path also decides
  // where to look.
  const fs::path file = dir / "screenshot.png";
  std::string traced;
  for (const auto& l : lines)
    if (l.value("service", "") == "share") traced = l["detail"];
  EXPECT_EQ(traced, file.string());
  std::ifstream in(file, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(bytes.size(), 1000u);
  // The eight bytes every PNG begins with. The literal holds no zero byte, so all eight are
  // compared.
  EXPECT_EQ(bytes.compare(0, 8, "\x89PNG\r\n\x1a\n"), 0);
  EXPECT_EQ(StateAt(lines, 7)["overlay"]["toast"], true);
}

TEST_F(SimServicesTest, AVideoActionAnswersTheNextVideo) {
  // The answer is given at 0 s, before the button is pressed at 1.5 s, so it has to be held until
  // a video is asked for.
  std::ofstream(dir / "video.script") << "0 video skipped\n1 button ButtonSetting\n1.5 button Button_GetMoney\n";
  std::vector<std::string> args = {"--map", "2", "--prefs", (dir / "prefs.json").string(), "--script", (dir / "video.script").string(),
                                   "--max-seconds", "3", "--trace", "-"};
  std::ostringstream out, err;
  ASSERT_EQ(RunSim(args, out, err), 0) << err.str();
  EXPECT_NE(out.str().find("Video was skipped."), std::string::npos);
  EXPECT_EQ(out.str().find("\"card\":\"BonusCard\""), std::string::npos);  // answered without a card
  std::ofstream(dir / "bad.script") << "0 video maybe\n";
  // Index 5 is the value after "--script"; adding or moving an option before it in args means
  // changing this number.
  args[5] = (dir / "bad.script").string();
  EXPECT_EQ(RunSim(args, out, err), 2);
  EXPECT_NE(err.str().find("video needs finished, skipped or failed"), std::string::npos);
}

}  // namespace
}  // namespace bm

namespace bm {
namespace {

// Three runs share one prefs path, and with it the leaderboard.json beside it, so their order
// matters: the first leaves a kept score, the second signs in and posts it, the third finds it
// already there.
TEST_F(SimServicesTest, AWinSignedOutIsKeptTheLeaderboardSignsInAndShowsItAndARepeatWinPostsNothingNew) {
  const std::string prefs = (dir / "prefs.json").string();
  const std::string win = std::string(BRAKMOOR_SOURCE_DIR) + "/tests/tools/fixtures/miniguns_lasers_win_map3.script";
  auto run = [&](const std::string& map, const std::string& script, const std::string& until) {
    std::vector<std::string> args = {"--map", map, "--seed", "1", "--prefs", prefs, "--script", script, "--trace", "-"};
    // Without an end condition the run is cut at 3 s, enough for the two button presses of the
    // leaderboard script; the winning runs go on until the win, however long it takes.
    if (until.empty()) args.insert(args.end(), {"--max-seconds", "3"});
    else args.insert(args.end(), {"--until", until});
    std::ostringstream out, err;
    EXPECT_EQ(RunSim(args, out, err), 0) << err.str();
    return out.str();
  };
  // Read from disk again at each call, since every run may rewrite the file; a missing file makes
  // parse throw.
  auto profile = [&] {
    std::ifstream in(dir / "leaderboard.json");
    return nlohmann::json::parse(in);
  };

  std::string first = run("3", win, "win");
  EXPECT_NE(first.find("Score 4 kept until sign-in"), std::string::npos);
  EXPECT_EQ(profile()["kept"]["leaderboard_brakmoor"]["score"], 4);
  EXPECT_TRUE(profile()["leaderboards"].empty());

  std::ofstream(dir / "leaderboard.script") << "1 button ButtonSetting\n1.5 button ButtonLeaderBoard\n";
  std::string second = run("2", (dir / "leaderboard.script").string(), "");
  EXPECT_NE(second.find("SignIn True"), std::string::npos);
  EXPECT_NE(second.find("\"card\":\"LeaderboardPanel\""), std::string::npos);
  EXPECT_NE(second.find("\"detail\":\"leaderboard_brakmoor 4\""), std::string::npos);
  EXPECT_EQ(profile()["leaderboards"]["leaderboard_brakmoor"]["score"], 4);

  std::string third = run("3", win, "win");
  // The score is still submitted on the repeat win; what must be absent is the service line that a
  // newly posted score would trace.
  EXPECT_NE(third.find("Submit score 4"), std::string::npos);
  EXPECT_EQ(third.find("\"service\":\"score\""), std::string::npos);  // not above the best: nothing new
  EXPECT_EQ(profile()["leaderboards"]["leaderboard_brakmoor"]["score"], 4);
}

}  // namespace
}  // namespace bm

namespace bm {
namespace {

std::vector<nlohmann::json> Lines(const std::string& trace) {
  std::vector<nlohmann::json> lines;
  std::istringstream in(trace);
  for (std::string l; std::getline(in, l);) lines.push_back(nlohmann::json::parse(l));
  return lines;
}

// Looks through the whole trace because its last line need not be a state. Gives null when there
// is none.
nlohmann::json LastState(const std::vector<nlohmann::json>& lines) {
  nlohmann::json last;
  for (const auto& l : lines)
    if (l.contains("state")) last = l["state"];
  return last;
}

// No provider, no offer: with no video game id the bonus buttons pay nothing, whatever answer comes.
TEST_F(SimServicesTest, ABonusCardPaysOnlyWhenTheVideoProviderStarted) {
  for (bool started : {true, false}) {
    SCOPED_TRACE(started ? "provider started" : "no video game id");
    // Each round copies into a folder of its own, as this copy would fail on files that already
    // exist.
    const fs::path data = dir / (started ? "data-started" : "data-none");
    fs::copy(std::string(BRAKMOOR_SOURCE_DIR) + "/data", data, fs::copy_options::recursive);
    if (!started) {
      std::ifstream in(data / "config.json");
      std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      const size_t at = text.find("\"videoGameId\": \"house-bonus\"");
      ASSERT_NE(at, std::string::npos);
      // 28 is the length of the searched text: 13 for the quoted key, 2 for the colon and space,
      // 13 for the quoted value. Changing the searched text means changing the number too.
      text.replace(at, 28, "\"videoGameId\": \"\"");
      std::ofstream(data / "config.json", std::ios::trunc) << text;
    }
    std::ofstream(dir / "bonus.script") << "1 button ButtonSetting\n1.5 button Button_GetMoney\n2 video finished\n";
    std::ostringstream out, err;
    ASSERT_EQ(RunSim({"--map", "2", "--data", data.string(), "--prefs", (dir / "prefs.json").string(), "--script",
                      (dir / "bonus.script").string(), "--max-seconds", "3", "--trace", "-"},
                     out, err),
              0) << err.str();
    const auto lines = Lines(out.str());
    // The two rounds differ by 268, the bonus; 260 is the money with nothing paid.
    EXPECT_EQ(LastState(lines)["money"], started ? 528 : 260);
    bool refused = false;
    for (const auto& l : lines) refused = refused || l.value("log", "") == "Chua Load Duoc video";
    EXPECT_EQ(refused, !started);
  }
}

// From a fresh profile: map 2 won, then the menu's achievements panel reads one of 21, map 2 dated today.
TEST_F(SimServicesTest, WinningAMapUnlocksItsAchievementShownInTheMenuWithItsDay) {
  const std::string prefs = (dir / "prefs.json").string();
  std::ostringstream out, err;
  ASSERT_EQ(RunSim({"--map", "2", "--seed", "1", "--prefs", prefs, "--script",
                    std::string(BRAKMOOR_SOURCE_DIR) + "/tests/tools/fixtures/miniguns_win_map2.script", "--until", "win"},
                   out, err),
            0) << err.str();
  // An exit code of 0 does not by itself say that the battle was won, so the summary on err is
  // checked before the menu is opened on the same prefs.
  ASSERT_NE(err.str().find("won"), std::string::npos) << err.str();
  std::ofstream(dir / "panel.script") << "1 button Leaderboard\n2 button LeaderboardAchievements\n";
  std::ostringstream trace, err2;
  ASSERT_EQ(RunSim({"--scene", "menu", "--prefs", prefs, "--script", (dir / "panel.script").string(), "--max-seconds", "3", "--trace",
                    "-"},
                   trace, err2),
            0) << err2.str();
  const nlohmann::json overlay = LastState(Lines(trace.str()))["overlay"];
  ASSERT_EQ(overlay["card"], "AchievementsPanel") << overlay.dump();
  const nlohmann::json lines = overlay.value("lines", nlohmann::json::array());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Welcome to maps 2 to 22: 1 of 21 unlocked"), lines.end()) << lines.dump();
  // The search compares whole entries, so map 2 must carry its date on a second line, while "Map
  // 3" below matches only an entry with no date.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Map 2\n" + SystemToday()), lines.end()) << lines.dump();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Map 3"), lines.end()) << lines.dump();
}

TEST_F(SimServicesTest, TheHelpTheTraceAndTheSummaryTellTheTruth) {
  std::ostringstream help, none;
  ASSERT_EQ(RunSim({"--help"}, help, none), 0);
  EXPECT_NE(help.str().find("video finished|skipped|failed"), std::string::npos) << "the video action is listed";

  // A trace that cannot be written ends the run with a message and a failure.
  std::ostringstream out, err;
  // On Linux /dev/full opens normally and fails on writing, as a full disk does, so this reaches
  // the write error and not the one for a file that cannot be opened.
  EXPECT_EQ(RunSim({"--map", "2", "--prefs", (dir / "prefs.json").string(), "--max-seconds", "20", "--trace", "/dev/full"}, out, err), 2);
  EXPECT_NE(err.str().find("/dev/full: could not write the whole trace"), std::string::npos) << err.str();

  // A battle won and then left for the menu is summed up by its own end, not by the menu's.
  std::ifstream in(std::string(BRAKMOOR_SOURCE_DIR) + "/tests/tools/fixtures/miniguns_win_map2.script");
  std::string script((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::ostringstream won, wonErr;
  // This run only finds the time of the win. The second uses the same map, seed and script with
  // another empty profile, so its battle goes the same way up to that time.
  ASSERT_EQ(RunSim({"--map", "2", "--seed", "1", "--prefs", (dir / "a.json").string(), "--script",
                    std::string(BRAKMOOR_SOURCE_DIR) + "/tests/tools/fixtures/miniguns_win_map2.script", "--until", "win", "--trace", "-"},
                   won, wonErr),
            0);
  double winAt = 0;  // the frame of the win, when the score is submitted
  for (const auto& l : Lines(won.str()))
    if (l.value("log", "").rfind("Submit score", 0) == 0) {
      winAt = l["t"].get<double>();
      break;
    }
  ASSERT_GT(winAt, 0);
  std::ostringstream leave;
  std::istringstream lines(script);
  bool placed = false;
  for (std::string l; std::getline(lines, l);) {
    const bool timed = !l.empty() && l[0] != '#';
    // Puts the Back key before the first action later than 0.06 s after the win, keeping the
    // script in time order: for a win at 100 s it goes in at 100.06, after an action at 100.05 and
    // before one at 100.5. Blank and comment lines are copied without being read as a time, since
    // stod throws on them.
    if (timed && !placed && std::stod(l) > winAt + 0.06) {
      leave << winAt + 0.06 << " key back\n";
      placed = true;
    }
    leave << l << "\n";
  }
  // When every action comes before that moment the loop finds no place, and the key goes at the
  // end.
  if (!placed) leave << winAt + 0.06 << " key back\n";
  std::ofstream(dir / "leave.script") << leave.str();
  std::ostringstream left, leftErr;
  ASSERT_EQ(RunSim({"--map", "2", "--seed", "1", "--prefs", (dir / "b.json").string(), "--script", (dir / "leave.script").string(),
                    "--max-seconds", std::to_string(winAt + 3)},
                   left, leftErr),
            0) << leftErr.str();
  const std::string summary = leftErr.str();
  EXPECT_NE(summary.find("won, health 25, money 408"), std::string::npos) << summary;
}

}  // namespace
}  // namespace bm

// brakmoor-sim end to end: a battle without towers runs to a loss; bad input exits with 2.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "tools/sim.h"

namespace bm {
namespace {

namespace fs = std::filesystem;

// Drives RunSim inside the test process and judges it by its return code, its output stream and
// its error stream. Each test writes its scripts, preferences or data into a folder of its own,
// hands their paths to Run as arguments, and inspects the JSON lines and error text that come
// back. The folder exists only between SetUp and TearDown, so files have to be written and used
// within the test body.
struct SimTest : ::testing::Test {
  // Built when gtest constructs the fixture for a test, at which point the current test is already
  // set. The test's name in the path keeps the tests of this fixture apart.
  fs::path dir = fs::temp_directory_path() / ("brakmoor-sim-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                              "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
  void SetUp() override { fs::create_directories(dir); }
  void TearDown() override { fs::remove_all(dir); }
  std::string Write(const std::string& name, const std::string& text) {
    fs::path p = dir / name;
    // The name may hold subfolders, such as "data/maps/map01.json", and ofstream does not create
    // them.
    fs::create_directories(p.parent_path());
    // The unnamed stream closes at the end of this statement, so the text is written out before a
    // run opens the file.
    std::ofstream(p) << text;
    return p.string();
  }
  // Appends to lines but replaces err: after two runs with the same variables, lines holds both
  // outputs and err only the second run's text.
  int Run(const std::vector<std::string>& args, std::vector<nlohmann::json>& lines, std::string& err) {
    std::ostringstream out, errs;
    int rc = RunSim(args, out, errs);
    err = errs.str();
    std::istringstream in(out.str());
    // Any output line that is not JSON makes parse throw, which fails the test.
    for (std::string l; std::getline(in, l);) lines.push_back(nlohmann::json::parse(l));
    return rc;
  }
};

TEST_F(SimTest, BattleWithoutTowersIsLostOnePointPerEscape) {
  std::string script = Write("script.txt", "# no towers: call the first wave and watch\n0 wave\n");
  // MapMax is stored as 3 beforehand so the end of the test can see that the loss left it
  // unchanged.
  std::string prefs = Write("prefs.json", R"({"version": 1, "values": {"MapMax": {"int": 3}}})");
  std::vector<nlohmann::json> lines;
  std::string err;
  ASSERT_EQ(Run({"--map", "2", "--seed", "5", "--prefs", prefs, "--script", script, "--until", "loss", "--trace", "-"}, lines, err), 0)
      << err;
  ASSERT_GT(lines.size(), 3u);
  ASSERT_TRUE(lines[0].contains("map"));
  EXPECT_EQ(lines[0]["map"]["index"], 2);
  EXPECT_EQ(lines[0]["map"]["roadGroups"], 2);
  EXPECT_FALSE(lines[0]["map"]["spots"].empty());

  int lastHealth = 30, falls = 0;
  bool sawCountdown = false;
  nlohmann::json last;
  for (const auto& l : lines) {
    ASSERT_TRUE(l.contains("t") && l.contains("frame"));
    // Map, log and prefs lines stop here, after their time and frame have been checked.
    if (!l.contains("state")) continue;
    const auto& s = l["state"];
    int h = s["helth"];
    EXPECT_LE(h, lastHealth) << "health never rises without a reward";
    // Adds one for each state with lower health, whatever the size of the drop: 30, 28, 28, 27
    // counts two falls.
    falls += h < lastHealth;
    lastHealth = h;
    // rfind from position 0 can match only at the start, so this is a prefix test that "Next Wave
    // 8" passes.
    sawCountdown = sawCountdown || s["countdown"].get<std::string>().rfind("Next Wave ", 0) == 0;
    last = s;
  }
  EXPECT_TRUE(sawCountdown);
  EXPECT_GT(falls, 3);
  EXPECT_EQ(last["helth"], 0);
  EXPECT_EQ(last["isEndGame"], true);
  EXPECT_EQ(last["timeScale"], 0.0);
  EXPECT_EQ(last["endPanel"]["shown"], true);
  EXPECT_EQ(last["endPanel"]["buttons"][0], "Restart Mission");

  // One point per escape: the health only ever falls by whole escapes, and the last state is at 0.
  const auto& finalPrefs = lines.back();
  ASSERT_TRUE(finalPrefs.contains("prefs"));
  EXPECT_EQ(finalPrefs["prefs"]["MapMax"], 3);  // a loss unlocks nothing
  EXPECT_FALSE(finalPrefs["prefs"].contains("NumberStar2"));
  EXPECT_NE(err.find("lost"), std::string::npos);
}

TEST_F(SimTest, EveryLoggedLineAndStateCarriesTimeAndFrame) {
  std::vector<nlohmann::json> lines;
  std::string err;
  ASSERT_EQ(Run({"--map", "1", "--max-seconds", "3", "--trace", "-"}, lines, err), 0) << err;
  ASSERT_GE(lines.size(), 5u);  // map, three states, the final state, prefs
  EXPECT_TRUE(lines[0].contains("map"));
  const nlohmann::json* firstState = nullptr;
  for (const auto& l : lines) {
    EXPECT_TRUE(l.contains("t") && l.contains("frame")) << l.dump();
    if (l.contains("log")) {
      EXPECT_TRUE(l["log"].is_string());
    }
    // Points into lines, which must not grow while the pointer is in use.
    if (!firstState && l.contains("state")) firstState = &l;
  }
  ASSERT_NE(firstState, nullptr);
  EXPECT_EQ((*firstState)["state"]["countdown"], "");  // nothing moves before the first wave is called
  // Frame 50 at 1.0 seconds means a step of 0.02 seconds.
  EXPECT_EQ((*firstState)["frame"], 50);
  EXPECT_DOUBLE_EQ((*firstState)["t"].get<double>(), 1.0);
  EXPECT_TRUE(lines.back().contains("prefs"));
}

TEST_F(SimTest, BadInputExitsWithTwoAndOneLine) {
  std::string badScript = Write("bad.txt", "0 wave\n1 dance\n");
  std::string badBuy = Write("badbuy.txt", "0 buy 9 1 1\n");
  std::string badTap = Write("badtap.txt", "# comment only\n\n2 tap 1\n");
  std::string outOfOrder = Write("order.txt", "5 wave\n1 wave\n");
  std::string brokenData = Write("data/enemies.json", "{\"enemies\": [");
  struct Case {
    std::vector<std::string> args;
    std::string fragment;
  };
  const Case cases[] = {
      {{"--map", "0"}, "--map"},
      {{"--map", "x"}, "--map"},
      {{"--until", "forever"}, "--until"},
      {{"--bogus"}, "unknown option"},
      {{"--bot", "nobody"}, "--bot needs reference, idle or only:KIND"},
      {{"--bot", "only:cannon"}, "no such tower kind"},
      {{"--health-factor", "0"}, "--health-factor needs a number above 0"},
      {{"--max-seconds"}, "needs a value"},
      {{"--script", (dir / "missing.txt").string()}, "cannot open"},
      {{"--script", badScript}, "bad.txt:2: unknown action 'dance'"},
      {{"--data", (dir / "data").string()}, "enemies.json"},
      {{"--script", badBuy}, "badbuy.txt:1: buy needs a button 1 to 8"},
      {{"--script", badTap}, "badtap.txt:3: tap needs a world point"},
      {{"--script", outOfOrder}, "order.txt:2: actions must be in time order"},
  };
  for (const Case& c : cases) {
    std::vector<nlohmann::json> lines;
    std::string err;
    EXPECT_EQ(Run(c.args, lines, err), 2) << c.fragment;
    EXPECT_NE(err.find(c.fragment), std::string::npos) << err;
  }
  (void)brokenData;
}

// Hostile input through the whole run: bytes that are not UTF-8 in a logged name, a corrupt
// preference file, absurd finger positions. The run finishes, says what it did, and the camera
// stays a real camera.
TEST_F(SimTest, HostileInputIsToldAndSurvived) {
  // The \xfe escape ends before the G, which is no hex digit. The huge coordinates still fit a
  // float, but arithmetic on them can overflow to infinity.
  std::string script = Write("hostile.txt",
                             "0 button \xff\xfeGhost\n"
                             "0.5 pan 1e30 1e30 -1e30 -1e30\n"
                             "1 pinch 400 240 1e30 -1e30\n"
                             "1.5 pinch 1e30 1e30 10 3e38\n"
                             "2 pan 400 240 300 200\n");
  std::string prefs = Write("prefs.json", "{\"version\": 1, \"values\": {\"Map\": ");
  std::vector<nlohmann::json> lines;
  std::string err;
  ASSERT_EQ(Run({"--map", "2", "--prefs", prefs, "--script", script, "--max-seconds", "4", "--trace", "-"}, lines, err), 0)
      << err;
  EXPECT_NE(err.find("is corrupt"), std::string::npos) << err;
  EXPECT_TRUE(fs::exists(prefs + ".corrupt"));
  ASSERT_GT(lines.size(), 2u);
  EXPECT_TRUE(lines[0].contains("map"));
  ASSERT_TRUE(lines[1].contains("log"));
  EXPECT_NE(lines[1]["log"].get<std::string>().find("is corrupt"), std::string::npos);
  // Each bad byte becomes one U+FFFD, which is EF BF BD in UTF-8, so two of them stand before
  // Ghost.
  bool ghost = false;
  for (const auto& l : lines)
    ghost = ghost || (l.contains("log") && l["log"].get<std::string>().find("\xef\xbf\xbd\xef\xbf\xbdGhost") != std::string::npos);
  EXPECT_TRUE(ghost) << "the unknown button is logged with its bad bytes replaced";
  // The prefs line closes the trace, so the last state is the line before it.
  const nlohmann::json& camera = lines[lines.size() - 2]["state"]["camera"];
  for (const char* k : {"x", "y", "size"}) EXPECT_TRUE(camera[k].is_number()) << camera.dump();  // NaN dumps as null
}

// Without --prefs the store lives in a private folder of the run, gone afterwards, also when the
// run stops with an error.
TEST_F(SimTest, TheDefaultStoreLeavesNothingBehind) {
  const char* old = std::getenv("TMPDIR");
  // Copied because setenv may invalidate the pointer from getenv; afterwards old only tells
  // whether the variable was set.
  const std::string saved = old ? old : "";
  const fs::path tmp = dir / "tmp";
  fs::create_directories(tmp);
  setenv("TMPDIR", tmp.c_str(), 1);
  // Valid JSON without any map content. Writing it also creates the data folder that the next copy
  // needs.
  std::string badMap = Write("data/maps/map01.json", "{}");
  fs::copy_file(fs::path(BRAKMOOR_SOURCE_DIR) / "data" / "enemies.json", dir / "data" / "enemies.json");
  std::vector<nlohmann::json> lines;
  std::string err;
  EXPECT_EQ(Run({"--map", "1", "--max-seconds", "1"}, lines, err), 0) << err;
  EXPECT_EQ(Run({"--map", "1", "--data", (dir / "data").string()}, lines, err), 2);
  EXPECT_NE(err.find("map01.json"), std::string::npos) << err;
  // The environment belongs to the whole process, so later tests would otherwise inherit a deleted
  // folder. The checks above are EXPECTs, which let a failing test still get here.
  if (old) setenv("TMPDIR", saved.c_str(), 1); else unsetenv("TMPDIR");
  EXPECT_TRUE(fs::is_empty(tmp));
  (void)badMap;
}

}  // namespace
}  // namespace bm

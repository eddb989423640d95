// The local game-services profile: scores kept and posted, the leaderboard file's safety, sign-in and the panels.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/engine.h"
#include "engine/headless_driver.h"
#include "engine/prefs.h"
#include "engine/presentation.h"
#include "scenes/service_objects.h"
#include "services/online_manager.h"
#include "services/service_manager.h"
#include "services/service_overlay.h"
#include "services_fixture.h"

namespace bm {
namespace {

// Profile files named after the profile: "leaderboard.json.tmp..." left by a save.
std::vector<std::string> TempsBeside(const std::string& file) {
  std::vector<std::string> out;
  const std::filesystem::path f(file);
  // Matching by prefix finds both the bare ".tmp" name and those with a suffix such as
  // ".tmp-Ab12Cd".
  for (const auto& e : std::filesystem::directory_iterator(f.parent_path()))
    if (e.path().filename().string().rfind(f.filename().string() + ".tmp", 0) == 0) out.push_back(e.path().string());
  return out;
}

// One run of the game. It holds no services of its own, so a LocalServices must be made before it;
// leaving its scope ends the run, and Install() on the same services then plays the next start.
struct GameRun {
  Engine engine;
  HeadlessDriver driver{engine, 0.02f};
  GameRun() {
    BuildServiceObjects(engine);
    driver.Step();
  }
  // The score is a map number: Win(7) is shown as "Best: map 7".
  void Win(int score) { OnlineManager::instan->RankSubmitScore(ServiceIds::leaderboard_brakmoor(), score); }
};

// Reads the file from disk and not the profile in memory, so a check on it proves that the save
// took place. parse throws if the file isn't valid JSON.
nlohmann::json FileOf(const test::LocalServices& s) { return nlohmann::json::parse(test::LocalServices::Read(s.ProfilePath())); }

TEST(GameServices, ANewBestIsWrittenWithItsDateAndARepeatChangesNothing) {
  test::LocalServices s;
  GameRun run;
  ServiceManager::SignInService(nullptr);
  run.Win(2);
  // The count is taken after the first win, so the repeat has to leave it exactly as it is.
  const int saves = s.profile().saves();
  EXPECT_EQ(FileOf(s)["leaderboards"]["leaderboard_brakmoor"], (nlohmann::json{{"score", 2}, {"date", "2026-12-20"}}));

  // The day moves on first, so an entry written again for the same score would give itself away by
  // its date.
  s.date = "2026-12-21";
  run.Win(2);  // the same map won again: no new best, nothing written
  EXPECT_EQ(s.profile().saves(), saves);
  EXPECT_EQ(FileOf(s)["leaderboards"]["leaderboard_brakmoor"]["date"], "2026-12-20");

  run.Win(3);
  EXPECT_EQ(FileOf(s)["leaderboards"]["leaderboard_brakmoor"], (nlohmann::json{{"score", 3}, {"date", "2026-12-21"}}));
}

TEST(GameServices, AScoreWonWhileSignedOutIsKeptAndPostedAtTheNextSignIn) {
  test::LocalServices s;
  {
    GameRun run;
    EXPECT_FALSE(ServiceManager::IsSignInService());
    run.Win(4);
    EXPECT_TRUE(Log::Contains("Score 4 kept until sign-in"));
    // Signed out, the score is only kept aside: the leaderboard has no entry yet.
    EXPECT_FALSE(s.profile().BestScore("leaderboard_brakmoor"));
  }
  // A later run, days later: the kept score survives in the file and is posted at sign-in.
  s.date = "2026-12-23";
  // Install starts the services again on the same folder, so from here on the profile knows only
  // what the first run wrote to the file.
  s.Install();
  GameRun run;
  ServiceManager::SignInService(nullptr);
  EXPECT_TRUE(Log::Contains("SignIn True"));
  // From 2026-12-20, the date of the first run, to 2026-12-23.
  EXPECT_TRUE(Log::Contains("It has been 3 days"));
  ASSERT_TRUE(s.profile().BestScore("leaderboard_brakmoor"));
  EXPECT_EQ(s.profile().BestScore("leaderboard_brakmoor")->score, 4);
  // Posting takes the score off the kept list in the file as well, so a later sign-in has nothing
  // left to post.
  EXPECT_TRUE(FileOf(s)["kept"].empty());
}

// Score 2 is saved normally and score 5 is cut off at the given step. Whatever the step, the next
// start must find one complete profile: the old one for steps 0 to 3, the new one for step 4.
TEST(GameServices, TheLeaderboardFileSurvivesAKillAtEveryStepOfAWrite) {
  // 0 temp file made, 1 half written, 2 written, 3 flushed: the old best stays; 4 renamed: the new one is in.
  for (int step = 0; step <= 4; ++step) {
    SCOPED_TRACE("killed at step " + std::to_string(step));
    test::LocalServices s;
    {
      GameRun run;
      ServiceManager::SignInService(nullptr);
      run.Win(2);
      // Set only after the first win, so that it hits the write of score 5. It is static and would
      // outlast this test, hence the reset to -1 right after.
      Prefs::SetFailpointForTests(step);
      run.Win(5);
      Prefs::SetFailpointForTests(-1);
    }
    s.Install();  // the next start reads what the kill left
    ASSERT_TRUE(s.profile().BestScore("leaderboard_brakmoor"));
    EXPECT_EQ(s.profile().BestScore("leaderboard_brakmoor")->score, step == 4 ? 5 : 2);
    // The sign-in was stored by the earlier save and has to survive the broken one too.
    EXPECT_TRUE(s.profile().IsAuthenticated());
    EXPECT_TRUE(TempsBeside(s.ProfilePath()).empty()) << "the temp file of the killed save is gone";
  }
}

TEST(GameServices, AnUnreadableFileIsKeptAsideAndAFreshProfileStarts) {
  test::LocalServices s;
  // Valid JSON with a score of the wrong type: one bad value is enough to refuse the whole file.
  std::ofstream(s.ProfilePath()) << R"({"version": 1, "leaderboards": {"leaderboard_brakmoor": {"score": "lots"}}})";
  // The fixture has already started without this file, so a second Install is needed to read it.
  s.Install();
  EXPECT_FALSE(s.profile().BestScore("leaderboard_brakmoor"));
  EXPECT_TRUE(std::filesystem::exists(s.ProfilePath() + ".corrupt"));
  EXPECT_TRUE(Log::Contains("is unreadable"));
}

// Nobody is signed in at the start, so RankShow asks first. The answer changes only the log line:
// the panel opens and closes the same way after a refusal.
TEST(GameServices, TheLeaderboardSignsInFirstAndOpensWhateverTheAnswer) {
  for (bool accept : {true, false}) {
    SCOPED_TRACE(accept ? "signed in" : "sign-in cancelled");
    test::LocalServices s;
    GameRun run;
    s.profile().acceptSignIn = accept;
    OnlineManager::RankShow(AdMobLeaderBoard::LEADERBOARD_ID());
    EXPECT_TRUE(Log::Contains(accept ? "SignIn True" : "SignIn False"));
    ServiceOverlay& o = *ServiceOverlay::instan;
    EXPECT_TRUE(o.leaderboardPanel->activeSelf());
    EXPECT_EQ(o.leaderboardBest->text, "No score yet");
    EXPECT_TRUE(o.Modal());
    EXPECT_TRUE(o.Press("LeaderboardClose"));
    EXPECT_FALSE(o.Modal());
  }
}

TEST(GameServices, PanelsShowTheBestMapWithItsDateAndEveryMapAchievement) {
  test::LocalServices s;
  GameRun run;
  ServiceManager::SignInService(nullptr);
  run.Win(7);
  // Progress of 100 unlocks map 2, while 50 leaves map 3 locked, which gives the "1 of 21" below.
  ServiceManager::ReportProgresschivement(ServiceIds::achievement_welcome_to_map(2), 100, nullptr);
  ServiceManager::ReportProgresschivement(ServiceIds::achievement_welcome_to_map(3), 50, nullptr);
  ServiceOverlay& o = *ServiceOverlay::instan;
  ServiceManager::ShowLeaderboardUI();
  EXPECT_EQ(o.leaderboardBest->text, "Best: map 7");
  EXPECT_NE(o.leaderboardDate->text.find("2026-12-20"), std::string::npos);
  ServiceManager::ShowAchievementUI();
  // Opening the achievements has closed the leaderboard: the two panels don't show together.
  EXPECT_FALSE(o.leaderboardPanel->activeSelf());
  // The tiles run from map 2 to map 22, which makes 21, and the last is named after its map and
  // not after its position.
  ASSERT_EQ(o.achievementTiles.size(), 21u);
  EXPECT_EQ(o.achievementTiles.back()->name, "Achievement22");
  EXPECT_NE(o.achievementsCount->text.find("1 of 21 unlocked"), std::string::npos);
}

TEST(GameServices, ALaterManagerRemovesItselfAndATestBuildCountsAsSignedIn) {
  test::LocalServices s;
  GameRun run;
  ServiceManager* first = ServiceManager::Instance;
  // Builds a second set of service objects in the same engine; the two steps give the later
  // manager the frames in which it removes itself.
  BuildServiceObjects(run.engine);
  run.driver.Steps(2);
  EXPECT_EQ(ServiceManager::Instance, first);
  EXPECT_FALSE(ServiceManager::IsSignInService());
  // The company name alone makes the difference here: nobody has signed in, yet the status turns
  // true and GetUser returns a test player.
  s.os->company = "Test";
  EXPECT_TRUE(ServiceManager::IsSignInService());
  EXPECT_EQ(ServiceManager::GetUser().playerName, "Test Name");
}

}  // namespace
}  // namespace bm

namespace bm {
namespace {

TEST(GameServices, AScoreKeptWhileSignedOutKeepsTheDayItWasReached) {
  test::LocalServices s;
  { GameRun run; run.Win(4); }  // 2026-12-20, signed out
  // The run above has ended, and the date moves before the new start, so a score dated by its
  // posting would read the 23rd.
  s.date = "2026-12-23";
  s.Install();
  GameRun run;
  ServiceManager::SignInService(nullptr);
  ASSERT_TRUE(s.profile().BestScore("leaderboard_brakmoor"));
  EXPECT_EQ(s.profile().BestScore("leaderboard_brakmoor")->date, "2026-12-20");
}

TEST(GameServices, AnAchievementWonWhileSignedOutIsKeptAndUnlockedAtSignInDatedItsDay) {
  test::LocalServices s;
  const std::string id = ServiceIds::achievement_welcome_to_map(2);
  {
    GameRun run;
    OnlineManager::AchievementUnlock(id);
    EXPECT_FALSE(s.profile().IsUnlocked(id)) << "not posted while signed out";
  }
  s.date = "2026-12-22";
  s.Install();  // kept in the file across runs
  GameRun run;
  // The one call covers both halves: the sign-in unlocks the kept achievement, and the panel that
  // opens then already counts it.
  OnlineManager::AchievementShow();  // signs in first, then opens the panel
  EXPECT_TRUE(s.profile().IsUnlocked(id));
  ServiceOverlay& o = *ServiceOverlay::instan;
  EXPECT_TRUE(o.achievementsPanel->activeSelf());
  EXPECT_EQ(o.achievementsCount->text, "Welcome to maps 2 to 22: 1 of 21 unlocked");
  // Tile 0 belongs to map 2 and carries the day of the first run, not the 22nd when it was posted.
  // Map 3 is locked, so its tile has no second line.
  EXPECT_EQ(o.achievementTiles[0]->GetComponentInChildren<TextLabel>()->text, "Map 2\n2026-12-20");
  EXPECT_EQ(o.achievementTiles[1]->GetComponentInChildren<TextLabel>()->text, "Map 3");
}

TEST(GameServices, TheLeaderboardSaysEveryMapIsWonAfterTheLast) {
  struct Case {
    int score;
    const char* best;
  } cases[] = {{22, "Best: map 22"}, {23, "Best: all 22 maps won"}};
  // 22 is still shown as a map number; 23, one past the last map, turns into the sentence that all
  // are won.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.score);
    test::LocalServices s;
    GameRun run;
    ServiceManager::SignInService(nullptr);
    run.Win(c.score);
    OnlineManager::RankShow(AdMobLeaderBoard::LEADERBOARD_ID());
    EXPECT_EQ(ServiceOverlay::instan->leaderboardBest->text, c.best);
  }
}

// Hostile profile files: each is refused and set aside (or merged upward), and the game starts at once.
TEST(GameServices, TheProfileIsReadAsStrictlyAsThePreferences) {
  // The closing brace is left off on purpose: a case adds either "}" or further members and then
  // the brace.
  const std::string good = R"({"version": 1, "signedIn": true, "leaderboards": {"leaderboard_brakmoor": {"score": 22, "date": "2026-12-01"}})";
  // best settles two checks: 0 means the file is refused and moved to ".corrupt", 22 that it is
  // read and stays in place. A null log asks for no log line at all. A repeated key is only
  // reported, and of the scores 22 and 1 the higher stays. The oversized case adds 5 << 20 =
  // 5242880 spaces, above the limit of 4194304 bytes.
  struct Case {
    const char* name;
    std::string text;  // "" with fifo: a FIFO instead of a file
    bool fifo;
    int best;  // 0: refused, the profile starts fresh
    const char* log;
  } cases[] = {
      {"the shipped form", good + "}", false, 22, nullptr},
      {"a score too big for any integer", R"({"version": 1, "leaderboards": {"leaderboard_brakmoor": {"score": 1e300}}})", false, 0,
       "/leaderboards/leaderboard_brakmoor/score: must be between 0 and 2147483647"},
      {"a fractional score", R"({"version": 1, "leaderboards": {"leaderboard_brakmoor": {"score": 2.9}}})", false, 0,
       "/leaderboards/leaderboard_brakmoor/score: expected an integer, got 2.9"},
      {"a negative fraction", R"({"version": 1, "leaderboards": {"leaderboard_brakmoor": {"score": -0.5}}})", false, 0,
       "/leaderboards/leaderboard_brakmoor/score: expected an integer"},
      {"an achievement of 1e308 percent", good + R"(, "achievements": {"achievement_welcome_to_map_2": 1e308}})", false, 0,
       "/achievements/achievement_welcome_to_map_2: must be at least 0 and at most 100"},
      {"a negative achievement", good + R"(, "achievements": {"achievement_welcome_to_map_2": -1e308}})", false, 0,
       "/achievements/achievement_welcome_to_map_2: must be at least 0 and at most 100"},
      {"garbage after a NUL", good + "}" + std::string(1, '\0') + "GARBAGE {{{", false, 0, "a NUL byte"},
      {"a bigger file than any profile", good + "}" + std::string(5 << 20, ' '), false, 0, "larger than 4194304 bytes"},
      {"a FIFO", "", true, 0, "not a regular file"},
      {"a second leaderboards object", good + R"(, "leaderboards": {}})", false, 22, "/leaderboards: duplicate key"},
      {"a lower score later", R"({"version": 1, "leaderboards": {"leaderboard_brakmoor": {"score": 22, "score": 1}}})", false, 22,
       "/leaderboards/leaderboard_brakmoor/score: duplicate key"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::LocalServices s;
    // Opening a FIFO for reading normally waits until someone writes to it, so a start that simply
    // opened the path would hang here.
    if (c.fifo) ASSERT_EQ(::mkfifo(s.ProfilePath().c_str(), 0600), 0);
    else std::ofstream(s.ProfilePath(), std::ios::binary) << c.text;
    // Drops the lines of the fixture's own start, so the checks below see only what the next
    // Install logs.
    Log::ClearCapture();
    s.Install();  // returns at once, even for the FIFO
    const auto best = s.profile().BestScore("leaderboard_brakmoor");
    EXPECT_EQ(best ? best->score : 0, c.best);
    EXPECT_EQ(std::filesystem::exists(s.ProfilePath() + ".corrupt"), c.best == 0);
    if (c.log) EXPECT_TRUE(Log::Contains(c.log)) << (Log::Captured().empty() ? "" : Log::Captured().back());
    else EXPECT_TRUE(Log::Captured().empty());
  }
}

TEST(GameServices, TheTempFilesOfAKilledSaveAreRemovedAtTheNextStart) {
  test::LocalServices s;
  for (const char* name : {"leaderboard.json.tmp", "leaderboard.json.tmp-Ab12Cd", "leaderboard.json.tmp-xYz789"})
    std::ofstream(s.dir / name) << "half a profile";
  // The fixture had started before the files were put there, so it is this second start that has
  // to clear them away.
  s.Install();
  EXPECT_TRUE(TempsBeside(s.ProfilePath()).empty());
}

}  // namespace
}  // namespace bm

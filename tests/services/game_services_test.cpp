// The local game-services profile: scores kept and posted, the leaderboard file's safety, sign-in and the panels.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/engine.h"
#include "engine/headless_driver.h"
#include "engine/prefs.h"
#include "scenes/service_objects.h"
#include "services/online_manager.h"
#include "services/service_manager.h"
#include "services/service_overlay.h"
#include "services_fixture.h"

namespace bm {
namespace {

// One run of the game without the battle screen. It needs a LocalServices built before it, and
// since that object lives outside, a test can end one run and start another on the same profile
// file.
struct GameRun {
  Engine engine;
  HeadlessDriver driver{engine, 0.02f};
  GameRun() {
    BuildServiceObjects(engine);
    driver.Step();
  }
  // Goes through the static manager, as the game does. The score is the number of the map won,
  // which the panel shows as "Best: map 7" for 7.
  void Win(int score) { OnlineManager::instan->RankSubmitScore(ServiceIds::leaderboard_brakmoor(), score); }
};

// Parses the file on disk, so these checks see what was really saved and not what the profile
// holds in memory.
nlohmann::json FileOf(const test::LocalServices& s) { return nlohmann::json::parse(test::LocalServices::Read(s.ProfilePath())); }

TEST(GameServices, ANewBestIsWrittenWithItsDateAndARepeatChangesNothing) {
  test::LocalServices s;
  GameRun run;
  // Sign-in comes first, because a score won while signed out is only kept and does not become the
  // best.
  ServiceManager::SignInService(nullptr);
  run.Win(2);
  const int saves = s.profile().saves();
  EXPECT_EQ(FileOf(s)["leaderboards"]["leaderboard_brakmoor"], (nlohmann::json{{"score", 2}, {"date", "2026-12-20"}}));

  // The date moves on before the repeat, so a needless rewrite would show in the file as well as
  // in the save counter.
  s.date = "2026-12-21";
  run.Win(2);  // the same map won again: no new best, nothing written
  EXPECT_EQ(s.profile().saves(), saves);
  EXPECT_EQ(FileOf(s)["leaderboards"]["leaderboard_brakmoor"]["date"], "2026-12-20");

  run.Win(3);
  EXPECT_EQ(FileOf(s)["leaderboards"]["leaderboard_brakmoor"], (nlohmann::json{{"score", 3}, {"date", "2026-12-21"}}));
}

// The score passes through two states: while signed out it is stored as kept and BestScore stays
// empty; at sign-in it becomes the best and the kept entry is removed, so it is not left to be
// posted again.
TEST(GameServices, AScoreWonWhileSignedOutIsKeptAndPostedAtTheNextSignIn) {
  test::LocalServices s;
  {
    GameRun run;
    EXPECT_FALSE(ServiceManager::IsSignInService());
    run.Win(4);
    EXPECT_TRUE(Log::Contains("Score 4 kept until sign-in"));
    EXPECT_FALSE(s.profile().BestScore("leaderboard_brakmoor"));
  }
  // A later run, days later: the kept score survives in the file and is posted at sign-in.
  s.date = "2026-12-23";
  // Installing again makes the services start from the file, so the score of 4 can only come from
  // what the first run saved. The date moved from 2026-12-20 to 2026-12-23, hence the three days
  // in the log.
  s.Install();
  GameRun run;
  ServiceManager::SignInService(nullptr);
  EXPECT_TRUE(Log::Contains("SignIn True"));
  EXPECT_TRUE(Log::Contains("It has been 3 days"));
  ASSERT_TRUE(s.profile().BestScore("leaderboard_brakmoor"));
  EXPECT_EQ(s.profile().BestScore("leaderboard_brakmoor")->score, 4);
  EXPECT_TRUE(FileOf(s)["kept"].empty());
}

TEST(GameServices, TheLeaderboardFileSurvivesAKillAtEveryStepOfAWrite) {
  // 0 temp file made, 1 half written, 2 written, 3 flushed: the old best stays; 4 renamed: the new one is in.
  for (int step = 0; step <= 4; ++step) {
    SCOPED_TRACE("killed at step " + std::to_string(step));
    test::LocalServices s;
    {
      GameRun run;
      ServiceManager::SignInService(nullptr);
      // A best of 2 is safely on disk before the failpoint is set, so each step interrupts the
      // replacement of an existing file.
      run.Win(2);
      Prefs::SetFailpointForTests(step);
      run.Win(5);
      // The failpoint is static and outlives this run, so it is switched off before anything else
      // writes.
      Prefs::SetFailpointForTests(-1);
    }
    s.Install();  // the next start reads what the kill left
    ASSERT_TRUE(s.profile().BestScore("leaderboard_brakmoor"));
    // Either the complete old file or the complete new one must be read: 2 for steps 0 to 3, and 5
    // only once the rename is done. The sign-in state has to survive too, and no temporary file
    // may remain.
    EXPECT_EQ(s.profile().BestScore("leaderboard_brakmoor")->score, step == 4 ? 5 : 2);
    EXPECT_TRUE(s.profile().IsAuthenticated());
    EXPECT_FALSE(std::filesystem::exists(s.ProfilePath() + ".tmp"));
  }
}

TEST(GameServices, AnUnreadableFileIsKeptAsideAndAFreshProfileStarts) {
  test::LocalServices s;
  // This is valid JSON with a score of the wrong type, so it tests the check of the contents and
  // not just the parser.
  std::ofstream(s.ProfilePath()) << R"({"version": 1, "leaderboards": {"leaderboard_brakmoor": {"score": "lots"}}})";
  s.Install();
  EXPECT_FALSE(s.profile().BestScore("leaderboard_brakmoor"));
  EXPECT_TRUE(std::filesystem::exists(s.ProfilePath() + ".corrupt"));
  EXPECT_TRUE(Log::Contains("is unreadable"));
}

TEST(GameServices, TheLeaderboardSignsInFirstAndOpensWhateverTheAnswer) {
  for (bool accept : {true, false}) {
    SCOPED_TRACE(accept ? "signed in" : "sign-in cancelled");
    test::LocalServices s;
    GameRun run;
    // The answer is set before RankShow, which signs in on its own when needed. A refusal is
    // logged, yet the panel still opens.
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
  ServiceManager::ReportProgresschivement(ServiceIds::achievement_welcome_to_map(2), 100, nullptr);
  // Progress of 50 does not unlock an achievement while 100 does, so the two reports give a count
  // of 1 of 21.
  ServiceManager::ReportProgresschivement(ServiceIds::achievement_welcome_to_map(3), 50, nullptr);
  ServiceOverlay& o = *ServiceOverlay::instan;
  ServiceManager::ShowLeaderboardUI();
  EXPECT_EQ(o.leaderboardBest->text, "Best: map 7");
  EXPECT_NE(o.leaderboardDate->text.find("2026-12-20"), std::string::npos);
  ServiceManager::ShowAchievementUI();
  // Opening the achievements hides the leaderboard, so the two panels are not shown together.
  EXPECT_FALSE(o.leaderboardPanel->activeSelf());
  // The size check is fatal because back() on an empty list is undefined.
  ASSERT_EQ(o.achievementTiles.size(), 21u);
  EXPECT_EQ(o.achievementTiles.back()->name, "Achievement22");
  EXPECT_NE(o.achievementsCount->text.find("1 of 21 unlocked"), std::string::npos);
}

TEST(GameServices, ALaterManagerRemovesItselfAndATestBuildCountsAsSignedIn) {
  test::LocalServices s;
  GameRun run;
  ServiceManager* first = ServiceManager::Instance;
  // A second set of service objects is built in the same engine, and two frames give the later
  // manager time to remove itself. Instance must still point to the first.
  BuildServiceObjects(run.engine);
  run.driver.Steps(2);
  EXPECT_EQ(ServiceManager::Instance, first);
  EXPECT_FALSE(ServiceManager::IsSignInService());
  // The company name alone makes the sign-in check true here, without any call to SignInService,
  // and GetUser then returns a test player.
  s.os->company = "Test";
  EXPECT_TRUE(ServiceManager::IsSignInService());
  EXPECT_EQ(ServiceManager::GetUser().playerName, "Test Name");
}

}  // namespace
}  // namespace bm

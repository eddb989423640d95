// OnlineManager: the names the rest of the game calls for the leaderboard, achievements, sign-in,
// the store rating, the maker's other games, the social page and the installed-app check.
#pragma once

#include <string>
#include <vector>

#include "engine/singleton.h"

namespace bm {

class OnlineManager : public Singleton<OnlineManager> {
 public:
  // Every score this run's battles submitted (read by tests and tools).
  struct Score {
    std::string leaderboardId;
    long long score;
  };
  std::vector<Score> submitted;

  void Awake() override { ClaimInstan(true); }
  void RankSubmitScore(const std::string& leaderboardId, long long score);

  static void RankShow(const std::string& leaderboardId);
  static void AchievementUnlock(const std::string& idUnlock);
  static void AchievementShow();
  static void ConnectGoogle();
  static bool IsConnectGoogle();
  // Opens the store page of the app idRate (only the game's own page is configured).
  static void Rate(const std::string& idRate);
  static void MoreGame();
  static void FaceBook();
  static bool checkPackageAppIsPresent(const std::string& package);
  static void IntertitisalShow(const std::string& /*idBannerFull*/) {}
  static void IntertitisalLoad(const std::string& /*idBannerFull*/) {}
  static void Share(const std::string& /*linkShare*/) {}
};

}  // namespace bm

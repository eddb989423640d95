// Game services: the leaderboard score submission (the desktop profile arrives with the services).
#pragma once

#include <string>
#include <vector>

#include "engine/log.h"
#include "engine/singleton.h"

namespace bm {

class OnlineManager : public Singleton<OnlineManager> {
 public:
  struct Score {
    std::string leaderboardId;
    long long score;
  };
  std::vector<Score> submitted;

  void Awake() override { ClaimInstan(true); }
  void RankSubmitScore(const std::string& leaderboardId, long long score) {
    submitted.push_back({leaderboardId, score});
    Log::Write("Submit score " + std::to_string(score));
  }
};

}  // namespace bm

// ServiceManager: the wrapper around the game-services platform (set-up, sign-in, scores,
// achievements, events and the leaderboard and achievement screens), with the leaderboard and
// achievement ids.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/component.h"

namespace bm {

using BoolCallback = std::function<void(bool)>;

// The game-services ids, read from the configuration.
struct ServiceIds {
  static std::string leaderboard_brakmoor();
  static std::string achievement_welcome_to_brakmoor();
  // achievement_welcome_to_map_2 to _22; "" outside that range.
  static std::string achievement_welcome_to_map(int map);
};

// The one leaderboard: the highest unlocked map.
struct AdMobLeaderBoard {
  static std::string LEADERBOARD_ID() { return ServiceIds::leaderboard_brakmoor(); }
};

class ServiceManager : public Component {
 public:
  static inline ServiceManager* Instance = nullptr;
  ~ServiceManager() override;

  // A player record for test builds.
  struct LocalUser {
    std::string playerName, playerId;
    bool authenticated() const { return true; }
    bool underage() const { return false; }
    const std::string& userName() const { return playerName; }
    const std::string& id() const { return playerId; }
  };

  // The first copy becomes Instance, sets the platform up and survives scene changes; a later one removes itself.
  void Awake() override;
  void OnDestroy() override;

  void Init();
  void SignIn(BoolCallback onSuccess);
  bool IsSignIn() const;

  static void SignInService(BoolCallback onSuccess);
  static bool IsSignInService();
  // Posts the score when signed in; a score reported while signed out is kept and posted at the next sign-in.
  static void ReportScore(const std::string& idLeaderboard, int64_t score, BoolCallback callBack);
  // Posts the progress when signed in; progress reported while signed out is kept and posted at the next sign-in.
  static void ReportProgresschivement(const std::string& achievementID, double progress, BoolCallback callBack);
  static void IncrementingAchievement(const std::string& achievementID, int steps, BoolCallback callBack);
  static void RecordingEvent(const std::string& eventID, uint32_t step);
  // Opens the leaderboard (the game's own panel on the desktop), signing in first if needed.
  static void ShowLeaderboardUI();
  static void ShowAchievementUI();
  static void SignOut();
  // In a test build a LocalUser "Test Name"; otherwise the signed-in local player.
  static LocalUser GetUser();

 private:
  void PostSignIn();
  static void OpenScreen(bool leaderboard);
};

}  // namespace bm

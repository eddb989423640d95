// The local stand-ins used on the desktop and headless: house-card adverts, the bonus card, a local
// game-services profile with its leaderboard file, a share that shows the saved file, and a headless
// operating system that only records what it was asked.
#pragma once

#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/services.h"

namespace bm {

// Full-screen adverts as the game's own house cards. With cards off nothing ever loads.
class LocalInterstitial : public InterstitialProvider {
 public:
  explicit LocalInterstitial(bool houseCards = true) : houseCards_(houseCards) {}
  void Initialize(const std::string& appId) override { appId_ = appId; }
  void Load(const std::string& unitId) override;
  bool IsLoaded() const override { return loaded_; }
  void Show() override;
  bool IsShowing() const override { return showing_; }
  bool showing() const { return showing_; }
  int shownCount() const { return shown_; }
  // Closes a shown card (the presenter's close does the same).
  void Close();

 private:
  bool houseCards_;
  std::string appId_;
  bool loaded_ = false, showing_ = false;
  int shown_ = 0;
};

// Rewarded videos as the local bonus card. Answers queued with AnswerNext are given to the next
// shows at once, without a card (the simulator's "video" action, tests).
class LocalVideo : public VideoProvider {
 public:
  bool IsSupported() const override { return true; }
  bool IsInitialized() const override { return initialized_; }
  void Initialize(const std::string& gameId, bool testMode) override;
  // Only a started provider has a video ready.
  bool IsReady() const override { return ready && initialized_; }
  void Show(std::function<void(VideoResult)> done) override;
  void AnswerNext(VideoResult result) { queued_.push_back(result); }
  // A shown card still waiting for its answer.
  bool showing() const { return static_cast<bool>(pending_); }
  bool IsShowing() const override { return showing(); }
  // Answers the shown card (the presenter's answer does the same); ignored when none is shown.
  void Answer(VideoResult result);
  bool ready = true;

 private:
  bool initialized_ = false;
  std::deque<VideoResult> queued_;
  std::function<void(VideoResult)> pending_;
};

// What the profile file holds. An achievement's progress is in percent, dated the day it was last raised.
struct ProfileProgress {
  double percent = 0;
  std::string date;
};
struct ProfileContent {
  bool signedIn = false;
  std::string lastPlayed;
  std::map<std::string, ScoreEntry> best, kept;
  std::map<std::string, ProfileProgress> progress, keptProgress;
};
// Reads a profile's text: nothing, with error ("<file>: <pointer>: <reason>"), when it is refused;
// `warnings` gets one line per key found twice (merged so that nothing goes down).
std::optional<ProfileContent> ParseProfile(const std::string& text, const std::string& file, std::string& error,
                                           std::vector<std::string>* warnings = nullptr);

// The local player's profile: signed in or not, the last day played, the best score of each
// leaderboard with its date, achievements with the day each was reached, and scores and progress
// kept while signed out. Saved as JSON at `path` (none: in memory) the way the preference store
// saves itself; it is read through the data kit (regular files of bounded size, one JSON value,
// every number in range), and a file it refuses is kept aside and the profile starts fresh, with
// one log line. A key twice is merged so that no score or progress goes down, with a warning.
class LocalGameServices : public GameServicesClient {
 public:
  explicit LocalGameServices(std::string path = "");
  bool IsInitialized() const override { return initialized_; }
  void Initialize() override;
  bool IsAuthenticated() const override { return p_.signedIn; }
  void Authenticate(BoolCallback done) override;
  std::optional<int> DaysSinceLastPlayed() override { return days_; }
  void ReportScore(const std::string& leaderboardId, int64_t score, BoolCallback done) override;
  void ReportProgress(const std::string& achievementId, double percent, BoolCallback done) override;
  void IncrementAchievement(const std::string& achievementId, int steps, BoolCallback done) override;
  void RecordEvent(const std::string& eventId, uint32_t steps) override;
  void SignOut() override;
  std::optional<ScoreEntry> BestScore(const std::string& leaderboardId) const override;
  bool IsUnlocked(const std::string& achievementId) const override;
  std::optional<std::string> UnlockedOn(const std::string& achievementId) const override;
  bool ShowLeaderboardScreen() override { return false; }
  bool ShowAchievementsScreen() override { return false; }
  void KeepScore(const std::string& leaderboardId, int64_t score) override;
  void KeepProgress(const std::string& achievementId, double percent) override;
  const std::string& path() const { return path_; }
  // The number of times the file was written (a report that is no new best writes nothing).
  int saves() const { return saves_; }
  // Sign-in answer of the next Authenticate (a player who cancels answers false).
  bool acceptSignIn = true;

 private:
  void Load();
  bool Save();
  bool Post(const std::string& leaderboardId, const ScoreEntry& entry);
  std::string path_;
  bool initialized_ = false;
  ProfileContent p_;
  std::optional<int> days_;
  std::map<std::string, int64_t> events_;
  int saves_ = 0;
};

// A share without a share sheet: the game shows the saved file's path (the presenter).
class LocalShare : public ShareSheet {
 public:
  bool Share(const ShareRequest& request) override;
  int sharedCount() const { return count_; }
  const ShareRequest& last() const { return last_; }

 private:
  int count_ = 0;
  ShareRequest last_;
};

// The operating system of tests and the simulator: nothing is installed, addresses are recorded,
// not opened; the network answer is settable.
class HeadlessOs : public OsBridge {
 public:
  std::vector<std::string> InstalledPackages() override { return installed; }
  bool LaunchPackage(const std::string& package) override;
  bool OpenUrl(const std::string& url) override;
  void Quit() override;
  bool IsNetworkReachable() override { return network; }
  std::string CompanyName() override { return company; }

  std::vector<std::string> installed;
  std::vector<std::string> opened;  // every address handed over, in order
  bool network = true;
  bool quitRequested = false;
  std::string company;
};

// Days from one YYYY-MM-DD date to another; nullopt when either is not such a date.
std::optional<int> DaysBetween(const std::string& from, const std::string& to);
// The system's local date as YYYY-MM-DD.
std::string SystemToday();

// A full set of stand-ins: the headless OS, house cards (on or off), the bonus card, the profile at
// `profilePath` (empty: in memory) and the local share; `dataFolder` for screenshots.
std::unique_ptr<ServicePlatform> MakeLocalServices(std::unique_ptr<OsBridge> os, bool houseCards, const std::string& profilePath,
                                                   const std::string& dataFolder);

}  // namespace bm

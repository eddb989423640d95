// The outside services the game reaches: game services, full-screen adverts, rewarded videos, the
// share sheet and the operating system, as small interfaces with one set installed per run.
//
// Every call is made on the main thread. The game's components never call these directly: they go
// through the wrappers in services/, which catch and log any failure (see CallSafely).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace bm {

// The video provider's results.
enum class VideoResult { Failed = 0, Skipped = 1, Finished = 2 };

// A finished-or-not report: the success flag of a platform answer.
using BoolCallback = std::function<void(bool)>;

// The operating system: installed apps, addresses, quitting and the network.
class OsBridge {
 public:
  virtual ~OsBridge() = default;
  // The names of the installed packages, in the system's order (none on the desktop).
  virtual std::vector<std::string> InstalledPackages() = 0;
  // Starts the app of that package; false when the system has no launch intent for it.
  virtual bool LaunchPackage(const std::string& package) = 0;
  // Hands an address to the system's opener; false when it refused.
  virtual bool OpenUrl(const std::string& url) = 0;
  virtual void Quit() = 0;
  virtual bool IsNetworkReachable() = 0;
  // The application's company-name setting ("Test" makes a test build).
  virtual std::string CompanyName() = 0;
};

// A full-screen advert provider (the house cards on the desktop).
class InterstitialProvider {
 public:
  virtual ~InterstitialProvider() = default;
  virtual void Initialize(const std::string& appId) = 0;
  virtual void Load(const std::string& unitId) = 0;
  virtual bool IsLoaded() const = 0;
  // Shows the loaded advert; does nothing when none is loaded.
  virtual void Show() = 0;
  // A shown advert is still up.
  virtual bool IsShowing() const = 0;
  // Fired when the player closes a shown advert.
  std::function<void()> onClosed;
  // Where the provider has no screen of its own, the game draws the card; it calls `close` when dismissed.
  std::function<void(std::function<void()> close)> present;
};

// A rewarded-video provider (the bonus card on the desktop).
class VideoProvider {
 public:
  virtual ~VideoProvider() = default;
  virtual bool IsSupported() const = 0;
  virtual bool IsInitialized() const = 0;
  virtual void Initialize(const std::string& gameId, bool testMode) = 0;
  virtual bool IsReady() const = 0;
  // Plays a video; the result arrives later through `done`, exactly once.
  virtual void Show(std::function<void(VideoResult)> done) = 0;
  // A shown video still waits for its result.
  virtual bool IsShowing() const = 0;
  // Where the provider has no screen of its own, the game draws the card and answers through `answer`.
  std::function<void(std::function<void(VideoResult)> answer)> present;
};

// One leaderboard entry of the local player.
struct ScoreEntry {
  int64_t score = 0;
  std::string date;  // YYYY-MM-DD, the day the best was reached
};

// The game-services platform: the local player's sign-in, scores and achievements.
class GameServicesClient {
 public:
  virtual ~GameServicesClient() = default;
  virtual bool IsInitialized() const = 0;
  virtual void Initialize() = 0;
  virtual bool IsAuthenticated() const = 0;
  virtual void Authenticate(BoolCallback done) = 0;
  // Days since the player last played, when the platform knows.
  virtual std::optional<int> DaysSinceLastPlayed() = 0;
  virtual void ReportScore(const std::string& leaderboardId, int64_t score, BoolCallback done) = 0;
  virtual void ReportProgress(const std::string& achievementId, double percent, BoolCallback done) = 0;
  virtual void IncrementAchievement(const std::string& achievementId, int steps, BoolCallback done) = 0;
  virtual void RecordEvent(const std::string& eventId, uint32_t steps) = 0;
  virtual void SignOut() = 0;
  virtual std::optional<ScoreEntry> BestScore(const std::string& leaderboardId) const = 0;
  virtual bool IsUnlocked(const std::string& achievementId) const = 0;
  // The day (YYYY-MM-DD) an unlocked achievement was reached; nothing while it is locked.
  virtual std::optional<std::string> UnlockedOn(const std::string& achievementId) const = 0;
  // The platform's own screens: false when it has none, so the game shows its own panel.
  virtual bool ShowLeaderboardScreen() = 0;
  virtual bool ShowAchievementsScreen() = 0;
  // Keep a score or an achievement's progress reported while signed out, with the day it was
  // reached; both are posted at the next sign-in, still dated that day.
  virtual void KeepScore(const std::string& leaderboardId, int64_t score) = 0;
  virtual void KeepProgress(const std::string& achievementId, double percent) = 0;
};

// What the share sheet is given.
struct ShareRequest {
  std::string body, filePath, link, subject, mimeType, chooserTitle;
  bool showChooser = true;
};

class ShareSheet {
 public:
  virtual ~ShareSheet() = default;
  // Offers the file to sharing apps; false when nothing could take it.
  virtual bool Share(const ShareRequest& request) = 0;
  // Where there is no share sheet, the game shows the saved file to the player.
  std::function<void(const ShareRequest&)> present;
};

// The services of this run. Tests and tools install their own with SetServicePlatform.
struct ServicePlatform {
  std::unique_ptr<OsBridge> os;
  std::unique_ptr<InterstitialProvider> interstitial;
  std::unique_ptr<VideoProvider> video;
  std::unique_ptr<GameServicesClient> gameServices;
  std::unique_ptr<ShareSheet> share;
  // The app's persistent data folder (screenshots, the leaderboard file); empty: none.
  std::string dataFolder;
  // Today as YYYY-MM-DD (the system's local date unless a test fixes it).
  std::function<std::string()> today;
  // Told of every outside effect (an address opened, a file shared, a video answered); the
  // simulator writes them into its trace.
  std::function<void(const std::string& kind, const std::string& detail)> record;
  void Record(const std::string& kind, const std::string& detail) const {
    if (record) record(kind, detail);
  }
};

// The installed services; a headless set (in memory, nothing opened) until one is installed.
ServicePlatform& Services();
// Installs a set for the rest of the run (or until the next call); returns the previous one.
std::unique_ptr<ServicePlatform> SetServicePlatform(std::unique_ptr<ServicePlatform> platform);

}  // namespace bm

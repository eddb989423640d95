// ServiceManager and the OnlineManager facade over the game-services platform and the links.
#include "services/service_manager.h"

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/singleton.h"
#include "platform/services.h"
#include "services/links.h"
#include "services/online_manager.h"
#include "services/safe_call.h"
#include "services/service_config.h"
#include "services/service_overlay.h"

namespace bm {
namespace {

// Forwards the game's score, achievement and sign-in requests to the client held by Services(),
// wrapping the set-up, sign-in, posting and screen calls in CallSafely. Scores and achievement
// progress are posted when the player is signed in and handed to the client to keep otherwise,
// while steps and events are dropped when signed out. The two screens try the client's own view
// first and fall back on ServiceOverlay. OnlineManager adds no state but its list of submitted
// scores. The client is looked up anew for each request and may be null, so callers check it.
GameServicesClient* Client() { return Services().gameServices.get(); }

// Without an OsBridge this is false. In a test build IsSignIn is true without a real sign-in, and
// SignIn reports success even when the platform refuses.
bool TestBuild() {
  OsBridge* os = Services().os.get();
  return os && os->CompanyName() == "Test";
}

}  // namespace

std::string ServiceIds::leaderboard_brakmoor() { return ServiceSettings().leaderboardId; }
std::string ServiceIds::achievement_welcome_to_brakmoor() { return ServiceSettings().welcomeAchievementId; }
std::string ServiceIds::achievement_welcome_to_map(int map) { return ServiceSettings().MapAchievementId(map); }

// ---------------------------------------------------------------- ServiceManager

ServiceManager::~ServiceManager() {
  // A duplicate copy that is destroyed must leave the pointer alone, or the surviving manager
  // would become unreachable for the static methods.
  if (Instance == this) Instance = nullptr;
}

void ServiceManager::Awake() {
  // A copy that loses the claim returns before Init, so it does not initialize the platform a
  // second time.
  if (!ClaimSingleton(Instance, this, true)) return;
  Init();
}

void ServiceManager::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}

void ServiceManager::Init() {
  CallSafely("Game services set-up", [] {
    if (GameServicesClient* c = Client()) c->Initialize();
  });
}

bool ServiceManager::IsSignIn() const {
  GameServicesClient* c = Client();
  // True in a test build even with no client, which is why ReportScore and ReportProgresschivement
  // also ask IsAuthenticated before they post.
  return (c && c->IsAuthenticated()) || TestBuild();
}

void ServiceManager::SignIn(BoolCallback onSuccess) {
  GameServicesClient* c = Client();
  if (!c || !c->IsInitialized()) {
    Log::Write("Not Init");
    return;
  }
  // The answer can arrive after the manager is gone; it then skips PostSignIn but still calls
  // onSuccess.
  Ref<ServiceManager> self(this);
  auto answer = [self, onSuccess](bool s) {
    Log::Write(std::string("SignIn ") + (s ? "True" : "False"));
    if (s && self) self->PostSignIn();
    // PostSignIn needs a real success (s), whereas the caller of a test build is told true either
    // way.
    if (onSuccess) onSuccess(s || TestBuild());
  };
  CallSafely("Sign-in", [&] { c->Authenticate(answer); });
}

void ServiceManager::PostSignIn() {
  CallSafely("Player statistics", [] {
    if (GameServicesClient* c = Client())
      if (auto days = c->DaysSinceLastPlayed()) Log::Write("It has been " + std::to_string(*days) + " days");
  });
}

void ServiceManager::SignInService(BoolCallback onSuccess) {
  // With no manager the callback is answered false at once instead of being left waiting.
  if (Instance) Instance->SignIn(std::move(onSuccess));
  else if (onSuccess) onSuccess(false);
}

bool ServiceManager::IsSignInService() { return Instance && Instance->IsSignIn(); }

void ServiceManager::ReportScore(const std::string& idLeaderboard, int64_t score, BoolCallback callBack) {
  GameServicesClient* c = Client();
  if (!c) return;
  // IsSignIn alone would let a test build post without authentication; there IsAuthenticated is
  // false and the score is kept instead.
  if (Instance && Instance->IsSignIn() && c->IsAuthenticated()) {
    CallSafely("Score report", [&] { c->ReportScore(idLeaderboard, score, callBack); });
    return;
  }
  // Signed out (or no manager yet): the score waits for the next sign-in instead of being lost.
  Log::Write("Score " + std::to_string(score) + " kept until sign-in");
  // The callback is not handed on here, so a caller hears nothing about a score that was kept.
  CallSafely("Keeping a score", [&] { c->KeepScore(idLeaderboard, score); });
}

void ServiceManager::ReportProgresschivement(const std::string& achievementID, double progress, BoolCallback callBack) {
  GameServicesClient* c = Client();
  // MapAchievementId gives "" for a map outside its range, for example map 1, so such a request
  // ends here and is not kept.
  if (!c || achievementID.empty()) return;
  if (IsSignInService() && c->IsAuthenticated()) {
    CallSafely("Achievement progress", [&] { c->ReportProgress(achievementID, progress, callBack); });
    return;
  }
  // Signed out: the progress is kept, dated today, and posted at the next sign-in, like a score.
  Log::Write("Achievement " + achievementID + " kept until sign-in");
  CallSafely("Keeping an achievement", [&] { c->KeepProgress(achievementID, progress); });
}

void ServiceManager::IncrementingAchievement(const std::string& achievementID, int steps, BoolCallback callBack) {
  // Unlike scores and progress, steps reported while signed out are dropped; RecordingEvent treats
  // events the same way.
  if (!Instance || !Instance->IsSignIn()) return;
  CallSafely("Achievement steps", [&] {
    if (GameServicesClient* c = Client()) c->IncrementAchievement(achievementID, steps, callBack);
  });
}

void ServiceManager::RecordingEvent(const std::string& eventID, uint32_t step) {
  if (!Instance || !Instance->IsSignIn()) return;
  CallSafely("Event report", [&] {
    if (GameServicesClient* c = Client()) c->RecordEvent(eventID, step);
  });
}

void ServiceManager::OpenScreen(bool leaderboard) {
  CallSafely(leaderboard ? "The leaderboard screen" : "The achievements screen", [&] {
    GameServicesClient* c = Client();
    // True when the client showed a screen of its own; a null client counts as not shown and leads
    // to the overlay's panel.
    const bool own = c && (leaderboard ? c->ShowLeaderboardScreen() : c->ShowAchievementsScreen());
    if (own || !ServiceOverlay::instan) return;
    if (leaderboard) ServiceOverlay::instan->ShowLeaderboard();
    else ServiceOverlay::instan->ShowAchievements();
  });
}

void ServiceManager::ShowLeaderboardUI() {
  if (!Instance) return;
  if (Instance->IsSignIn()) return OpenScreen(true);
  // Whatever the sign-in's outcome, the screen opens (it then shows the player's state).
  Instance->SignIn([](bool) { OpenScreen(true); });
}

void ServiceManager::ShowAchievementUI() {
  if (!Instance) return;
  if (Instance->IsSignIn()) return OpenScreen(false);
  Instance->SignIn([](bool) { OpenScreen(false); });
}

void ServiceManager::SignOut() {
  CallSafely("Sign-out", [] {
    // Works without a manager. A test build still counts as signed in afterwards, since IsSignIn
    // does not depend on the client there.
    if (GameServicesClient* c = Client()) c->SignOut();
  });
}

ServiceManager::LocalUser ServiceManager::GetUser() {
  if (TestBuild()) return {"Test Name", "desktop-test-device"};
  return {"Local Player", "local"};
}

// ---------------------------------------------------------------- OnlineManager

void OnlineManager::RankSubmitScore(const std::string& leaderboardId, long long score) {
  // Recorded before posting, so the list holds every submission whether it is then posted, kept or
  // dropped for want of a client.
  submitted.push_back({leaderboardId, score});
  Log::Write("Submit score " + std::to_string(score));
  ServiceManager::ReportScore(leaderboardId, score, nullptr);
}

void OnlineManager::RankShow(const std::string& /*leaderboardId*/) { ServiceManager::ShowLeaderboardUI(); }

// An unlock is progress of 100 on the ordinary path, so it too is kept while signed out.
void OnlineManager::AchievementUnlock(const std::string& idUnlock) { ServiceManager::ReportProgresschivement(idUnlock, 100, nullptr); }

void OnlineManager::AchievementShow() { ServiceManager::ShowAchievementUI(); }

void OnlineManager::ConnectGoogle() { ServiceManager::SignInService(nullptr); }

bool OnlineManager::IsConnectGoogle() { return ServiceManager::IsSignInService(); }

void OnlineManager::Rate(const std::string& idRate) {
  const ServiceConfig& c = ServiceSettings();
  // With a prefix configured idRate is the part appended to it; without one idRate itself is
  // passed on as the whole address.
  OpenLink(c.storePagePrefix.empty() ? idRate : c.storePagePrefix + idRate);
}

void OnlineManager::MoreGame() { OpenLink(ServiceSettings().developerPage); }

void OnlineManager::FaceBook() {
  // With the social app installed the phone routes the same web address to it; only https pages open.
  const ServiceConfig& c = ServiceSettings();
  // The check decides only the log line; the same web page is opened either way.
  if (checkPackageAppIsPresent(c.socialAppPackage)) Log::Write("The social app is installed");
  OpenLink(c.socialPageWeb);
}

bool OnlineManager::checkPackageAppIsPresent(const std::string& package) { return IsPackageInstalled(package); }

}  // namespace bm

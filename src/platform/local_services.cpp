// The local service stand-ins: house cards, the bonus card, the profile file, the local share and the headless OS.
#include "platform/local_services.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/log.h"
#include "engine/prefs.h"

namespace bm {
namespace {

// Implements the game's services locally and keeps the active set in one process-wide slot.
// Services returns that set, building a default in memory on first use, and SetServicePlatform
// swaps it. Cards and videos are small state machines that hand a completion callback to a
// presenter. The profile is read once in its constructor, changed in memory and written whole by
// Save after a change that must last. Actions are also noted through Services().Record, so they go
// to the set in the slot, whichever object made them.
constexpr int kProfileVersion = 1;

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, which puts the leap day last; January and February belong to the
  // year before.
  y -= m <= 2;
  // Integer division rounds toward zero, so negative years are shifted by 399 to round down.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // The day within the March-based year: 1 March gives 0 and 1 April gives 31.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // For 1970-01-01 era is 4 and doe is 135080, so 584388 + 135080 - 719468 = 0.
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

std::optional<int64_t> ParseDate(const std::string& s) {
  int y = 0, m = 0, d = 0;
  char tail = 0;
  // The extra %c catches trailing text: "2024-01-5x" has ten characters but fills four fields, so
  // it is refused.
  if (s.size() != 10 || std::sscanf(s.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &tail) != 3) return std::nullopt;
  if (y < 1900 || y > 9999 || m < 1 || m > 12 || d < 1 || d > 31) return std::nullopt;
  return DaysFromCivil(y, static_cast<unsigned>(m), static_cast<unsigned>(d));
}

std::string Today() {
  const ServicePlatform& s = Services();
  return s.today ? s.today() : SystemToday();
}

}  // namespace

std::optional<int> DaysBetween(const std::string& from, const std::string& to) {
  auto a = ParseDate(from), b = ParseDate(to);
  if (!a || !b) return std::nullopt;
  // From 2024-02-28 to 2024-03-01 is 2; the result is negative when the second date is earlier.
  return static_cast<int>(*b - *a);
}

std::string SystemToday() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &local);
  return text;
}

// ---------------------------------------------------------------- house cards

void LocalInterstitial::Load(const std::string& /*unitId*/) {
  // A load during a showing card is ignored, so the next one has to be requested after the close.
  if (houseCards_ && !showing_) loaded_ = true;
}

void LocalInterstitial::Show() {
  if (!loaded_ || showing_) return;
  loaded_ = false;
  // Must be set before presenting, because Close ignores a card that is not showing.
  showing_ = true;
  ++shown_;
  Services().Record("advert", "house card");
  if (present) present([this] { Close(); });
  else Close();  // nothing draws it: it closes at once
}

void LocalInterstitial::Close() {
  if (!showing_) return;
  showing_ = false;
  if (onClosed) onClosed();
}

// ---------------------------------------------------------------- bonus card

void LocalVideo::Initialize(const std::string& /*gameId*/, bool /*testMode*/) { initialized_ = true; }

void LocalVideo::Show(std::function<void(VideoResult)> done) {
  // A request made while a card is waiting is dropped, and its callback is not run.
  if (!done || pending_) return;
  if (!queued_.empty()) {
    VideoResult r = queued_.front();
    // Removed before the callback runs, so a callback that calls Show again gets the next queued
    // answer.
    queued_.pop_front();
    done(r);
    return;
  }
  // Stored before presenting, so that a presenter may answer at once.
  pending_ = std::move(done);
  if (present) present([this](VideoResult r) { Answer(r); });
}

void LocalVideo::Answer(VideoResult result) {
  if (!pending_) return;
  // Moved out and cleared first, so the callback can start another show and a second answer finds
  // nothing pending.
  auto done = std::move(pending_);
  pending_ = nullptr;
  done(result);
}

// ---------------------------------------------------------------- profile

LocalGameServices::LocalGameServices(std::string path) : path_(std::move(path)) { Load(); }

void LocalGameServices::Load() {
  if (path_.empty()) return;
  ::unlink((path_ + ".tmp").c_str());
  std::ifstream in(path_, std::ios::binary);
  if (!in) return;  // no profile yet
  std::stringstream bytes;
  bytes << in.rdbuf();
  std::string reason;
  try {
    nlohmann::json j = nlohmann::json::parse(bytes.str());
    // A missing version reads as 0 and fails here. This throw, parse errors and wrongly typed
    // values all end in the same catch.
    if (!j.is_object() || j.value("version", 0) != kProfileVersion) throw std::runtime_error("missing or unsupported \"version\"");
    signedIn_ = j.value("signedIn", false);
    lastPlayed_ = j.value("lastPlayed", "");
    auto section = [&](const char* key) -> const nlohmann::json& {
      static const nlohmann::json empty = nlohmann::json::object();
      auto it = j.find(key);
      if (it == j.end()) return empty;
      if (!it->is_object()) throw std::runtime_error(std::string("\"") + key + "\" is not an object");
      return *it;
    };
    for (auto it = section("leaderboards").begin(); it != section("leaderboards").end(); ++it) {
      const int64_t score = it->at("score").get<int64_t>();
      if (score < 0) throw std::runtime_error("a negative score");
      best_[it.key()] = {score, it->value("date", "")};
    }
    for (auto it = section("kept").begin(); it != section("kept").end(); ++it) kept_[it.key()] = it->get<int64_t>();
    for (auto it = section("achievements").begin(); it != section("achievements").end(); ++it) progress_[it.key()] = it->get<double>();
    return;
  } catch (const std::exception& e) {
    reason = e.what();
  }
  // The failure may come after some entries were read, so everything is cleared rather than
  // keeping half a profile.
  signedIn_ = false;
  lastPlayed_.clear();
  best_.clear();
  kept_.clear();
  progress_.clear();
  std::string backup = path_ + ".corrupt";
  // Takes the first free name, so earlier backups are not overwritten.
  for (int n = 1; std::filesystem::exists(backup); ++n) backup = path_ + ".corrupt-" + std::to_string(n);
  std::error_code ec;
  std::filesystem::rename(path_, backup, ec);
  Log::Warning("leaderboard: " + path_ + " is unreadable (" + reason + "); kept it as " + backup + " and started a fresh profile");
}

bool LocalGameServices::Save() {
  ++saves_;
  if (path_.empty()) return true;
  nlohmann::ordered_json j;
  j["version"] = kProfileVersion;
  j["signedIn"] = signedIn_;
  j["lastPlayed"] = lastPlayed_;
  nlohmann::ordered_json boards = nlohmann::ordered_json::object();
  for (const auto& [id, e] : best_) boards[id] = {{"score", e.score}, {"date", e.date}};
  j["leaderboards"] = boards;
  nlohmann::ordered_json kept = nlohmann::ordered_json::object();
  for (const auto& [id, v] : kept_) kept[id] = v;
  j["kept"] = kept;
  nlohmann::ordered_json achievements = nlohmann::ordered_json::object();
  for (const auto& [id, v] : progress_) achievements[id] = v;
  j["achievements"] = achievements;
  std::string error;
  if (WriteFileAtomically(path_, j.dump(2) + "\n", error)) return true;
  Log::Warning("leaderboard: could not save " + path_ + " (" + error + ")");
  return false;
}

void LocalGameServices::Initialize() {
  initialized_ = true;
  const std::string today = Today();
  // Has to come before lastPlayed_ is overwritten. A new profile has no date, which gives nullopt.
  days_ = DaysBetween(lastPlayed_, today);
  if (lastPlayed_ != today) {
    lastPlayed_ = today;
    Save();
  }
}

void LocalGameServices::Authenticate(BoolCallback done) {
  const bool ok = acceptSignIn;
  // Only the step from signed out to signed in posts kept scores; a refused sign-in leaves them
  // for a later try.
  if (ok && !signedIn_) {
    signedIn_ = true;
    // Scores kept while signed out are posted now.
    for (const auto& [id, score] : kept_) Post(id, score);
    kept_.clear();
    Save();
  }
  if (done) done(ok);
}

bool LocalGameServices::Post(const std::string& leaderboardId, int64_t score) {
  auto it = best_.find(leaderboardId);
  // An equal score does not replace the old one, so the date of the first achievement stands.
  if (it != best_.end() && it->second.score >= score) return false;
  best_[leaderboardId] = {score, Today()};
  Services().Record("score", leaderboardId + " " + std::to_string(score));
  return true;
}

void LocalGameServices::ReportScore(const std::string& leaderboardId, int64_t score, BoolCallback done) {
  if (!signedIn_) {
    if (done) done(false);
    return;
  }
  const bool better = Post(leaderboardId, score);
  // A score that is no improvement still reports success; false here means that writing the file
  // failed.
  const bool saved = !better || Save();
  if (done) done(saved);
}

void LocalGameServices::KeepScore(const std::string& leaderboardId, int64_t score) {
  auto it = kept_.find(leaderboardId);
  if (it != kept_.end() && it->second >= score) return;
  kept_[leaderboardId] = score;
  Save();
}

void LocalGameServices::ReportProgress(const std::string& achievementId, double percent, BoolCallback done) {
  if (!signedIn_) {
    if (done) done(false);
    return;
  }
  double& p = progress_[achievementId];
  // Progress never falls and is capped: with 40 stored, a report of 30 changes nothing and 150
  // stores 100.
  if (percent > p) {
    p = std::min(percent, 100.0);
    Save();
  }
  if (done) done(true);
}

void LocalGameServices::IncrementAchievement(const std::string& achievementId, int steps, BoolCallback done) {
  if (!signedIn_ || steps <= 0) {
    if (done) done(false);
    return;
  }
  double& p = progress_[achievementId];
  // Each step adds one percentage point, so 95 plus 10 steps ends at 100.
  p = std::min(100.0, p + steps);
  Save();
  if (done) done(true);
}

void LocalGameServices::RecordEvent(const std::string& eventId, uint32_t steps) {
  // Event counts stay in memory; Save does not write them.
  if (signedIn_) events_[eventId] += steps;
}

void LocalGameServices::SignOut() {
  if (!signedIn_) return;
  signedIn_ = false;
  Save();
}

std::optional<ScoreEntry> LocalGameServices::BestScore(const std::string& leaderboardId) const {
  auto it = best_.find(leaderboardId);
  if (it == best_.end()) return std::nullopt;
  return it->second;
}

bool LocalGameServices::IsUnlocked(const std::string& achievementId) const {
  auto it = progress_.find(achievementId);
  return it != progress_.end() && it->second >= 100;
}

// ---------------------------------------------------------------- share and OS

bool LocalShare::Share(const ShareRequest& request) {
  ++count_;
  last_ = request;
  Services().Record("share", request.filePath);
  if (present) present(request);
  return true;
}

bool HeadlessOs::LaunchPackage(const std::string& package) {
  for (const std::string& p : installed)
    if (p == package) {
      Services().Record("launch", package);
      return true;
    }
  return false;
}

bool HeadlessOs::OpenUrl(const std::string& url) {
  opened.push_back(url);
  Services().Record("open", url);
  return true;
}

void HeadlessOs::Quit() {
  quitRequested = true;
  Services().Record("quit", "");
}

// ---------------------------------------------------------------- the set

std::unique_ptr<ServicePlatform> MakeLocalServices(std::unique_ptr<OsBridge> os, bool houseCards, const std::string& profilePath,
                                                   const std::string& dataFolder) {
  auto p = std::make_unique<ServicePlatform>();
  p->os = os ? std::move(os) : std::make_unique<HeadlessOs>();
  p->interstitial = std::make_unique<LocalInterstitial>(houseCards);
  p->video = std::make_unique<LocalVideo>();
  p->gameServices = std::make_unique<LocalGameServices>(profilePath);
  p->share = std::make_unique<LocalShare>();
  p->dataFolder = dataFolder;
  return p;
}

namespace {
std::unique_ptr<ServicePlatform>& Slot() {
  static std::unique_ptr<ServicePlatform> slot;
  return slot;
}
}  // namespace

ServicePlatform& Services() {
  auto& slot = Slot();
  // The slot is filled only after the set is built, so a constructor run from here must not call
  // Services, or it would recurse.
  if (!slot) slot = MakeLocalServices(nullptr, true, "", "");
  return *slot;
}

std::unique_ptr<ServicePlatform> SetServicePlatform(std::unique_ptr<ServicePlatform> platform) {
  // Ownership of the old set passes to the caller, and references taken from Services earlier last
  // only as long as the caller keeps it. Installing null makes the next Services call build the
  // default again.
  auto old = std::move(Slot());
  Slot() = std::move(platform);
  return old;
}

}  // namespace bm

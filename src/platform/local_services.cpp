// The local service stand-ins: house cards, the bonus card, the profile file, the local share and the headless OS.
#include "platform/local_services.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/data_reader.h"

namespace bm {
namespace {

// Save writes this number and ParseProfile accepts no other, so raising it without reading the old
// layout makes Load set existing profiles aside.
constexpr int kProfileVersion = 1;

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, so January and February belong to the year before and a leap day
  // falls at the year's end, where it shifts no other month.
  y -= m <= 2;
  // Division truncates toward zero, so negative years are moved down by 399 first to land in the
  // right 400-year era.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era has 146097 days, and the last constant moves day 0 to 1970-01-01. For that date y
  // becomes 1969, era 4, yoe 369, doy 306 and doe 135080, and 584388 + 135080 - 719468 = 0.
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

std::optional<int64_t> ParseDate(const std::string& s) {
  int y = 0, m = 0, d = 0;
  char tail = 0;
  // The length check refuses short and long text. The extra %c catches a trailing character within
  // ten, as in "2024-1-01x", by making the count 4 instead of 3.
  if (s.size() != 10 || std::sscanf(s.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &tail) != 3) return std::nullopt;
  if (y < 1900 || y > 9999 || m < 1 || m > 12 || d < 1 || d > 31) return std::nullopt;
  return DaysFromCivil(y, static_cast<unsigned>(m), static_cast<unsigned>(d));
}

std::string Today() {
  // The platform's own clock comes first when one is set, so every date stored in the profile can
  // be controlled from there.
  const ServicePlatform& s = Services();
  return s.today ? s.today() : SystemToday();
}

}  // namespace

// The result is signed: 2024-02-28 to 2024-03-01 gives 2, and the reverse gives -2.
std::optional<int> DaysBetween(const std::string& from, const std::string& to) {
  auto a = ParseDate(from), b = ParseDate(to);
  if (!a || !b) return std::nullopt;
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
  // Loading finishes at once, but is ignored while a card is up, so the next card has to be
  // requested after the close.
  if (houseCards_ && !showing_) loaded_ = true;
}

// Each show uses up the loaded card. Both flags change before present runs, because a presenter
// may call the close callback straight away and Close ignores a card that is not showing.
void LocalInterstitial::Show() {
  if (!loaded_ || showing_) return;
  loaded_ = false;
  showing_ = true;
  ++shown_;
  Services().Record("advert", "house card");
  if (present) present([this] { Close(); });
  else Close();  // nothing draws it: it closes at once
}

void LocalInterstitial::Close() {
  if (!showing_) return;
  // Cleared before the callback so that onClosed may load and show another card. A second Close
  // finds it false, so onClosed runs once per show.
  showing_ = false;
  if (onClosed) onClosed();
}

// ---------------------------------------------------------------- bonus card

void LocalVideo::Initialize(const std::string& /*gameId*/, bool /*testMode*/) { initialized_ = true; }

// A call without a callback, or one made while a card waits for its answer, is dropped and its
// done never runs. Without a presenter or a queued answer, the request waits until Answer is
// called.
void LocalVideo::Show(std::function<void(VideoResult)> done) {
  if (!done || pending_) return;
  if (!queued_.empty()) {
    VideoResult r = queued_.front();
    // The answer leaves the queue before done runs, so a callback that shows another video gets
    // the next answer, not this one again.
    queued_.pop_front();
    done(r);
    return;
  }
  pending_ = std::move(done);
  if (present) present([this](VideoResult r) { Answer(r); });
}

void LocalVideo::Answer(VideoResult result) {
  if (!pending_) return;
  // The callback is taken out and pending_ emptied first, so done may call Show again. The
  // explicit nullptr is needed because a moved-from std::function has no guaranteed state.
  auto done = std::move(pending_);
  pending_ = nullptr;
  done(result);
}

// ---------------------------------------------------------------- profile

namespace {

constexpr IntRange kScoreRange{0, 2147483647};
constexpr FloatRange kPercentRange{0, 100};

// A missing or empty date is accepted and means undated; other text has to pass ParseDate.
std::string ReadDate(DataObject& o, const std::string& key) {
  const std::string d = o.String(key, "");
  if (!d.empty() && !ParseDate(d)) DataFail(o.Child(key), "expected a date YYYY-MM-DD, got \"" + d + "\"");
  return d;
}

// {"score": n, "date": d}, or the bare score of older profiles (undated).
ScoreEntry ReadScore(const Json& v, const std::string& pointer) {
  if (v.is_number()) return {ReadInt(v, pointer, kScoreRange), ""};
  DataObject o(v, pointer);
  ScoreEntry e{o.Int("score", kScoreRange), ReadDate(o, "date")};
  o.RefuseUnknownFields();
  return e;
}

// {"percent": p, "date": d}, or the bare percentage of older profiles (undated).
ProfileProgress ReadProgress(const Json& v, const std::string& pointer) {
  if (v.is_number()) return {ReadFloat(v, pointer, kPercentRange), ""};
  DataObject o(v, pointer);
  ProfileProgress p{o.Float("percent", kPercentRange), ReadDate(o, "date")};
  o.RefuseUnknownFields();
  return p;
}

// Reads one id-to-entry map of the profile with the given entry reader. An absent section leaves
// the map empty, and each entry gets its own pointer so that an error names the exact id.
template <class T, class F>
void ReadSection(DataObject& root, const char* key, std::map<std::string, T>& out, F read) {
  if (!root.Has(key)) return;
  DataObject section = root.Object(key);
  const Json& j = root.Get(key);
  for (auto it = j.begin(); it != j.end(); ++it) {
    if (it.key().empty() || it.key().size() > 200) DataFail(section.Child(it.key()), "an id needs 1 to 200 characters");
    out[it.key()] = read(it.value(), section.Child(it.key()));
  }
}

}  // namespace

std::optional<ProfileContent> ParseProfile(const std::string& text, const std::string& file, std::string& error,
                                           std::vector<std::string>* warnings) {
  // Declared outside the try block so that duplicate-key warnings reach the caller even when the
  // profile is refused later on.
  std::vector<DataError> merged;
  std::optional<ProfileContent> p;
  error.clear();
  try {
    Json root = ParseDataJson(text, &merged);
    DataObject r(root, "");
    if (r.Int("version", {0, 1000}) != kProfileVersion) DataFail("/version", "unsupported version");
    // Everything is read into a local value that reaches p only after the last check, so a refused
    // file never yields a half-filled profile.
    ProfileContent c;
    c.signedIn = r.Bool("signedIn", false);
    c.lastPlayed = ReadDate(r, "lastPlayed");
    ReadSection(r, "leaderboards", c.best, ReadScore);
    ReadSection(r, "kept", c.kept, ReadScore);
    ReadSection(r, "achievements", c.progress, ReadProgress);
    ReadSection(r, "keptAchievements", c.keptProgress, ReadProgress);
    r.RefuseUnknownFields();
    p = std::move(c);
  } catch (const DataError& e) {
    error = DataErrorText(file, e);
  } catch (const std::exception& e) {
    error = file + ": (root): " + e.what();
  }
  if (warnings)
    for (const DataError& d : merged) warnings->push_back(DataErrorText(file, d));
  return p;
}

// Reading happens at construction, but lastPlayed is left alone until Initialize, which needs the
// earlier date to count the days away.
LocalGameServices::LocalGameServices(std::string path) : path_(std::move(path)) { Load(); }

// Three outcomes: no path or no file keeps the defaults, a valid file replaces the profile, and an
// unreadable or refused one is renamed and the defaults are used. This runs while Services() may
// still be building its default set, so it must not call Services() or Today().
void LocalGameServices::Load() {
  if (path_.empty()) return;
  // A temp file of a save that was killed never holds the live profile.
  RemoveStaleTempFiles(path_);
  std::string error;
  bool missing = false;
  std::vector<std::string> warnings;
  std::optional<std::string> text = ReadDataFile(path_, error, &missing);
  if (!text && missing) return;  // no profile yet
  if (text)
    if (std::optional<ProfileContent> c = ParseProfile(*text, path_, error, &warnings)) {
      p_ = std::move(*c);
      for (const std::string& w : warnings) Log::Warning("leaderboard: " + w);
      return;
    }
  p_ = {};
  std::string backup = path_ + ".corrupt";
  std::error_code ec;
  // Looks for a free name, .corrupt, then .corrupt-1, .corrupt-2 and so on, since a rename could
  // replace an earlier backup. symlink_status does not follow links, so a dangling link also
  // counts as taken.
  for (int n = 1; std::filesystem::symlink_status(backup, ec).type() != std::filesystem::file_type::not_found; ++n)
    backup = path_ + ".corrupt-" + std::to_string(n);
  std::filesystem::rename(path_, backup, ec);
  Log::Warning("leaderboard: " + path_ + " is unreadable (" + error + "); " +
               (ec ? "could not keep it as " + backup + " (" + ec.message() + ")" : "kept it as " + backup) +
               " and started a fresh profile");
}

// Writes the whole profile each time. The counter moves on every call, including in-memory
// profiles and failed writes; without a path the save counts as a success.
bool LocalGameServices::Save() {
  ++saves_;
  if (path_.empty()) return true;
  nlohmann::ordered_json j;
  j["version"] = kProfileVersion;
  j["signedIn"] = p_.signedIn;
  j["lastPlayed"] = p_.lastPlayed;
  auto scores = [](const std::map<std::string, ScoreEntry>& from) {
    // Starts as an explicit object because a default JSON value is null, and an empty map has to
    // be written as {} for ReadSection to read it back as an object.
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    for (const auto& [id, e] : from) out[id] = {{"score", e.score}, {"date", e.date}};
    return out;
  };
  auto progress = [](const std::map<std::string, ProfileProgress>& from) {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    for (const auto& [id, p] : from) out[id] = {{"percent", p.percent}, {"date", p.date}};
    return out;
  };
  j["leaderboards"] = scores(p_.best);
  j["kept"] = scores(p_.kept);
  j["achievements"] = progress(p_.progress);
  j["keptAchievements"] = progress(p_.keptProgress);
  std::string error;
  // The replace handler swaps invalid UTF-8 in an id for a replacement character; the default
  // handler would throw and lose the save.
  if (WriteFileAtomically(path_, j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n", error)) return true;
  Log::Warning("leaderboard: could not save " + path_ + " (" + error + ")");
  return false;
}

void LocalGameServices::Initialize() {
  initialized_ = true;
  const std::string today = Today();
  // Must come before lastPlayed is overwritten, or the answer would always be 0. A new profile has
  // an empty date, so days_ is nullopt.
  days_ = DaysBetween(p_.lastPlayed, today);
  if (p_.lastPlayed != today) {
    p_.lastPlayed = today;
    Save();
  }
}

namespace {

// Raises an achievement's progress (never lowers it), dated with the day of the raise.
bool Raise(std::map<std::string, ProfileProgress>& into, const std::string& id, const ProfileProgress& p) {
  // Refused before the map is touched, so NaN, zero and negative values leave no empty entry
  // behind.
  if (!std::isfinite(p.percent) || p.percent <= 0) return false;
  ProfileProgress& at = into[id];
  const double percent = std::min(p.percent, 100.0);
  // A new entry starts at 0 and the value is above 0 here, so this return only meets existing
  // entries. From 40, a report of 250 is stored as 100; a later 100 is no raise and keeps the
  // first date.
  if (percent <= at.percent) return false;
  at = {percent, p.date};
  return true;
}

}  // namespace

// Only the change from signed out to signed in moves kept results over. A refused sign-in leaves
// them waiting, and signing in twice just answers true.
void LocalGameServices::Authenticate(BoolCallback done) {
  const bool ok = acceptSignIn;
  if (ok && !p_.signedIn) {
    p_.signedIn = true;
    // Scores and progress kept while signed out are posted now, dated the day they were reached.
    for (const auto& [id, entry] : p_.kept) Post(id, entry);
    p_.kept.clear();
    for (const auto& [id, p] : p_.keptProgress)
      if (Raise(p_.progress, id, p)) Services().Record("achievement", id + " " + std::to_string(static_cast<int>(p.percent)));
    p_.keptProgress.clear();
    // Post and Raise do not write, so this one save stores the sign-in, the moved results and the
    // emptied kept maps together.
    Save();
  }
  if (done) done(ok);
}

// Takes only a strictly higher score, so a tie keeps the earlier date. It changes memory alone;
// the caller has to save when it returns true.
bool LocalGameServices::Post(const std::string& leaderboardId, const ScoreEntry& entry) {
  auto it = p_.best.find(leaderboardId);
  if (it != p_.best.end() && it->second.score >= entry.score) return false;
  // An undated entry, such as a bare number from an older profile, gets today's date when posted.
  p_.best[leaderboardId] = {entry.score, entry.date.empty() ? Today() : entry.date};
  Services().Record("score", leaderboardId + " " + std::to_string(entry.score));
  return true;
}

void LocalGameServices::ReportScore(const std::string& leaderboardId, int64_t score, BoolCallback done) {
  if (!p_.signedIn) {
    if (done) done(false);
    return;
  }
  const bool better = Post(leaderboardId, {score, Today()});
  // A score that is no new best needs no write and still counts as success; false here means that
  // the write failed.
  const bool saved = !better || Save();
  if (done) done(saved);
}

// Compares only with the other kept scores. Whether it beats the posted best is decided by Post at
// the next sign-in.
void LocalGameServices::KeepScore(const std::string& leaderboardId, int64_t score) {
  auto it = p_.kept.find(leaderboardId);
  if (it != p_.kept.end() && it->second.score >= score) return;
  p_.kept[leaderboardId] = {score, Today()};
  Save();
}

void LocalGameServices::KeepProgress(const std::string& achievementId, double percent) {
  // Progress already posted is not kept again. The cap makes a report of 150 equal to a stored 100
  // instead of looking higher.
  if (auto it = p_.progress.find(achievementId); it != p_.progress.end() && it->second.percent >= std::min(percent, 100.0)) return;
  if (Raise(p_.keptProgress, achievementId, {percent, Today()})) Save();
}

void LocalGameServices::ReportProgress(const std::string& achievementId, double percent, BoolCallback done) {
  if (!p_.signedIn) {
    if (done) done(false);
    return;
  }
  if (Raise(p_.progress, achievementId, {percent, Today()})) {
    // The record shows the capped value cut to a whole number: 250 gives 100 and 33.9 gives 33.
    Services().Record("achievement", achievementId + " " + std::to_string(static_cast<int>(std::min(percent, 100.0))));
    Save();
  }
  if (done) done(true);
}

// Each step adds one percentage point, so 3 steps on 40 give 43, and Raise stops the total at 100.
// Zero or negative steps are answered with false.
void LocalGameServices::IncrementAchievement(const std::string& achievementId, int steps, BoolCallback done) {
  if (!p_.signedIn || steps <= 0) {
    if (done) done(false);
    return;
  }
  auto it = p_.progress.find(achievementId);
  const double now = it == p_.progress.end() ? 0 : it->second.percent;
  if (Raise(p_.progress, achievementId, {now + steps, Today()})) Save();
  if (done) done(true);
}

void LocalGameServices::RecordEvent(const std::string& eventId, uint32_t steps) {
  if (p_.signedIn) events_[eventId] += steps;
}

// Only the flag changes: posted scores and progress stay in the profile and remain readable while
// signed out.
void LocalGameServices::SignOut() {
  if (!p_.signedIn) return;
  p_.signedIn = false;
  Save();
}

std::optional<ScoreEntry> LocalGameServices::BestScore(const std::string& leaderboardId) const {
  auto it = p_.best.find(leaderboardId);
  if (it == p_.best.end()) return std::nullopt;
  return it->second;
}

// Asks whether a date exists, not whether it has text, because an achievement from an older
// profile can be unlocked with an empty date.
bool LocalGameServices::IsUnlocked(const std::string& achievementId) const { return UnlockedOn(achievementId).has_value(); }

std::optional<std::string> LocalGameServices::UnlockedOn(const std::string& achievementId) const {
  auto it = p_.progress.find(achievementId);
  // Raise caps progress at 100 and ignores anything not higher, so the date found here stays that
  // of the raise that reached 100.
  if (it == p_.progress.end() || it->second.percent < 100) return std::nullopt;
  return it->second.date;
}

// ---------------------------------------------------------------- share and OS

bool LocalShare::Share(const ShareRequest& request) {
  ++count_;
  // Stored and recorded before the presenter runs, so last() already holds this request inside
  // that callback. The result is true with or without a presenter.
  last_ = request;
  Services().Record("share", request.filePath);
  if (present) present(request);
  return true;
}

// Succeeds only for an exact name in the installed list, and only then leaves a record.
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
  // A null os is replaced by the headless one, and ownership of a given one moves into the set.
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
  // A function-local static is built on first use, so code running during static initialisation
  // can already ask for services.
  static std::unique_ptr<ServicePlatform> slot;
  return slot;
}
}  // namespace

ServicePlatform& Services() {
  auto& slot = Slot();
  // Without an installed platform, the first call builds a default set with house cards on and an
  // in-memory profile, so the reference is always valid.
  if (!slot) slot = MakeLocalServices(nullptr, true, "", "");
  return *slot;
}

// Returns the previous set so that the caller can put it back later; references into it last only
// as long as that pointer. Passing null empties the slot, and the next Services() call builds a
// fresh default set.
std::unique_ptr<ServicePlatform> SetServicePlatform(std::unique_ptr<ServicePlatform> platform) {
  auto old = std::move(Slot());
  Slot() = std::move(platform);
  return old;
}

}  // namespace bm

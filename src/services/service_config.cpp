// Reading and checking data/config.json.
#include "services/service_config.h"

#include <cmath>

#include "engine/log.h"
#include "services/links.h"
#include "engine/data_reader.h"

namespace bm {
namespace {

// Turns the configuration text into a checked ServiceConfig and keeps the one instance that the
// services read. Small readers each fetch one key, check its type and range, and stop through Fail
// with the key's path; Read strings them together, so a config comes out only when every check has
// passed. LoadServiceSettings runs the chain from file to text to config, then installs the
// result, or the defaults on failure. ServiceSettings hands out that shared instance.
[[noreturn]] void Fail(const std::string& p, const std::string& reason) { DataFail(p, reason); }

// Refusing unknown keys catches misspellings that would otherwise pass unnoticed: "bonusSecond" is
// reported as /adverts/bonusSecond instead of leaving the optional bonusSeconds at its default.
const Json& Object(const Json& j, const std::string& p, std::initializer_list<const char*> allowed) {
  if (!j.is_object()) Fail(p, std::string("expected an object, got ") + j.type_name());
  for (auto it = j.begin(); it != j.end(); ++it) {
    bool known = false;
    for (const char* a : allowed) known = known || it.key() == a;
    if (!known) Fail(p + "/" + it.key(), "unknown key");
  }
  return j;
}

// Returns a pointer into j, so it is valid only as long as the document. Null means the key is
// absent; a key holding a JSON null is still returned, and then fails its reader's type check.
const Json* Member(const Json& j, const std::string& p, const char* key, bool required) {
  auto it = j.find(key);
  if (it != j.end()) return &*it;
  if (required) Fail(p + "/" + key, "missing");
  return nullptr;
}

// An absent optional key gives "", but a key that is present must hold text, so an empty string
// fails either way.
std::string Text(const Json& j, const std::string& p, const char* key, bool required = true) {
  const Json* v = Member(j, p, key, required);
  if (!v) return "";
  if (!v->is_string()) Fail(p + "/" + key, std::string("expected a string, got ") + v->type_name());
  std::string s = v->get<std::string>();
  if (s.empty() || s.size() > 300) Fail(p + "/" + key, "needs 1 to 300 characters");
  // The unsigned type matters: as signed chars, bytes from 0x80 up would be negative and count as
  // control characters.
  for (unsigned char c : s)
    if (c <= ' ' || c == 0x7f) Fail(p + "/" + key, "spaces and control characters are not allowed");
  return s;
}

// An id or package name: letters, digits, '.', '_' and '-'.
std::string Id(const Json& j, const std::string& p, const char* key, bool required = true) {
  std::string s = Text(j, p, key, required);
  for (char c : s)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '_' && c != '-')
      Fail(p + "/" + key, "an id uses only letters, digits, '.', '_' and '-'");
  return s;
}

// An https address with a host.
std::string Https(const Json& j, const std::string& p, const char* key) {
  std::string s = Text(j, p, key);
  const std::string scheme = "https://";
  // Tested apart from the full check only to give a more exact message. OpenLink applies the same
  // full check later, so an address accepted here does not fail it there.
  if (s.rfind(scheme, 0) != 0) Fail(p + "/" + key, "must be an https:// address");
  if (!IsSafeHttpsAddress(s))
    Fail(p + "/" + key, "needs a host of ASCII letters, digits, '.' and '-' after https://, then printable ASCII without '\\'");
  return s;
}

bool Flag(const Json& j, const std::string& p, const char* key, bool fallback) {
  const Json* v = Member(j, p, key, false);
  if (!v) return fallback;
  if (!v->is_boolean()) Fail(p + "/" + key, std::string("expected true or false, got ") + v->type_name());
  return v->get<bool>();
}

// Both limits are inclusive.
int Int(const Json& j, const std::string& p, const char* key, int lo, int hi) {
  const Json* v = Member(j, p, key, true);
  if (!v->is_number_integer()) Fail(p + "/" + key, std::string("expected an integer, got ") + v->type_name());
  // Read at 64 bits and narrowed only after the range test; 4294967297 is refused here, whereas
  // cutting it to 32 bits first would give 1.
  const int64_t i = v->get<int64_t>();
  if (i < lo || i > hi) Fail(p + "/" + key, "must lie in " + std::to_string(lo) + ".." + std::to_string(hi));
  return static_cast<int>(i);
}

ServiceConfig Read(const Json& root) {
  ServiceConfig c;
  Object(root, "", {"gameServices", "links", "adverts"});
  // The root's path is empty, so reported paths start at "/gameServices". Object has to run before
  // the members are read, as it proves the value is an object.
  const Json& g = Object(*Member(root, "", "gameServices", true), "/gameServices",
                         {"leaderboardId", "welcomeAchievementId", "mapAchievementPrefix", "mapAchievementFirst", "mapAchievementLast"});
  c.leaderboardId = Id(g, "/gameServices", "leaderboardId");
  c.welcomeAchievementId = Id(g, "/gameServices", "welcomeAchievementId");
  c.mapAchievementPrefix = Id(g, "/gameServices", "mapAchievementPrefix");
  c.mapAchievementFirst = Int(g, "/gameServices", "mapAchievementFirst", 1, 999);
  c.mapAchievementLast = Int(g, "/gameServices", "mapAchievementLast", 1, 999);
  // Equal bounds are allowed and cover a single map.
  if (c.mapAchievementLast < c.mapAchievementFirst) Fail("/gameServices/mapAchievementLast", "must not be below mapAchievementFirst");

  const std::string l = "/links";
  const Json& links = Object(*Member(root, "", "links", true), l,
                             {"gamePackage", "storePagePrefix", "developerPage", "socialPageWeb", "socialAppPackage", "sequelPackage",
                              "sequelPage", "siblingPackage", "siblingPage"});
  c.gamePackage = Id(links, l, "gamePackage");
  c.storePagePrefix = Https(links, l, "storePagePrefix");
  c.developerPage = Https(links, l, "developerPage");
  c.socialPageWeb = Https(links, l, "socialPageWeb");
  c.socialAppPackage = Id(links, l, "socialAppPackage");
  c.sequelPackage = Id(links, l, "sequelPackage");
  c.sequelPage = Https(links, l, "sequelPage");
  c.siblingPackage = Id(links, l, "siblingPackage");
  c.siblingPage = Https(links, l, "siblingPage");

  const std::string a = "/adverts";
  const Json& ads = Object(*Member(root, "", "adverts", true), a,
                           {"houseCards", "appId", "interstitialId", "videoGameId", "videoTestMode", "bonusSeconds"});
  c.houseCards = Flag(ads, a, "houseCards", false);
  c.appId = Id(ads, a, "appId");
  c.interstitialId = Id(ads, a, "interstitialId");
  // An empty game id is allowed: the video provider then refuses to start, with its own message.
  if (const Json* v = Member(ads, a, "videoGameId", false); v && v->is_string() && v->get<std::string>().empty())
    c.videoGameId.clear();
  else
    c.videoGameId = Id(ads, a, "videoGameId");
  c.videoTestMode = Flag(ads, a, "videoTestMode", true);
  // When the key is absent, the default member value of ServiceConfig stays in place.
  if (const Json* v = Member(ads, a, "bonusSeconds", false)) {
    if (!v->is_number()) Fail(a + "/bonusSeconds", std::string("expected a number, got ") + v->type_name());
    const double s = v->get<double>();
    // Zero is refused and 60 is accepted.
    if (!std::isfinite(s) || s <= 0 || s > 60) Fail(a + "/bonusSeconds", "must lie in (0, 60]");
    c.bonusSeconds = static_cast<float>(s);
  }
  return c;
}

// Created on first use, so settings can be read before anything has been loaded and then hold the
// defaults.
ServiceConfig& Current() {
  static ServiceConfig c;
  return c;
}

}  // namespace

// Builds a new set on each call from the current fields. Blank pages are left out, so an empty
// address never becomes a permitted one.
std::set<std::string> ServiceConfig::AllowedLinks() const {
  std::set<std::string> out;
  for (const std::string& s : {RatePage(), developerPage, socialPageWeb, sequelPage, siblingPage})
    if (!s.empty()) out.insert(s);
  return out;
}

// With prefix "map_" and bounds 2 to 5, map 3 gives "map_3" and map 6 gives "", which callers must
// treat as no achievement.
std::string ServiceConfig::MapAchievementId(int map) const {
  if (map < mapAchievementFirst || map > mapAchievementLast) return "";
  return mapAchievementPrefix + std::to_string(map);
}

// When reading fails, parsing is skipped and the error text from the read is kept.
std::optional<ServiceConfig> LoadServiceConfig(const std::string& path, std::string& error) {
  std::optional<std::string> text = ReadDataFile(path, error);
  return text ? ParseServiceConfig(*text, path, error) : std::nullopt;
}

std::optional<ServiceConfig> ParseServiceConfig(const std::string& text, const std::string& file, std::string& error) {
  return ReadDataText<ServiceConfig>(text, file, error, [&](const Json& j) {
    ServiceConfig c = Read(j);
    c.file = file;
    return c;
  });
}

const ServiceConfig& ServiceSettings() { return Current(); }

// Assigns into the shared instance, so references from ServiceSettings stay valid and see the new
// values; pointers into its old strings do not.
void SetServiceSettings(ServiceConfig config) { Current() = std::move(config); }

// Returns "" on success and the error text otherwise; either way usable settings are installed.
std::string LoadServiceSettings(const std::string& dataDir) {
  std::string error;
  if (auto c = LoadServiceConfig(dataDir + "/config.json", error)) {
    SetServiceSettings(std::move(*c));
    return "";
  }
  // Resets to defaults so that a failed reload does not leave the earlier settings in force.
  SetServiceSettings(ServiceConfig{});
  Log::Error(error);
  return error;
}

}  // namespace bm

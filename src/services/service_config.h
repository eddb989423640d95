// The configured ids and addresses of the services (data/config.json): the leaderboard and
// achievement ids, the store and social pages, the sequel's and the sibling game's pages, the
// advert ids and whether house cards show.
#pragma once

#include <optional>
#include <set>
#include <string>

namespace bm {

struct ServiceConfig {
  std::string leaderboardId = "leaderboard_brakmoor";
  std::string welcomeAchievementId = "achievement_welcome_to_brakmoor";
  std::string mapAchievementPrefix = "achievement_welcome_to_map_";
  int mapAchievementFirst = 2, mapAchievementLast = 22;

  // Pages; without a loaded file there are none, so every link is refused.
  std::string gamePackage, storePagePrefix, developerPage, socialPageWeb, socialAppPackage;
  std::string sequelPackage, sequelPage, siblingPackage, siblingPage;

  bool houseCards = false;  // no advert network: house cards only when the data asks for them
  std::string appId = "house-app", interstitialId = "house-card", videoGameId = "house-bonus";
  bool videoTestMode = true;
  float bonusSeconds = 3;  // the bonus card's countdown, real seconds

  std::string file;  // where it was read from, for messages

  // The game's own store page: the store-page prefix followed by the game's package.
  std::string RatePage() const { return storePagePrefix.empty() ? "" : storePagePrefix + gamePackage; }
  // Every address the game may open.
  std::set<std::string> AllowedLinks() const;
  // The id of the achievement for reaching map n (2 to 22), "" outside that range.
  std::string MapAchievementId(int map) const;
};

// Reads and checks the file; nullopt with "<file>: <pointer>: <reason>" in error when it is broken.
std::optional<ServiceConfig> LoadServiceConfig(const std::string& path, std::string& error);
// The same check of a file's text (tests, the fuzzer).
std::optional<ServiceConfig> ParseServiceConfig(const std::string& text, const std::string& file, std::string& error);

// The configuration of this run (built-in values, without links, until one is set).
const ServiceConfig& ServiceSettings();
void SetServiceSettings(ServiceConfig config);

// Loads dataDir/config.json into the run's settings; a broken file is logged and the built-in
// values stay (no link opens). The error, "" when it loaded.
std::string LoadServiceSettings(const std::string& dataDir);

}  // namespace bm

// The player's progress and the other values read back from the preference store, made safe to use:
// the keys, their clamps, the tutorial map and the unlock rule, in one place. A wild stored number
// (edited by hand, or left by an older build) never reaches an index, a sum or a switch as it stands.
#pragma once

#include <string>
#include <string_view>

namespace bm {

class Prefs;

// Map 1 is the tutorial: its battle teaches, its buy bar and air strike wait for the lessons.
inline constexpr int kTutorialMap = 1;
inline bool IsTutorialMap(int mapIndex) { return mapIndex == kTutorialMap; }

// The keys: "Map" (the map to play), "MapMax" (the highest unlocked map) and "NumberStar<N>"
// (the stars won on map N, stored at the win with "MapMax").
inline constexpr std::string_view kMapKey = "Map";
inline constexpr std::string_view kMapMaxKey = "MapMax";
std::string StarKey(int map);

// The highest map number a stored "Map" or "MapMax" may hold; map files run up to map999.
inline constexpr int kMaxStoredMap = 999;
inline constexpr int kMaxStars = 3;

// "Map": the current map, clamped into 1..kMaxStoredMap (the battle clamps it again to its maps).
int StoredMap(const Prefs& prefs);
// "MapMax": the highest unlocked map, clamped into 1..kMaxStoredMap + 1 (one past the last map once
// it is won); absent gives fallback.
int StoredMapMax(const Prefs& prefs, int fallback);
// The map the next battle plays ("Map").
void StoreMapToPlay(Prefs& prefs, int map);
// The unlock rule: the highest map of `count` that may be chosen ("MapMax" clamped into 1..count).
int UnlockedMap(const Prefs& prefs, int count);
// Whether the map after `current` may be played next: it is unlocked and one of the `count` maps
// (winning the last map stores "MapMax" one past it; there is no next map then). count 0: not known.
bool NextMapOpen(const Prefs& prefs, int current, int count);
// The stars won on map, as stored (absent gives fallback); StarsToShow clamps them into 1..kMaxStars.
int StoredStars(const Prefs& prefs, int map, int fallback);
int StarsToShow(int stored);
// Whether map has been won: stars were stored for it, or a later map is unlocked.
bool MapWon(const Prefs& prefs, int map);
// A win on map with stars: unlocks the next map when it is not yet (true then: the leaderboard hears
// of it) and stores the stars, both at once, so leaving before the win panel shows keeps them.
bool StoreWin(Prefs& prefs, int map, int stars);

// "SoundNormal", "SoundTrack": 0 is off; absent or any other value is on, the default.
bool StoredSwitchOn(const Prefs& prefs, std::string_view key);

}  // namespace bm

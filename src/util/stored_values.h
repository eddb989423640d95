// Values read back from the preference store, made safe to use: a wild stored number (edited by
// hand, or left by an older build) never reaches an index, a sum or a switch as it stands.
#pragma once

#include <string_view>

namespace bm {

class Prefs;

// The highest map number a stored "Map" or "MapMax" may hold; map files run up to map999.
inline constexpr int kMaxStoredMap = 999;

// "Map": the current map, clamped into 1..kMaxStoredMap (the battle clamps it again to its maps).
int StoredMap(const Prefs& prefs);
// "MapMax": the highest unlocked map, clamped into 1..kMaxStoredMap + 1 (one past the last map once
// it is won); absent gives fallback.
int StoredMapMax(const Prefs& prefs, int fallback);
// "SoundNormal", "SoundTrack": 0 is off; absent or any other value is on, the default.
bool StoredSwitchOn(const Prefs& prefs, std::string_view key);

}  // namespace bm

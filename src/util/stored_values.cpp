// The player's progress in the preference store: its keys, clamps, unlock rule and the win's record.
#include "util/stored_values.h"

#include <algorithm>

#include "engine/prefs.h"

namespace bm {

// Reads and writes map progress as integers in the preference store. StoredMapMax clamps the
// unlocked map, and NextMapOpen, MapWon and StoreWin decide from that clamped value. The writers
// and StoredStars do not clamp, so StarsToShow bounds a star count before it is displayed.
std::string StarKey(int map) { return "NumberStar" + std::to_string(map); }

int StoredMap(const Prefs& prefs) { return std::clamp(prefs.GetInt(kMapKey, 1), 1, kMaxStoredMap); }

int StoredMapMax(const Prefs& prefs, int fallback) {
  return std::clamp(prefs.GetInt(kMapMaxKey, fallback), 1, kMaxStoredMap + 1);
}

void StoreMapToPlay(Prefs& prefs, int map) { prefs.SetInt(kMapKey, map); }

bool NextMapOpen(const Prefs& prefs, int current, int count) {
  const bool lastMap = count > 0 && current >= count;
  return current < StoredMapMax(prefs, 1) && !lastMap;
}

int UnlockedMap(const Prefs& prefs, int count) { return std::clamp(prefs.GetInt(kMapMaxKey, 1), 1, std::max(1, count)); }

int StoredStars(const Prefs& prefs, int map, int fallback) { return prefs.GetInt(StarKey(map), fallback); }

int StarsToShow(int stored) { return std::clamp(stored, 1, kMaxStars); }

bool MapWon(const Prefs& prefs, int map) { return StoredStars(prefs, map, 0) > 0 || map < StoredMapMax(prefs, 1); }

bool StoreWin(Prefs& prefs, int map, int stars) {
  const int next = map + 1;
  // The fallback 2 makes a first win on map 1 an advance, since next is 2 and 2 >= 2. A win on map
  // 8 with 9 stored returns true as well.
  const bool advanced = next >= StoredMapMax(prefs, 2);
  if (advanced) prefs.SetInt(kMapMaxKey, next);
  prefs.SetInt(StarKey(map), stars);
  return advanced;
}

bool StoredSwitchOn(const Prefs& prefs, std::string_view key) { return prefs.GetInt(key, 1) != 0; }

}  // namespace bm

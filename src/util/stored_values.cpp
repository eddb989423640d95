// Clamps and plausibility rules for the stored values the game reads back.
#include "util/stored_values.h"

#include <algorithm>

#include "engine/prefs.h"

namespace bm {

int StoredMap(const Prefs& prefs) { return std::clamp(prefs.GetInt("Map", 1), 1, kMaxStoredMap); }

int StoredMapMax(const Prefs& prefs, int fallback) {
  return std::clamp(prefs.GetInt("MapMax", fallback), 1, kMaxStoredMap + 1);
}

bool StoredSwitchOn(const Prefs& prefs, std::string_view key) { return prefs.GetInt(key, 1) != 0; }

}  // namespace bm

// Fuzz target: the wave generator's reading of a map file: the map loader, then the splice that
// replaces the file's "waves" and must keep every other member as it was.
#include <nlohmann/json.hpp>

#include "fuzz/fuzz_text.h"
#include "scenes/game_data.h"
#include "tools/map_waves_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text = bm::fuzz::Text(data, size);
  const bm::CrateDataMap waves{{bm::LisParaInWave{{{1, 6, 1}, {2, 1, 1.4f}}}, bm::LisParaInWave{{{3, 2, 1.7f}}}}};
  std::string out, error;
  const bool spliced = bm::ReplaceMapWaves(text, waves, out, error);
  if (spliced && !nlohmann::json::accept(out)) __builtin_trap();  // a splice always gives JSON

  auto map = bm::ParseMap(text, "map02.json", 2, 17, error);
  if (!map) return 0;
  // A map the game loads is one the generator can write: the splice finds its waves, the result
  // loads with exactly the new waves, and every other member is unchanged.
  if (!spliced) __builtin_trap();
  auto written = bm::ParseMap(out, "map02.json", 2, 17, error);
  if (!written || written->waves.parameterMap.size() != waves.parameterMap.size()) __builtin_trap();
  for (size_t w = 0; w < waves.parameterMap.size(); ++w) {
    const auto& a = waves.parameterMap[w].lisEnemySortInWave;
    const auto& b = written->waves.parameterMap[w].lisEnemySortInWave;
    if (a.size() != b.size()) __builtin_trap();
    for (size_t i = 0; i < a.size(); ++i)
      if (a[i].enemySort != b[i].enemySort || a[i].numberEnemy != b[i].numberEnemy || a[i].timeAppearEnemy != b[i].timeAppearEnemy)
        __builtin_trap();
  }
  nlohmann::json before = nlohmann::json::parse(text), after = nlohmann::json::parse(out);
  before.erase("waves");
  after.erase("waves");
  if (before != after) __builtin_trap();
  return 0;
}

// Fuzz target: the enemy-kinds loader (data/enemies.json).
#include "fuzz/fuzz_text.h"
#include "scenes/game_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  auto kinds = bm::ParseEnemies(bm::fuzz::Text(data, size), "enemies.json", error);
  if (kinds.has_value() != error.empty()) __builtin_trap();  // a result comes without a message, a refusal with one
  return 0;
}

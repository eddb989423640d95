// Fuzz target: the tower-kinds loader (data/towers.json).
#include "fuzz/fuzz_text.h"
#include "scenes/tower_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  auto towers = bm::ParseTowers(bm::fuzz::Text(data, size), "towers.json", error);
  if (towers.has_value() != error.empty()) __builtin_trap();  // a result comes without a message, a refusal with one
  if (towers) (void)towers->BuyPrices();
  return 0;
}

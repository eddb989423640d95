// Fuzz target: the battle-screen layout loader (data/layout.json).
#include "fuzz/fuzz_text.h"
#include "scenes/battle_layout.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  auto layout = bm::ParseLayout(bm::fuzz::Text(data, size), "layout.json", error);
  if (layout.has_value() != error.empty()) __builtin_trap();  // a result comes without a message, a refusal with one
  return 0;
}

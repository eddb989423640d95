// Fuzz target: the bomb and air-strike loader (data/items.json).
#include "fuzz/fuzz_text.h"
#include "scenes/item_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  auto items = bm::ParseItems(bm::fuzz::Text(data, size), "items.json", error);
  if (items.has_value() != error.empty()) __builtin_trap();  // a result comes without a message, a refusal with one
  return 0;
}

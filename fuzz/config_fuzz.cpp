// Fuzz target: the services configuration loader (data/config.json).
#include "fuzz/fuzz_text.h"
#include "services/service_config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  auto config = bm::ParseServiceConfig(bm::fuzz::Text(data, size), "config.json", error);
  if (config.has_value() != error.empty()) __builtin_trap();  // a result comes without a message, a refusal with one
  if (config) (void)config->AllowedLinks();
  return 0;
}

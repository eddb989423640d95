// Fuzz target: the replay reader; a text it accepts writes back to a text that reads the same.
#include "battle/replay_file.h"
#include "fuzz/fuzz_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text = bm::fuzz::Text(data, size);
  std::string error;
  std::optional<bm::Replay> r = bm::ParseReplay(text, "fuzz.replay", error);
  if (!r) {
    if (error.rfind("fuzz.replay: line ", 0) != 0) __builtin_trap();  // a refusal names the file and the line
    return 0;
  }
  const std::string again = bm::ReplayText(*r);
  std::optional<bm::Replay> back = bm::ParseReplay(again, "again", error);
  if (!back || bm::ReplayText(*back) != again || back->actions.size() != r->actions.size()) __builtin_trap();
  return 0;
}

// Fuzz target: the simulator's script parser; a script it accepts is then played for two simulated
// seconds on map 2 (taps, drags, pans and pinches at any coordinates, any button names).
#include <stdio.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "fuzz/fuzz_text.h"
#include "tools/sim.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bm::fuzz::Folder folder("script");
  const std::string text = bm::fuzz::Text(data, size);
  std::string error;
  if (!bm::CheckSimScript(text, "fuzz.script", error)) {
    if (error.rfind("fuzz.script:", 0) != 0) __builtin_trap();  // a refusal names the script and the line
    return 0;
  }
  const std::string script = (folder.path / "fuzz.script").string();
  std::ofstream(script, std::ios::binary) << text;
  std::ostringstream out, err;
  const int rc = bm::RunSim({"--map", "2", "--max-seconds", "2", "--script", script, "--trace", "-",
                             "--prefs", (folder.path / "prefs.json").string()},
                            out, err);
  if (rc != 0) {  // an accepted script always plays
    fprintf(stderr, "%s", err.str().c_str());
    __builtin_trap();
  }
  return 0;
}

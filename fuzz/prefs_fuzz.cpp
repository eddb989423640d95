// Fuzz target: the preference store reading a file of any bytes, then saving and reading it back.
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "engine/prefs.h"
#include "fuzz/fuzz_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bm::fuzz::Folder folder("prefs");
  const std::string text = bm::fuzz::Text(data, size);
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(folder.path, ec)) std::filesystem::remove_all(e.path(), ec);
  const std::string file = (folder.path / "prefs.json").string();
  std::ofstream(file, std::ios::binary) << text;

  bm::Prefs prefs(file);
  const auto before = prefs.All();
  prefs.SetInt("FuzzProbe", 1);  // forces a save of everything read
  // What was read and saved reads back the same: nothing is lost or changes type on the way.
  bm::Prefs again(file);
  auto after = again.All();
  for (const auto& kv : before) {
    if (kv.first == "FuzzProbe") continue;
    bool found = false;
    for (const auto& a : after) found = found || (a.first == kv.first && a.second == kv.second);
    if (!found) __builtin_trap();
  }
  return 0;
}

// What every fuzz target shares: the fuzzer's bytes as a string, a quiet log, a private folder.
#pragma once

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "engine/log.h"

namespace bm::fuzz {

inline std::string Text(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    Log::SetEchoToStderr(false);
    return true;
  }();
  (void)quiet;
  Log::ClearCapture();  // the capture would otherwise grow over millions of runs
  return std::string(reinterpret_cast<const char*>(data), size);
}

// A private folder for the whole fuzzing run (mkdtemp under the temporary folder), removed at exit.
struct Folder {
  std::filesystem::path path;
  explicit Folder(const std::string& name) {
    std::string pattern = (std::filesystem::temp_directory_path() / ("brakmoor-fuzz-" + name + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) abort();
    path = pattern;
  }
  ~Folder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

}  // namespace bm::fuzz

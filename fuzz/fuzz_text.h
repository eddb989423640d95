// What every fuzz target shares: the fuzzer's bytes as a string, and a quiet log.
#pragma once

#include <cstddef>
#include <cstdint>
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

}  // namespace bm::fuzz

// Shortest float text: the library's to_chars where it has the float form, else the first %g precision that
// reads back exactly (the browser toolchain's C++ library has no float to_chars).
#include "engine/float_text.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>

namespace bm {

std::string ShortFloatText(float value) {
  char buf[48];
#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 170000
  for (int precision = 1; precision <= 9; ++precision) {
    std::snprintf(buf, sizeof buf, "%.*g", precision, static_cast<double>(value));
    if (std::strtof(buf, nullptr) == value) break;
  }
  return buf;
#else
  auto result = std::to_chars(buf, buf + sizeof buf, value);
  return result.ec == std::errc{} ? std::string(buf, result.ptr) : std::string("?");
#endif
}

}  // namespace bm

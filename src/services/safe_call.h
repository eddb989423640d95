// Calls into the outside services are wrapped: a failure is caught, logged and otherwise ignored.
#pragma once

#include <exception>
#include <string>

#include "engine/log.h"

namespace bm {

// Runs fn; anything it throws is logged as "<what> failed: <reason>" and swallowed. False when it threw.
template <class Fn>
bool CallSafely(const std::string& what, Fn&& fn) {
  try {
    fn();
    return true;
  } catch (const std::exception& e) {
    Log::Warning(what + " failed: " + e.what());
  } catch (...) {
    Log::Warning(what + " failed");
  }
  return false;
}

}  // namespace bm

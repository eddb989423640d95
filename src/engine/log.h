// The game's single debug-line sink: standard error and an in-memory capture for tests.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace bm {

enum class LogLevel { Info, Warning, Error };

class Log {
 public:
  // Writes one debug line to every sink.
  static void Write(std::string_view line, LogLevel level = LogLevel::Info);
  static void Warning(std::string_view line) { Write(line, LogLevel::Warning); }
  static void Error(std::string_view line) { Write(line, LogLevel::Error); }

  // Standard error is on by default; tests and the simulator may silence it.
  static void SetEchoToStderr(bool on);

  // Every line written since the last ClearCapture().
  static const std::vector<std::string>& Captured();
  static void ClearCapture();
  static bool Contains(std::string_view fragment);

  // An extra listener (the simulator's trace); empty to remove.
  static void SetListener(std::function<void(const std::string&)> listener);
};

}  // namespace bm

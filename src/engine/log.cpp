// Debug-line sink implementation.
#include "engine/log.h"

#include <cstdio>

namespace bm {
namespace {
// Passes a line to standard error when echo is on, then to an in-memory capture, then to the
// listener if one is set. All methods share this one state, so a setting holds for the whole
// program.
struct LogState {
  bool echo = true;
  std::vector<std::string> captured;
  std::function<void(const std::string&)> listener;
};
LogState& State() {
  static LogState state;
  return state;
}
constexpr size_t kMaxCaptured = 100000;
}  // namespace

void Log::Write(std::string_view line, LogLevel level) {
  LogState& s = State();
  std::string text(line);
  if (s.echo) {
    const char* prefix = level == LogLevel::Error ? "error: " : level == LogLevel::Warning ? "warning: " : "";
    std::fprintf(stderr, "%s%s\n", prefix, text.c_str());
  }
  // At 100000 lines the older 50000 go in one cut, which bounds the memory and keeps the costly
  // shift rare.
  if (s.captured.size() >= kMaxCaptured) s.captured.erase(s.captured.begin(), s.captured.begin() + kMaxCaptured / 2);
  s.captured.push_back(text);
  // The listener gets the text without the level prefix.
  if (s.listener) s.listener(text);
}

void Log::SetEchoToStderr(bool on) { State().echo = on; }
const std::vector<std::string>& Log::Captured() { return State().captured; }
void Log::ClearCapture() { State().captured.clear(); }
bool Log::Contains(std::string_view fragment) {
  for (const std::string& l : State().captured)
    if (l.find(fragment) != std::string::npos) return true;
  return false;
}
void Log::SetListener(std::function<void(const std::string&)> listener) { State().listener = std::move(listener); }

}  // namespace bm

// brakmoor-sim's pieces shared by its files: the frame rate, the script's actions and the trace's lines.
#pragma once

#include <charconv>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/input.h"

namespace bm {

class Engine;
class ParentFireCreacker;
class Prefs;
class SceneObject;
struct AreaData;
struct MapData;
class TextLabel;

namespace sim_detail {

inline constexpr int kFramesPerSecond = 50;

template <class T>
bool ParseNumber(const std::string& text, T& out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc{} && ptr == end;
}

// ---------------------------------------------------------------- script (sim_script.cpp)

struct Action {
  double seconds = 0;
  std::string name;
  std::vector<std::string> args;
  int line = 0;
};

bool AllNumbers(const std::vector<std::string>& args, size_t from, size_t count);

// A script's key name to the engine's key: "f1", "space", "?", or one letter or digit; nothing if unknown.
std::optional<Key> KeyCodeOf(const std::string& name);

// Empty when the action and its arguments are well formed, else the reason.
std::string CheckAction(const Action& a);

// One action line without its time ("buy 1 2.5 -1.75"), as a bot writes it; empty when well formed.
std::string ParseActionText(const std::string& text, double seconds, Action& a);

bool ParseScriptText(const std::string& all, const std::string& path, std::vector<Action>& out, std::string& error);

bool ParseScript(const std::string& path, std::vector<Action>& out, std::string& error);

// ---------------------------------------------------------------- trace (sim_trace.cpp)

class Trace {
 public:
  explicit Trace(std::ostream* out) : out_(out) {}
  // A trace that could not be written in full (a full disk): the run must not pass for a good one.
  bool Failed() const { return out_ && !*out_; }
  bool Finish() {
    if (out_) out_->flush();
    return !Failed();
  }
  void Line(uint64_t frame, nlohmann::json body) {
    if (!out_ || !*out_) return;
    nlohmann::json line = {{"t", static_cast<double>(frame) / kFramesPerSecond}, {"frame", frame}};
    line.update(body);
    // Log lines may carry any bytes (an object name from a script, a file path): bytes that are
    // not UTF-8 are written as U+FFFD instead of stopping the run.
    *out_ << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
  }

 private:
  std::ostream* out_;
};

std::string TextOf(const TextLabel* label);

// A float as the double with the same shortest text (0.02f prints 0.02, not 0.0199999995529651).
double Num(float v);

// Where a shown hand's tip is on the screen, in pixels from the top-left as in a screenshot.
nlohmann::json HandPixel(Engine& engine, const SceneObject* hand);

// The first map's tutorial: its step, flags, the hand that shows and where, and the pause owner.
nlohmann::json TutorialStateOf(Engine& engine);

// The menu as the player sees it: the list open or not, the pop-up, the list's place and every icon.
nlohmann::json MenuStateOf(Engine& engine);

// Towers in scene order, as a full search would find them, without walking into the enemies
// (ten thousand pooled trees that never hold a tower).
void CollectTowers(const SceneObject& o, std::vector<ParentFireCreacker*>& out);

nlohmann::json StateOf(Engine& engine);

nlohmann::json PrefsOf(Prefs& prefs);

nlohmann::json AreaJson(const AreaData& a);

// The map as the player sees it drawn: roads, building ground, tunnels and the suggested spots.
nlohmann::json MapLineOf(const MapData& m);

}  // namespace sim_detail
}  // namespace bm

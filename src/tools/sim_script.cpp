// brakmoor-sim's scripts: the timed actions, each checked before the run starts.
#include "tools/sim_parts.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <ostream>
#include <sstream>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "battle/battle_recorder.h"
#include "battle/enemy_move_controller.h"
#include "battle/replay_file.h"
#include "battle/replay_watch.h"
#include "battle/game_controller.h"
#include "battle_ui/button_game.h"
#include "enemies/enemy.h"
#include "battle_ui/buy_bar.h"
#include "battle_ui/menu_button_parameter.h"
#include "battle_ui/tutorial.h"
#include "battle_ui/watch_buttons.h"
#include "towers/fire_creacker_called_first.h"
#include "towers/fire_straight.h"
#include "towers/parent_fire_creacker.h"
#include "engine/animator.h"
#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/picking.h"
#include "engine/prefs.h"
#include "engine/random.h"
#include "platform/frame_capture.h"
#include "platform/local_services.h"
#include "platform/sdl/offscreen.h"
#include "platform/sdl/sdl_renderer.h"
#include "scenes/battle_scene.h"
#include "engine/data_reader.h"
#include "scenes/game_data.h"
#include "scenes/menu_scene.h"
#include "menu/button_scene_begin.h"
#include "menu/controller_sene_begin.h"
#include "menu/set_animation_next_scene.h"
#include "platform/application.h"
#include "services/service_config.h"
#include "services/service_overlay.h"
#include "scenes/tower_data.h"
#include "tools/bot.h"
#include "util/stored_values.h"

namespace bm::sim_detail {

// Turns script text into a list of timed actions and stops at the first malformed line with a
// reason. A file's path goes through ParseScript, which loads the text and hands it to
// ParseScriptText; there each line is split into time, name and arguments. A single line without a
// time enters through ParseActionText instead. Both ways end in CheckAction, which uses
// AllNumbers, KeyCodeOf and ParseNumber and answers with an empty string for a good action. No
// action is run here, and nothing is kept between calls except what lands in the caller's out and
// error.
bool AllNumbers(const std::vector<std::string>& args, size_t from, size_t count) {
  // The count must match exactly, so with from 0 and count 2 the words "1 2 3" are refused.
  // Arguments before `from` are counted but not read; the caller checks them itself.
  if (args.size() != from + count) return false;
  for (size_t i = from; i < args.size(); ++i) {
    float x = 0;
    // from_chars accepts "inf" and "nan" as floats, so a parsed value still has to be tested for
    // being finite.
    if (!ParseNumber(args[i], x) || !std::isfinite(x)) return false;
  }
  return true;
}

std::optional<Key> KeyCodeOf(const std::string& name) {
  if (name == "f1") return Key::F1;
  if (name == "space") return Key::Space;
  if (name == "?") return Key::Question;
  // KeyOfChar answers Key::Count for a character without a key, and that must not leave here as if
  // it were a key.
  if (name.size() == 1 && KeyOfChar(name[0]) != Key::Count) return KeyOfChar(name[0]);
  return std::nullopt;
}

std::string CheckAction(const Action& a) {
  const auto& v = a.args;
  // Pointer actions go to the replay check first, so a name that IsPointerAction accepts does not
  // reach the comparisons below.
  if (IsPointerAction(a.name)) return CheckReplayAction({a.seconds, a.name, a.args});
  if (a.name == "wave") return v.empty() ? "" : "wave takes no arguments";
  if (a.name == "timescale") {
    float x = 0;
    // The range test also refuses what ParseNumber lets through: "nan" fails x >= 0 and "inf"
    // fails x <= 100.
    return v.size() == 1 && ParseNumber(v[0], x) && x >= 0 && x <= 100 ? "" : "timescale needs one number from 0 to 100";
  }
  if (a.name == "tap") return AllNumbers(v, 0, 2) ? "" : "tap needs a world point X Y";
  if (a.name == "tapscreen") return AllNumbers(v, 0, 2) ? "" : "tapscreen needs a screen pixel PX PY";
  if (a.name == "drag") return AllNumbers(v, 0, 4) ? "" : "drag needs two world points X1 Y1 X2 Y2";
  // "back" is compared by itself because KeyCodeOf knows no such name and would refuse it.
  if (a.name == "key") return v.size() == 1 && (v[0] == "back" || KeyCodeOf(v[0])) ? "" : "key needs back, f1 or one letter, digit or ?";
  if (a.name == "pan") return AllNumbers(v, 0, 4) ? "" : "pan needs two screen pixels PX1 PY1 PX2 PY2";
  if (a.name == "pinch") return AllNumbers(v, 0, 4) ? "" : "pinch needs a screen centre CX CY and two finger distances D1 D2";
  if (a.name == "button") return !v.empty() ? "" : "button needs an object name";
  if (a.name == "video")
    return v.size() == 1 && (v[0] == "finished" || v[0] == "skipped" || v[0] == "failed") ? "" : "video needs finished, skipped or failed";
  if (a.name == "buy") {
    int k = 0;
    // AllNumbers runs first and demands three arguments, so v[0] exists when it is read. The
    // button is parsed as an int: "buy 1 2.5 -1.75" passes, "buy 1.5 2 2" does not.
    return AllNumbers(v, 1, 2) && ParseNumber(v[0], k) && k >= 1 && k <= 8 ? "" : "buy needs a button 1 to 8 and a world point X Y";
  }
  return "unknown action '" + a.name + "'";
}

std::string ParseActionText(const std::string& text, double seconds, Action& a) {
  std::istringstream words(text);
  a.seconds = seconds;
  if (!(words >> a.name)) return "needs an action after the time";
  // Words are appended, so the caller must pass an action whose args are still empty.
  for (std::string w; words >> w;) a.args.push_back(w);
  return CheckAction(a);
}

// Good actions are appended to `out` as they are read; after a failure it still holds those from
// the lines before the broken one.
bool ParseScriptText(const std::string& all, const std::string& path, std::vector<Action>& out, std::string& error) {
  std::istringstream in(all);
  std::string text;
  int lineNo = 0;
  double last = 0;
  while (std::getline(in, text)) {
    ++lineNo;
    // The cut comes before the split, so a line holding only a remark has no words left and is
    // skipped, yet still counts in the line number of later messages.
    if (size_t hash = text.find('#'); hash != std::string::npos) text.resize(hash);
    std::istringstream words(text);
    std::string when;
    if (!(words >> when)) continue;
    Action a;
    a.line = lineNo;
    std::string where = path + ":" + std::to_string(lineNo) + ": ";
    // Written as !(x >= 0) so that "nan" is refused along with negative times.
    if (!ParseNumber(when, a.seconds) || !(a.seconds >= 0)) return error = where + "needs a time in seconds first, not '" + when + "'", false;
    // Equal times are allowed and keep their order in the text; 2 followed by 1.5 is refused.
    if (a.seconds < last) return error = where + "actions must be in time order", false;
    last = a.seconds;
    if (!(words >> a.name)) return error = where + "needs an action after the time", false;
    for (std::string w; words >> w;) a.args.push_back(w);
    std::string bad = CheckAction(a);
    if (!bad.empty()) return error = where + bad, false;
    out.push_back(std::move(a));
  }
  return true;
}

bool ParseScript(const std::string& path, std::vector<Action>& out, std::string& error) {
  std::string why;
  std::optional<std::string> text = ReadDataFile(path, why);
  if (!text) return error = why + " (the script)", false;
  return ParseScriptText(*text, path, out, error);
}

}  // namespace bm::sim_detail

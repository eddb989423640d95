// Replay files: the versioned text format, its bounded strict reader, the atomic writer and the
// folder of the newest replays, and feeding recorded inputs back into the engine.
#include "battle/replay_file.h"

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <type_traits>
#include <ctime>
#include <filesystem>
#include <sstream>
#include <variant>

#include "engine/engine.h"
#include "engine/input.h"
#include "engine/prefs.h"
#include "engine/data_reader.h"

namespace bm {
namespace {

// Turns a recorded battle into text and back, and plays its inputs into the engine. SaveReplay
// writes what ReplayText produces under a name that sorts by time and then deletes the oldest
// files beyond the limit. ReadReplayFile loads a file, has ParseReplay check it line by line and
// compares its data version with the caller's. CheckReplayAction vets each action during parsing,
// and FeedReplayAction relies on that when it uses the arguments without testing them. Writer and
// parser share one fixed order of lines, so they must change together, along with kReplayFormat.
constexpr const char* kMagic = "brakmoor-replay";
constexpr double kMaxSeconds = 1e6;
constexpr float kMaxPixel = 100000;
constexpr std::size_t kMaxLineBytes = 256;

template <class T>
bool Number(const std::string& text, T& out) {
  // The whole token must be a number: "12x" and a value too large for T are refused. On failure
  // out keeps its old value, in the floating branch too.
  if constexpr (std::is_integral_v<T>) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc{} && ptr == end;
  } else {
    // The browser's library has no floating from_chars: strtod on a token of number characters only
    // (no spaces, no sign in front of '+', no hex, no words such as "inf").
    if (text.empty() || text.size() > 40 || text[0] == '+' || text.find_first_not_of("0123456789.eE+-") != std::string::npos)
      return false;
    // strtod sets errno on a range error but does not clear it on success, so a leftover ERANGE
    // would reject a good number.
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || errno == ERANGE || !std::isfinite(v)) return false;
    if constexpr (std::is_same_v<T, float>) {
      // The limit lies just under the largest float, about 3.4028e38, so the strtof below cannot
      // overflow to infinity.
      if (std::fabs(v) > 3.4e38) return false;
      // Reads the text again instead of narrowing v, because rounding first to double and then to
      // float can land on a neighbouring value. ReplayFloat's promise of the same float depends on
      // this.
      out = std::strtof(text.c_str(), nullptr);
    } else {
      out = v;
    }
    return true;
  }
}

bool Pixel(const std::string& text) {
  float v = 0;
  return Number(text, v) && std::isfinite(v) && std::fabs(v) <= kMaxPixel;
}

bool Pixels(const std::vector<std::string>& v, std::size_t from) {
  // Exactly two words must follow position from, so extra words are refused as well. A finger
  // action passes 2 and must therefore have four.
  if (v.size() != from + 2) return false;
  return Pixel(v[from]) && Pixel(v[from + 1]);
}

// Used both to check a key action and to feed it, so a name accepted by the parser has a key at
// playback. The word "back" is not listed because both callers treat it separately.
std::optional<Key> KeyNamed(const std::string& name) {
  if (name == "f1") return Key::F1;
  if (name == "space") return Key::Space;
  if (name == "?") return Key::Question;
  if (name.size() == 1 && KeyOfChar(name[0]) != Key::Count) return KeyOfChar(name[0]);
  return std::nullopt;
}

std::optional<TouchPhase> PhaseNamed(const std::string& name) {
  if (name == "began") return TouchPhase::Began;
  if (name == "moved") return TouchPhase::Moved;
  if (name == "ended") return TouchPhase::Ended;
  if (name == "canceled") return TouchPhase::Canceled;
  return std::nullopt;
}

// FNV-1a, 64 bits: a version tag, not a defence against a forger.
void Mix(uint64_t& h, const std::string& bytes) {
  // Taken as unsigned: a byte above 127 read as a negative char would spread its sign through the
  // upper bits and change the hash between platforms.
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 1099511628211ull;
  }
  h ^= 0xff;  // a boundary, so that "ab"+"c" and "a"+"bc" differ
  h *= 1099511628211ull;
}

std::string Hex(uint64_t v) {
  // Sixteen digits and the terminator. Leading zeros are kept because ParseReplay accepts a data
  // version of exactly 16 characters.
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
  return buf;
}

std::string Fmt(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.17g", v);  // reads back as the same double
  return buf;
}

}  // namespace

std::string ReplayFloat(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));  // reads back as the same float
  return buf;
}

std::string DataVersion(const std::string& dataDir) {
  namespace fs = std::filesystem;
  std::vector<std::string> files = {"enemies.json", "towers.json", "items.json", "layout.json"};
  std::error_code ec;
  std::vector<std::string> maps;
  for (fs::directory_iterator it(fs::path(dataDir) / "maps", ec), end; !ec && it != end; it.increment(ec))
    if (it->path().extension() == ".json") maps.push_back("maps/" + it->path().filename().string());
  // An unreadable maps folder gives an empty version instead of a hash over part of the data.
  // ReadReplayFile takes an empty version as no comparison.
  if (ec) return "";
  // Directory order is unspecified, and the hash depends on order, so without the sort equal data
  // could give different versions.
  std::sort(maps.begin(), maps.end());
  files.insert(files.end(), maps.begin(), maps.end());
  uint64_t h = 14695981039346656037ull;
  for (const std::string& f : files) {
    std::string why;
    std::optional<std::string> text = ReadDataFile((fs::path(dataDir) / f).string(), why);
    Mix(h, f);
    // A file that cannot be read still enters the hash, through its name and this marker, so
    // losing a file changes the version.
    Mix(h, text ? *text : std::string("(missing)"));
  }
  return Hex(h);
}

bool IsPointerAction(const std::string& name) {
  return name == "press" || name == "move" || name == "release" || name == "finger" || name == "scroll";
}

std::string CheckReplayAction(const ReplayAction& a) {
  // An empty result means the action is valid; otherwise the text is the reason, which ParseReplay
  // puts behind the file name and line number. What is accepted here has to match what
  // FeedReplayAction can index and convert.
  const auto& v = a.args;
  if (a.name == "press" || a.name == "move" || a.name == "release")
    return Pixels(v, 0) ? "" : a.name + " needs a screen pixel PX PY";
  if (a.name == "finger") {
    int id = 0;
    // The id must lie between 0 and 1048575. The tests run from left to right, so the word count
    // is known to be four before any word is read.
    return v.size() == 4 && Number(v[0], id) && id >= 0 && id < 1 << 20 && PhaseNamed(v[1]) && Pixels(v, 2)
               ? ""
               : "finger needs an id, began|moved|ended|canceled and a screen pixel PX PY";
  }
  if (a.name == "scroll") {
    float d = 0;
    return v.size() == 1 && Number(v[0], d) && std::isfinite(d) && std::fabs(d) <= 1000 ? "" : "scroll needs a number of steps";
  }
  if (a.name == "key") return v.size() == 1 && (v[0] == "back" || KeyNamed(v[0])) ? "" : "key needs back, f1 or one letter, digit or ?";
  if (a.name == "timescale") {
    float x = 0;
    return v.size() == 1 && Number(v[0], x) && x >= 0 && x <= 100 ? "" : "timescale needs one number from 0 to 100";
  }
  if (a.name == "video")
    return v.size() == 1 && (v[0] == "finished" || v[0] == "skipped" || v[0] == "failed") ? "" : "video needs finished, skipped or failed";
  return "unknown action '" + a.name + "'";
}

std::string ReplayText(const Replay& r) {
  std::ostringstream out;
  out << kMagic << ' ' << kReplayFormat << '\n'
      << "data " << r.dataVersion << '\n'
      << "map " << r.map << '\n'
      << "seed " << r.seed << '\n'
      << "screen " << ReplayFloat(r.screen.x) << ' ' << ReplayFloat(r.screen.y) << '\n'
      << "clock " << r.clock.frame << ' ' << Fmt(r.clock.time) << ' ' << Fmt(r.clock.realtime) << '\n'
      << "result " << r.result << ' ' << r.health << ' ' << r.money << ' ' << r.stars << '\n'
      << "prefs " << r.prefs.size() << '\n';
  // Written in the order given, while ParseReplay demands keys in ascending order without repeats,
  // so the caller has to supply them sorted.
  for (const auto& [key, value] : r.prefs) {
    if (const int* i = std::get_if<int>(&value)) out << "int " << key << ' ' << *i << '\n';
    else out << "float " << key << ' ' << ReplayFloat(std::get<float>(value)) << '\n';
  }
  // The count goes before the list, which lets the parser tell a file cut short from a complete
  // one.
  out << "actions " << r.actions.size() << '\n';
  for (const ReplayAction& a : r.actions) {
    char when[32];
    // Times are kept to hundredths of a second, so 1.236 is stored as 1.24. Rounding can make two
    // times equal but cannot swap them, and the parser accepts equal times.
    std::snprintf(when, sizeof when, "%.2f", a.seconds);
    out << when << ' ' << a.name;
    for (const std::string& w : a.args) out << ' ' << w;
    out << '\n';
  }
  return out.str();
}

std::optional<Replay> ParseReplay(const std::string& text, const std::string& name, std::string& error) {
  int lineNo = 0;
  // Stores the reason with the current line number and returns the empty result, so each check can
  // report and leave in one statement.
  auto fail = [&](const std::string& why) {
    error = name + ": line " + std::to_string(lineNo) + ": " + why;
    return std::nullopt;
  };
  if (text.size() > kMaxReplayBytes) return lineNo = 0, fail("larger than " + std::to_string(kMaxReplayBytes) + " bytes");
  std::istringstream in(text);
  std::string line;
  // Reads the next line as words, refusing overlong lines and bytes no recorder writes.
  auto words = [&](std::vector<std::string>& out) -> bool {
    out.clear();
    if (!std::getline(in, line)) return false;
    ++lineNo;
    if (line.size() > kMaxLineBytes) return false;
    // Plain printable ASCII only. This also refuses tabs and carriage returns, so a replay saved
    // again with Windows line ends is rejected.
    for (unsigned char c : line)
      if (c < 0x20 || c > 0x7e) return false;
    std::istringstream ws(line);
    for (std::string w; ws >> w;) out.push_back(w);
    return true;
  };
  std::vector<std::string> w;
  // Returns the complaint, or nothing when the line is good. The count leaves out the key itself:
  // "screen" with 2 values must have three words, and the values are then w[1] and w[2].
  auto header = [&](const char* key, std::size_t count) -> std::optional<std::string> {
    if (!words(w)) return "the header ends early or holds a damaged line";
    if (w.empty() || w[0] != key || w.size() != count + 1) return std::string("expected \"") + key + "\" with " + std::to_string(count) + " value(s)";
    return std::nullopt;
  };
  Replay r;
  if (auto bad = header(kMagic, 1)) return fail("not a replay file (it does not start with \"brakmoor-replay\")");
  int format = 0;
  if (!Number(w[1], format)) return fail("not a replay file (its version is not a number)");
  // Checked before the remaining header, since another format may arrange those lines differently
  // and would give a misleading error.
  if (format != kReplayFormat)
    return fail("made by another version of the game (replay format " + w[1] + ", this game reads " + std::to_string(kReplayFormat) + ")");
  if (auto bad = header("data", 1)) return fail(*bad);
  r.dataVersion = w[1];
  if (r.dataVersion.size() != 16 || r.dataVersion.find_first_not_of("0123456789abcdef") != std::string::npos)
    return fail("the data version is not 16 hex digits");
  if (auto bad = header("map", 1)) return fail(*bad);
  if (!Number(w[1], r.map) || r.map < 1 || r.map > 999) return fail("the map is not a number from 1 to 999");
  if (auto bad = header("seed", 1)) return fail(*bad);
  if (!Number(w[1], r.seed)) return fail("the seed is not a whole number");
  if (auto bad = header("screen", 2)) return fail(*bad);
  // Written as "not inside the range" instead of "below or above", so a value that compares false
  // with everything would be refused too.
  if (!Number(w[1], r.screen.x) || !Number(w[2], r.screen.y) || !(r.screen.x >= 16 && r.screen.x <= 16384) ||
      !(r.screen.y >= 16 && r.screen.y <= 16384))
    return fail("the screen is not two sizes from 16 to 16384 pixels");
  if (auto bad = header("clock", 3)) return fail(*bad);
  if (!Number(w[1], r.clock.frame) || r.clock.frame > 1000000000000ull || !Number(w[2], r.clock.time) || !Number(w[3], r.clock.realtime) ||
      !(r.clock.time >= 0 && r.clock.time <= 1e9) || !(r.clock.realtime >= 0 && r.clock.realtime <= 1e9))
    return fail("the clock is not a frame count and two times from 0 to 1e9 seconds");
  if (auto bad = header("result", 4)) return fail(*bad);
  r.result = w[1];
  if (r.result != "won" && r.result != "lost" && r.result != "left") return fail("the result is not won, lost or left");
  if (!Number(w[2], r.health) || !Number(w[3], r.money) || !Number(w[4], r.stars) || r.health < 0 || r.health > 1000000 ||
      r.money < 0 || r.money > 100000000 || r.stars < 0 || r.stars > 3)
    return fail("the result's health, money or stars are out of range");
  if (auto bad = header("prefs", 1)) return fail(*bad);
  std::size_t prefCount = 0;
  // The bound is checked before the loop, so a damaged count is reported at its own line and not
  // as missing values further down.
  if (!Number(w[1], prefCount) || prefCount > kMaxReplayPrefs)
    return fail("the number of stored values is not a number up to " + std::to_string(kMaxReplayPrefs));
  for (std::size_t i = 0; i < prefCount; ++i) {
    if (!words(w)) return fail("the stored values end early or hold a damaged line");
    if (w.size() != 3 || (w[0] != "int" && w[0] != "float")) return fail("a stored value needs int|float, a key and a value");
    if (w[1].size() > 64 || w[1].find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_") != std::string::npos)
      return fail("a stored value's key is not up to 64 letters, digits or _");
    // Strictly ascending, so one comparison with the previous key catches both disorder and
    // repeats. A second "Map" straight after "Map" is refused.
    if (!r.prefs.empty() && !(r.prefs.back().first < w[1])) return fail("the stored values are not sorted by key, once each");
    if (w[0] == "int") {
      int v = 0;
      if (!Number(w[2], v)) return fail("the stored value of " + w[1] + " is not a whole number");
      r.prefs.emplace_back(w[1], v);
    } else {
      float v = 0;
      if (!Number(w[2], v) || !std::isfinite(v)) return fail("the stored value of " + w[1] + " is not a finite number");
      r.prefs.emplace_back(w[1], v);
    }
  }
  if (auto bad = header("actions", 1)) return fail(*bad);
  std::size_t count = 0;
  // Has to come before reserve, which would otherwise try to allocate whatever number the file
  // claims.
  if (!Number(w[1], count) || count > kMaxReplayActions)
    return fail("the number of actions is not a number up to " + std::to_string(kMaxReplayActions));
  r.actions.reserve(count);
  double last = 0;
  for (std::size_t i = 0; i < count; ++i) {
    // words fails both at the end of the text and on a bad line; the stream's end flag chooses
    // which message fits.
    if (!words(w)) return fail(in.eof() ? "the file ends before its " + std::to_string(count) + " actions" : "a damaged line (too long, or bytes no recorder writes)");
    if (w.size() < 2) return fail("needs a time and an action");
    ReplayAction a;
    if (!Number(w[0], a.seconds) || !(a.seconds >= 0) || a.seconds > kMaxSeconds) return fail("needs a time in seconds first, not '" + w[0] + "'");
    // Equal times pass, because several inputs can fall within the same hundredth of a second.
    if (a.seconds < last) return fail("actions must be in time order");
    last = a.seconds;
    a.name = w[1];
    a.args.assign(w.begin() + 2, w.end());
    if (std::string bad = CheckReplayAction(a); !bad.empty()) return fail(bad);
    r.actions.push_back(std::move(a));
  }
  // Reads raw lines instead of using words, so blank lines at the end, even with tabs or carriage
  // returns, are tolerated while any other text is an error.
  while (std::getline(in, line)) {
    ++lineNo;
    if (line.find_first_not_of(" \t\r") != std::string::npos) return fail("text after the last action");
  }
  return r;
}

std::optional<Replay> ReadReplayFile(const std::string& path, const std::string& dataVersion, std::string& error) {
  std::string why;
  std::optional<std::string> text = ReadDataFile(path, why);
  if (!text) {
    error = why;
    return std::nullopt;
  }
  std::optional<Replay> r = ParseReplay(*text, path, error);
  // The comparison comes after parsing, so a damaged file is reported as damaged and not as
  // recorded on other data. An empty dataVersion from the caller skips it.
  if (r && !dataVersion.empty() && r->dataVersion != dataVersion) {
    error = path + ": recorded on other game data (version " + r->dataVersion + ", this game has " + dataVersion +
            "): the battle would not play the same";
    return std::nullopt;
  }
  return r;
}

std::vector<std::string> ListReplays(const std::string& folder) {
  namespace fs = std::filesystem;
  std::vector<std::string> names;
  std::error_code ec;
  // The error-code forms do not throw: a folder that does not exist yet simply gives an empty
  // list.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string n = it->path().filename().string();
    if (n.rfind("battle-", 0) == 0 && it->path().extension() == ".replay" && it->is_regular_file(ec)) names.push_back(n);
  }
  // The names start with a sortable stamp and a counter: the newest sorts last.
  std::sort(names.rbegin(), names.rend());
  std::vector<std::string> paths;
  for (const std::string& n : names) paths.push_back((fs::path(folder) / n).string());
  return paths;
}

std::string SaveReplay(const std::string& folder, const Replay& r, std::string& error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // A folder that already exists is not an error, so this can run before every save.
  fs::create_directories(folder, ec);
  if (ec) {
    error = folder + ": cannot make the replay folder: " + ec.message();
    return "";
  }
  // A stamp that sorts by time, and a sequence number for battles within one second.
  static unsigned sequence = 0;
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  // UTC keeps the names in order when local time jumps, as it does at the end of daylight saving.
  gmtime_r(&now, &utc);
  char stamp[64];
  // The zero-padded fields make alphabetical order equal to time order: 0009 sorts before 0010,
  // while 9 would sort after 10. The counter returns to 0000 after 9999, which affects order only
  // among names with the same second.
  std::snprintf(stamp, sizeof stamp, "battle-%04d%02d%02d-%02d%02d%02d-%04u-map%02d.replay", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, sequence++ % 10000, r.map);
  const std::string path = (fs::path(folder) / stamp).string();
  // The new file is written before the old ones are deleted, so a failed save costs no earlier
  // replay.
  if (!WriteFileAtomically(path, ReplayText(r), error)) return "";
  std::vector<std::string> all = ListReplays(folder);
  // The list starts with the newest, so everything from index kReplaysKept on is the oldest part.
  // A file that cannot be deleted does not make the save fail.
  for (std::size_t i = kReplaysKept; i < all.size(); ++i) fs::remove(all[i], ec);
  return path;
}

// Expects an action that CheckReplayAction has accepted: the arguments are indexed, and the touch
// phase is taken from its optional, without another test. Timing is left to the caller, since
// a.seconds is not read here. A video action matches no branch and changes nothing.
void FeedReplayAction(Engine& engine, const ReplayAction& a, Vec2 recordedScreen) {
  auto arg = [&](std::size_t i) {
    float v = 0;
    Number(a.args[i], v);
    return v;
  };
  // Pixels as the engine counts them (from the bottom-left), exact on the recorded screen's size
  // and scaled on another.
  auto pixel = [&](std::size_t i) {
    const Vec2 s = engine.screenSize;
    const Vec2 p{arg(i), arg(i + 1)};
    // On a screen of the recorded size the pixel is returned untouched, free of rounding.
    // Otherwise each axis is scaled by itself: (640, 360) recorded on 1280 x 720 becomes (960,
    // 540) on 1920 x 1080.
    if (s.x == recordedScreen.x && s.y == recordedScreen.y) return p;
    const float sx = recordedScreen.x > 0 ? s.x / recordedScreen.x : 1, sy = recordedScreen.y > 0 ? s.y / recordedScreen.y : 1;
    return Vec2{p.x * sx, p.y * sy};
  };
  Input& in = engine.input;
  if (a.name == "press") {
    // The pointer moves before the button goes down, so the press lands at the recorded place and
    // not where the pointer was last. The release below keeps the same order.
    in.FeedMouseMove(pixel(0));
    in.FeedMouseButton(0, true);
  } else if (a.name == "move") {
    in.FeedMouseMove(pixel(0));
  } else if (a.name == "release") {
    in.FeedMouseMove(pixel(0));
    in.FeedMouseButton(0, false);
  } else if (a.name == "finger") {
    int id = 0;
    Number(a.args[0], id);
    in.FeedTouch(id, *PhaseNamed(a.args[1]), pixel(2));
  } else if (a.name == "scroll") {
    in.FeedScroll(arg(0));
  } else if (a.name == "key") {
    if (a.args[0] == "back") in.FeedBack();
    else if (std::optional<Key> k = KeyNamed(a.args[0])) {
      // The format has no separate key release, so one action feeds down and up together as a tap.
      in.FeedKey(*k, true);
      in.FeedKey(*k, false);
    }
  } else if (a.name == "timescale") {
    engine.time.timeScale = arg(0);
  }
}

}  // namespace bm

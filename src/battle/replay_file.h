// Replay files: one battle's seed, data version and the player's inputs as timed script lines;
// the strict reader, the atomic writer, the folder of the newest ones and feeding the inputs back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/math.h"
#include "engine/prefs.h"

namespace bm {

class Engine;

inline constexpr int kReplayFormat = 1;                 // the header's version
inline constexpr std::size_t kMaxReplayBytes = 2u << 20;  // a long battle with busy fingers is ~200 KB
inline constexpr std::size_t kMaxReplayActions = 100000;
inline constexpr std::size_t kReplaysKept = 30;
inline constexpr std::size_t kMaxReplayPrefs = 512;
inline constexpr int kReplayStepsPerSecond = 50;  // a replay's clock: one action time per 1/50 s step

// One recorded input: the step it is fed before (as seconds of 1/50 s steps) and the script line's
// action and arguments ("press 412 230").
struct ReplayAction {
  double seconds = 0;
  std::string name;
  std::vector<std::string> args;
};

// The engine's clocks as a battle was built: its timers read them, so a replay starts from the same.
struct BattleClock {
  uint64_t frame = 0;
  double time = 0;
  double realtime = 0;
};

struct Replay {
  std::string dataVersion;  // DataVersion() of the data the battle was played on
  int map = 1;
  uint64_t seed = 1;
  Vec2 screen{854, 480};   // the screen the pixels were counted on
  BattleClock clock;
  std::string result = "left";  // won, lost or left
  int health = 0;
  int money = 0;
  int stars = 0;
  // The profile as the battle started (its tutorial flags, item charges, sound switches): a
  // replay plays on a copy of it in memory.
  std::vector<std::pair<std::string, Prefs::Value>> prefs;
  std::vector<ReplayAction> actions;
};

// A hash of the data files that decide a battle (enemies, towers, items, layout, every map), as
// 16 hex digits; "" when the folder cannot be read.
std::string DataVersion(const std::string& dataDir);

// Empty when a recorded action and its arguments are well formed, else the reason. Knows the
// recorder's actions (press, move, release, finger, scroll, key, timescale, video).
std::string CheckReplayAction(const ReplayAction& a);
// Whether the name is one of the recorder's own low-level actions (press, move, release, finger, scroll).
bool IsPointerAction(const std::string& name);

// A float as text that reads back as the same float.
std::string ReplayFloat(float v);

// The file's text: the versioned header, then one "<seconds> <action> [arguments]" line per input.
std::string ReplayText(const Replay& r);
// Parses a replay's text strictly; nothing, with "<name>: line N: <reason>", when it is damaged.
std::optional<Replay> ParseReplay(const std::string& text, const std::string& name, std::string& error);
// Reads a replay file (a regular file of at most kMaxReplayBytes) and refuses one recorded on
// other data than `dataVersion` (when given). The error says why, for the player.
std::optional<Replay> ReadReplayFile(const std::string& path, const std::string& dataVersion, std::string& error);

// Writes the replay into `folder` (made if missing) atomically as "battle-<stamp>-map<NN>.replay"
// and keeps the newest kReplaysKept there. The path written, or "" with the reason in `error`.
std::string SaveReplay(const std::string& folder, const Replay& r, std::string& error);
// The replay files of the folder, newest first.
std::vector<std::string> ListReplays(const std::string& folder);

// Feeds one recorded pointer, finger, scroll or key action into the engine's input, its pixels
// (counted from the bottom-left, y up, as the engine counts them, on `recordedScreen`) scaled to
// the engine's screen.
void FeedReplayAction(Engine& engine, const ReplayAction& a, Vec2 recordedScreen);

}  // namespace bm

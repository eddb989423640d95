// ReplayWatch: plays a recorded battle (or a bot's demonstration) in the battle scene at 1x, 2x or
// 4x with pause, the taps shown by a ghost hand, on a copy of the profile so that nothing is stored.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "battle/replay_file.h"
#include "engine/math.h"

namespace bm {

class Engine;
class SceneObject;

// Where a watched battle's input comes from, step by step.
class WatchSource {
 public:
  virtual ~WatchSource() = default;
  // Feeds the input of battle step `step` (1 is the battle's first) into the engine before it runs.
  virtual void BeforeStep(Engine& engine, uint64_t step) = 0;
  // A line about the latest decision, shown under the controls ("" for none).
  virtual std::string Caption() const { return ""; }
};

// The recorded inputs of a replay file, each fed before the step it was seen in.
std::unique_ptr<WatchSource> RecordedSource(const Replay& replay);

// Makes a demonstration of map `map` by the reference bot; set by a program that links the bot
// (nothing where none is linked: "Show me" is then not offered).
using DemoMaker = std::function<std::unique_ptr<WatchSource>(Engine& engine, int map)>;
DemoMaker& ShowMeMaker();

struct WatchSetup {
  int map = 1;
  uint64_t seed = 1;
  BattleClock clock;  // the clocks the battle is built at
  std::vector<std::pair<std::string, Prefs::Value>> prefs;  // the profile the battle starts on
  std::string title = "Replay";                             // "Replay" or "Show me"
  std::string returnScene = "Menu";                         // where Back goes (the menu opens on its list)
};

class ReplayWatch {
 public:
  static constexpr float kStepSeconds = 1.0f / kReplayStepsPerSecond;

  // Builds the battle of `setup` on an in-memory copy of its profile and plays `source` into it;
  // `now` builds it at once (from the program's start), else at the end of this frame.
  static void Start(Engine& engine, WatchSetup setup, std::unique_ptr<WatchSource> source, bool now = false);
  // A replay file: refused ones say why on the map list, and nothing stored is touched.
  static bool StartFile(Engine& engine, const std::string& path, const std::string& dataVersion, bool now = false);
  // "Show me" on map `map`: false when no demonstration can be made here.
  static bool StartShowMe(Engine& engine, int map, bool now = false);
  // Ends the watch: the player's own profile comes back and Back's scene loads.
  static void Stop(Engine& engine);
  static bool Active();

  // For tests and tools: the speed (1, 2 or 4), the pause, the steps played, the caption.
  static int speed();
  static bool paused();
  static uint64_t steps();
  static std::string caption();
  // What a press on the controls does: the speed button cycles 1x, 2x, 4x; pause toggles.
  static void CycleSpeed();
  static void TogglePause();

  // A message for the map list (a refused replay), taken by the menu once.
  static std::string TakeNotice();
};

// In a window, battles run in steps of exactly 1/50 s (as many a frame as the real time calls for,
// drawn once), so that a recorded battle replays as it was played; other scenes take the real frame time.
void UseFixedBattleSteps(Engine& engine);

// A labelled box on the battle's screen layer, drawn over everything (the watch's controls, the end
// panels' "Replay" and "Show me"); placed in engine pixels from the bottom-left.
SceneObject* MakeOverlayButton(Engine& engine, const std::string& name, const std::string& text);
void PlaceOverlayButton(Engine& engine, SceneObject& button, Vec2 centre, Vec2 size);

// Object names of the watch's controls, for tools and tests.
namespace watch_names {
inline constexpr const char* kSpeed = "WatchSpeed";
inline constexpr const char* kPause = "WatchPause";
inline constexpr const char* kBack = "WatchBack";
inline constexpr const char* kTitle = "WatchTitle";
inline constexpr const char* kCaption = "WatchCaption";
inline constexpr const char* kGhostHand = "GhostHand";
}  // namespace watch_names

}  // namespace bm

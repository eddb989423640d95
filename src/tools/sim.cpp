// brakmoor-sim: options, the script of timed actions, the headless run and the JSON-lines trace.
//
// Sections: options | run | the pause property. The script is read in sim_script.cpp, the trace
// written in sim_trace.cpp.
#include "tools/sim.h"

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

namespace bm {

using namespace sim_detail;

namespace {
constexpr int kShotWidth = 854, kShotHeight = 480;  // the reference screen
constexpr float kFrameSeconds = 1.0f / kFramesPerSecond;

// ---------------------------------------------------------------- options

enum class Until { None, Win, Loss, End };

struct SimOptions {
  std::optional<int> map;
  uint64_t seed = 1;
  std::string prefsPath;
  std::string dataDir;
  double maxSeconds = 1800;
  Until until = Until::None;
  std::string scriptPath;
  std::string tracePath;
  std::string bot;
  float healthFactor = 1;  // every enemy kind's health is multiplied by it (the balance report's search)
  std::vector<std::pair<double, std::string>> screenshots;  // simulated second, PNG file
  std::string scene = "battle";  // where the run starts: battle, first or menu
  std::string replayPath;
  std::string watchPath;  // a replay watched as the game shows it
  std::optional<int> showMe;
  int pauseProperty = 0;         // scripts of the pause property to run instead of a battle
  bool help = false;
};

const char* kUsage =
    "usage: brakmoor-sim [options]\n"
    "Runs the battle scene (or the game from its first scene) headless at 50 frames per second\n"
    "of simulated time.\n"
    "  --scene S          start at: battle (the default), first (the first scene, then the\n"
    "                     menu) or menu; the state line then carries \"menu\" while it shows\n"
    "  --map N            play map N (stored under \"Map\" before the scene loads)\n"
    "  --seed S           seed of the random source (default 1)\n"
    "  --prefs FILE       the preference file (default: one in a private temporary folder,\n"
    "                     removed when the run ends); saved atomically after each frame\n"
    "                     that changes it, without waiting for the disk\n"
    "  --data DIR         the data folder (default: the project's data/)\n"
    "  --max-seconds T    stop after T seconds of simulated real time (default 1800)\n"
    "  --until win|loss|end  stop once the battle is won, lost or either, after its end delay\n"
    "                     (a battle decided the other way also stops: its outcome is final)\n"
    "  --script FILE      timed actions, one per line: <seconds> <action> [arguments]\n"
    "                     actions: wave (a press of the wave button), timescale X,\n"
    "                     tap X Y (a world point of the map camera), tapscreen PX PY (a pixel\n"
    "                     from the top-left, as in a screenshot), drag X1 Y1 X2 Y2 (world points,\n"
    "                     over ten frames), buy K X Y (press buy button K of 1-8, drag to X Y,\n"
    "                     release), button NAME (tap the object of that name; the rest of the line), key back,\n"
    "                     key K (a hotkey: f1, space, or one letter, digit or ?),\n"
    "                     pan PX1 PY1 PX2 PY2 (one finger, pixels), pinch CX CY D1 D2 (two fingers\n"
    "                     about a centre pixel, their distance going from D1 to D2 pixels),\n"
    "                     video finished|skipped|failed (the answer of the bonus card shown\n"
    "                     now, or else of the next one)\n"
    "  --bot NAME         let a player bot play: reference (a competent player), idle (two\n"
    "                     miniguns, never upgraded) or only:KIND (the competent player with one\n"
    "                     tower kind: only:minigun, only:laser, ...); its actions go into the\n"
    "                     trace as \"script\" lines, which replay as a script\n"
    "  --health-factor F  multiply every enemy's health by F (default 1)\n"
    "  --replay FILE      play a recorded battle (its map, seed, profile and inputs); nothing is\n"
    "                     stored. With --prefs, every battle played is recorded into replays/\n"
    "                     beside the preference file (the newest 30 are kept)\n"
    "  --watch FILE       watch a replay as the game shows it (controls, ghost hand, 1x/2x/4x);\n"
    "                     the state line then carries \"watch\"\n"
    "  --show-me N        watch the reference bot play map N as the game's \"Show me\" does\n"
    "  --trace FILE|-     write the JSON-lines trace to FILE or standard output\n"
    "  --screenshot T FILE  draw the frame at simulated second T into FILE as an 854x480 PNG\n"
    "                     (repeatable; needs the built art)\n"
    "  --pause-property N  play N random scripts on maps 1 and 2 (from --seed), each followed by a\n"
    "                     player's recovery, checking every frame that the clock stops exactly\n"
    "                     while a pause owner holds it and shows why; prints the figure\n";


bool ParseOptions(const std::vector<std::string>& args, SimOptions& o, std::string& error) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& v) {
      if (i + 1 >= args.size()) {
        error = a + " needs a value";
        return false;
      }
      v = args[++i];
      return true;
    };
    std::string v;
    if (a == "--map") {
      int n = 0;
      if (!value(v)) return false;
      if (!ParseNumber(v, n) || n < 1 || n > 999) return error = "--map needs a map number from 1 to 999, not '" + v + "'", false;
      o.map = n;
    } else if (a == "--seed") {
      if (!value(v)) return false;
      if (!ParseNumber(v, o.seed)) return error = "--seed needs a whole number, not '" + v + "'", false;
    } else if (a == "--prefs") {
      if (!value(o.prefsPath)) return false;
    } else if (a == "--data") {
      if (!value(o.dataDir)) return false;
    } else if (a == "--max-seconds") {
      if (!value(v)) return false;
      if (!ParseNumber(v, o.maxSeconds) || !(o.maxSeconds > 0) || o.maxSeconds > 1e6)
        return error = "--max-seconds needs a number of seconds above 0, not '" + v + "'", false;
    } else if (a == "--until") {
      if (!value(v)) return false;
      if (v == "win") o.until = Until::Win;
      else if (v == "loss") o.until = Until::Loss;
      else if (v == "end") o.until = Until::End;
      else return error = "--until needs win, loss or end, not '" + v + "'", false;
    } else if (a == "--script") {
      if (!value(o.scriptPath)) return false;
    } else if (a == "--bot") {
      if (!value(o.bot)) return false;
      if (!IsBotName(o.bot)) return error = "--bot needs reference, idle or only:KIND, not '" + o.bot + "'", false;
    } else if (a == "--health-factor") {
      if (!value(v)) return false;
      if (!ParseNumber(v, o.healthFactor) || !(o.healthFactor > 0) || o.healthFactor > 1000)
        return error = "--health-factor needs a number above 0 and at most 1000, not '" + v + "'", false;
    } else if (a == "--trace") {
      if (!value(o.tracePath)) return false;
    } else if (a == "--replay") {
      if (!value(o.replayPath)) return false;
    } else if (a == "--watch") {
      if (!value(o.watchPath)) return false;
    } else if (a == "--show-me") {
      int n = 0;
      if (!value(v)) return false;
      if (!ParseNumber(v, n) || n < 1 || n > 999) return error = "--show-me needs a map number from 1 to 999, not '" + v + "'", false;
      o.showMe = n;
    } else if (a == "--screenshot") {
      std::string file;
      double t = 0;
      if (!value(v) || !value(file)) return false;
      if (!ParseNumber(v, t) || !(t >= 0) || t > 1e6)
        return error = "--screenshot needs a time in seconds and a file, not '" + v + "'", false;
      o.screenshots.emplace_back(t, file);
    } else if (a == "--scene") {
      if (!value(v)) return false;
      if (v != "battle" && v != "first" && v != "menu") return error = "--scene needs battle, first or menu, not '" + v + "'", false;
      o.scene = v;
    } else if (a == "--pause-property") {
      if (!value(v)) return false;
      if (!ParseNumber(v, o.pauseProperty) || o.pauseProperty < 1 || o.pauseProperty > 10000000)
        return error = "--pause-property needs a number of scripts from 1 to 10000000, not '" + v + "'", false;
    } else if (a == "--help" || a == "-h") {
      o.help = true;
    } else {
      error = "unknown option '" + a + "'";
      return false;
    }
  }
  return true;
}

// ---------------------------------------------------------------- run

// A preference file in a private folder of its own (mode 0700, a fresh unpredictable name in the
// temporary folder; it also takes the run's screenshots and leaderboard file), removed with everything
// in it when the run ends, by return or by exception.
class TempPrefsFolder {
 public:
  // mkdtemp replaces the X's inside the string itself, so it needs a buffer it may write to. On
  // failure folder_ stays empty, and the caller has to ask ok() before using path().
  TempPrefsFolder() {
    std::error_code ec;
    std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec) base = "/tmp";
    std::string pattern = (base / "brakmoor-sim-XXXXXX").string();
    if (::mkdtemp(pattern.data())) folder_ = pattern;
  }
  ~TempPrefsFolder() {
    if (folder_.empty()) return;
    // The error_code overload reports a failure without throwing, which a destructor must not do.
    // The error is ignored.
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  // Two copies would both own the folder, and the first to go would delete it under the other.
  TempPrefsFolder(const TempPrefsFolder&) = delete;
  TempPrefsFolder& operator=(const TempPrefsFolder&) = delete;
  bool ok() const { return !folder_.empty(); }
  std::string path() const { return (folder_ / "prefs.json").string(); }

 private:
  std::filesystem::path folder_;
};

// Restores the log's sinks when a run ends, however it ends: the listener refers to the run's trace.
struct LogSinksGuard {
  ~LogSinksGuard() {
    Log::SetListener(nullptr);
    Log::SetEchoToStderr(true);
  }
};

// The run's services: the headless OS, the profile and screenshots beside the preferences, every
// outside effect into the trace; the previous set comes back when the run ends.
class SimServices {
 public:
  SimServices(const std::string& prefsPath, std::function<void(const std::string&, const std::string&)> record) {
    // A bare file name has no parent path, so "prefs.json" gives "." while "/a/b/prefs.json" gives
    // "/a/b". The leaderboard goes into that folder, so a run on a temporary preference file
    // leaves none behind.
    const std::filesystem::path folder = std::filesystem::path(prefsPath).parent_path();
    const std::string dataFolder = folder.empty() ? "." : folder.string();
    auto p = MakeLocalServices(std::make_unique<HeadlessOs>(), ServiceSettings().houseCards,
                               (std::filesystem::path(dataFolder) / "leaderboard.json").string(), dataFolder);
    p->record = std::move(record);
    // The call hands back the set that was active before. It is kept here so that the destructor
    // can install it again.
    old_ = SetServicePlatform(std::move(p));
    // Without a window, a screenshot draws the current frame off-screen.
    FrameCapture::SetFallback([](Engine& e) -> std::optional<CapturedFrame> {
      auto target = OffscreenRenderer::Create(kShotWidth, kShotHeight);
      if (!target) return std::nullopt;
      target->drawer().showFrameRate = false;
      // The frame is drawn as if the screen were 854x480, and the old size is put back straight
      // after, because input and camera maths in the running game use screenSize.
      const Vec2 size = e.screenSize;
      e.screenSize = {static_cast<float>(kShotWidth), static_cast<float>(kShotHeight)};
      target->RenderFrame(e);
      e.screenSize = size;
      CapturedFrame f{kShotWidth, kShotHeight, target->ReadPixels()};
      if (f.rgb.empty()) return std::nullopt;
      return f;
    });
  }
  ~SimServices() {
    FrameCapture::SetFallback(nullptr);
    SetServicePlatform(std::move(old_));
  }

 private:
  std::unique_ptr<ServicePlatform> old_;
};

bool EndReached(Until until) {
  // Win, Loss and End share one path: whichever way the battle went, its outcome no longer changes
  // and waiting would gain nothing. Only None runs on until the time limit or a quit.
  if (until == Until::None || !GameController::isEndGame || !ButtonGame::instan) return false;
  // The end delay has passed once the battle state paused the game for the end panel.
  return ButtonGame::instan->typePauseOld == PauseType::endGame;
}

// Player input spread over frames: each step runs just before the frame it belongs to.
class InputQueue {
 public:
  using Step = std::function<void(Engine&)>;
  void At(uint64_t frame, Step step) { steps_.push_back({frame, next_++, std::move(step)}); }
  // Runs the steps due by frame `now` of the clock the steps were queued on.
  void RunDue(Engine& engine, uint64_t now) {
    std::stable_sort(steps_.begin(), steps_.end(), [](const Item& a, const Item& b) { return a.frame < b.frame; });
    size_t done = 0;
    while (done < steps_.size() && steps_[done].frame <= now) steps_[done++].step(engine);
    steps_.erase(steps_.begin(), steps_.begin() + static_cast<std::ptrdiff_t>(done));
  }

 private:
  struct Item {
    uint64_t frame;
    uint64_t order;
    Step step;
  };
  std::vector<Item> steps_;
  uint64_t next_ = 0;
};

constexpr int kDragFrames = 10;

Vec2 MapToScreen(Engine& e, Vec2 world) {
  Camera* cam = e.mainCamera();
  // Without a main camera the point falls back to (0, 0). The conversion uses the camera as it
  // stands at the moment of the call.
  return cam ? cam->WorldToScreenPoint({world.x, world.y, 0}).xy() : Vec2{};
}

// The screen point of an object's centre, as the topmost camera that shows its layer sees it.
bool ObjectOnScreen(Engine& e, const std::string& name, Vec2& out) {
  SceneObject* o = e.Find(name);
  if (!o) return false;
  const auto& cams = e.cameras();
  // The list is walked from its end, where the topmost camera is. A camera is passed over if its
  // mask leaves out the object's layer or if the point lies outside its part of the screen. When
  // none fits, the result is false and `out` is untouched.
  for (auto it = cams.rbegin(); it != cams.rend(); ++it) {
    Camera* cam = *it;
    if ((cam->cullingMask & Layers::MaskOf(o->layer())) == 0) continue;
    Vec2 p = cam->WorldToScreenPoint(o->position()).xy();
    if (!cam->ContainsScreenPoint(p)) continue;
    out = p;
    return true;
  }
  return false;
}

// The move is fed before the button, so that the press lands at p and not where the pointer was
// last.
void Press(Engine& e, Vec2 p) {
  e.input.FeedMouseMove(p);
  e.input.FeedMouseButton(0, true);
}
void Release(Engine& e, Vec2 p) {
  e.input.FeedMouseMove(p);
  e.input.FeedMouseButton(0, false);
}

// Presses at `from` (a screen point found when the press happens), moves to a world point of the
// map camera over ten frames, and releases there.
void DragTo(InputQueue& q, uint64_t f, std::function<bool(Engine&, Vec2&)> from, Vec2 to) {
  // The steps run in later frames, after this function has returned, and each lambda holds its own
  // copies. Shared pointers let the press hand its start point to the moves. They also pass on
  // whether it found its target: if not, the moves and the release do nothing.
  auto start = std::make_shared<Vec2>();
  auto ok = std::make_shared<bool>(false);
  q.At(f, [=](Engine& e) {
    *ok = from(e, *start);
    if (*ok) Press(e, *start);
  });
  for (int i = 1; i <= kDragFrames; ++i)
    q.At(f + static_cast<uint64_t>(i), [=](Engine& e) {
      if (!*ok) return;
      // The end is worked out anew in each frame because the camera may have moved since the
      // press. At i = 5 the pointer is halfway from the start to the end, at i = 10 it has
      // arrived.
      Vec2 end = MapToScreen(e, to);
      e.input.FeedMouseMove(*start + (end - *start) * (static_cast<float>(i) / kDragFrames));
    });
  q.At(f + kDragFrames + 1, [=](Engine& e) {
    if (*ok) Release(e, MapToScreen(e, to));
  });
}

void Tap(InputQueue& q, uint64_t f, std::function<bool(Engine&, Vec2&)> where) {
  // Shared between press and release for the same reason as in DragTo. The release uses the screen
  // point found at the press, even if the object has moved by then.
  auto at = std::make_shared<Vec2>();
  auto ok = std::make_shared<bool>(false);
  q.At(f, [=](Engine& e) {
    *ok = where(e, *at);
    if (*ok) Press(e, *at);
  });
  q.At(f + 1, [=](Engine& e) {
    if (*ok) Release(e, *at);
  });
}

float Arg(const Action& a, size_t i) {
  // The result of the parse is not looked at, because CheckAction has already accepted the
  // argument as a number.
  float x = 0;
  ParseNumber(a.args[i], x);
  return x;
}

// The screen a played replay's pixels were counted on (the run's own screen otherwise).
Vec2& RecordedScreen() {
  static Vec2 screen{static_cast<float>(kShotWidth), static_cast<float>(kShotHeight)};
  return screen;
}

// The replay session is process-wide: a run sets it up and leaves it as it found it.
struct ReplaySessionGuard {
  ReplaySession saved = Replays();
  DemoMaker maker = ShowMeMaker();
  ~ReplaySessionGuard() {
    Replays() = saved;
    ShowMeMaker() = maker;
  }
};

// Queues an action's input from frame `f` on (the run's shown frames, or a watched battle's steps).
void Apply(const Action& a, Engine& engine, InputQueue& q, uint64_t f) {
  if (a.name == "wave") {
    // A tap on the wave button, as the player would make it.
    Tap(q, f, [](Engine& e, Vec2& out) { return ObjectOnScreen(e, "ButtonWave", out); });
  } else if (a.name == "timescale") {
    engine.time.timeScale = Arg(a, 0);
    if (BattleRecorder::instan) BattleRecorder::instan->Note(a.name, a.args);
  } else if (IsPointerAction(a.name)) {
    FeedReplayAction(engine, {a.seconds, a.name, a.args}, RecordedScreen());
  } else if (a.name == "tap") {
    Vec2 w{Arg(a, 0), Arg(a, 1)};
    Tap(q, f, [w](Engine& e, Vec2& out) { return out = MapToScreen(e, w), true; });
  } else if (a.name == "tapscreen") {
    // Pixels as in a screenshot: from the top-left corner.
    Vec2 px{Arg(a, 0), Arg(a, 1)};
    Tap(q, f, [px](Engine& e, Vec2& out) { return out = {px.x, e.screenSize.y - px.y}, true; });
  } else if (a.name == "drag") {
    Vec2 from{Arg(a, 0), Arg(a, 1)}, to{Arg(a, 2), Arg(a, 3)};
    DragTo(q, f, [from](Engine& e, Vec2& out) { return out = MapToScreen(e, from), true; }, to);
  } else if (a.name == "pan") {
    // One finger from one screen pixel to another (from the top-left) over ten frames.
    Vec2 from{Arg(a, 0), Arg(a, 1)}, to{Arg(a, 2), Arg(a, 3)};
    auto px = [](Engine& e, Vec2 p) { return Vec2{p.x, e.screenSize.y - p.y}; };
    q.At(f, [=](Engine& e) { e.input.FeedTouch(0, TouchPhase::Began, px(e, from)); });
    for (int i = 1; i <= kDragFrames; ++i)
      q.At(f + static_cast<uint64_t>(i), [=](Engine& e) {
        e.input.FeedTouch(0, TouchPhase::Moved, px(e, from + (to - from) * (static_cast<float>(i) / kDragFrames)));
      });
    q.At(f + kDragFrames + 1, [=](Engine& e) { e.input.FeedTouch(0, TouchPhase::Ended, px(e, to)); });
  } else if (a.name == "pinch") {
    // Two fingers on a level line about a centre, their distance going from D1 to D2 over ten frames.
    Vec2 c{Arg(a, 0), Arg(a, 1)};
    float d1 = Arg(a, 2), d2 = Arg(a, 3);
    auto finger = [c](Engine& e, float d, float side) { return Vec2{c.x + side * d / 2, e.screenSize.y - c.y}; };
    q.At(f, [=](Engine& e) {
      e.input.FeedTouch(0, TouchPhase::Began, finger(e, d1, -1));
      e.input.FeedTouch(1, TouchPhase::Began, finger(e, d1, 1));
    });
    for (int i = 1; i <= kDragFrames; ++i)
      q.At(f + static_cast<uint64_t>(i), [=](Engine& e) {
        float d = d1 + (d2 - d1) * (static_cast<float>(i) / kDragFrames);
        e.input.FeedTouch(0, TouchPhase::Moved, finger(e, d, -1));
        e.input.FeedTouch(1, TouchPhase::Moved, finger(e, d, 1));
      });
    q.At(f + kDragFrames + 1, [=](Engine& e) {
      e.input.FeedTouch(0, TouchPhase::Ended, finger(e, d2, -1));
      e.input.FeedTouch(1, TouchPhase::Ended, finger(e, d2, 1));
    });
  } else if (a.name == "key") {
    if (a.args[0] == "back") engine.input.FeedBack();
    else if (std::optional<Key> k = KeyCodeOf(a.args[0])) {
      engine.input.FeedKey(*k, true);  // a press and its release: the key goes down for one frame
      engine.input.FeedKey(*k, false);
    }
  } else if (a.name == "video") {
    if (BattleRecorder::instan) BattleRecorder::instan->Note(a.name, a.args);
    const VideoResult r = a.args[0] == "finished" ? VideoResult::Finished : a.args[0] == "skipped" ? VideoResult::Skipped : VideoResult::Failed;
    if (auto* video = dynamic_cast<LocalVideo*>(Services().video.get())) {
      if (video->showing()) video->Answer(r);
      else video->AnswerNext(r);
    }
  } else if (a.name == "button") {
    std::string name = a.args[0];  // a name with spaces ("Back Map") is the rest of the line
    for (size_t i = 1; i < a.args.size(); ++i) name += " " + a.args[i];
    Tap(q, f, [name](Engine& e, Vec2& out) {
      if (ObjectOnScreen(e, name, out)) return true;
      Log::Warning("brakmoor-sim: no object named '" + name + "' on screen");
      return false;
    });
  } else if (a.name == "buy") {
    std::string name = "Button_BuyFireCreacker" + a.args[0];
    DragTo(q, f, [name](Engine& e, Vec2& out) {
      if (ObjectOnScreen(e, name, out)) return true;
      Log::Warning("brakmoor-sim: no buy button '" + name + "' on screen");
      return false;
    }, {Arg(a, 1), Arg(a, 2)});
  }
}

// The live enemies a player sees on the map, for a bot's view.
nlohmann::json VisibleEnemies() {
  // A bot gets only positions, as [x, y] pairs. Enemies without health and inactive ones are left
  // out, so it is not told of anything a player could not see.
  nlohmann::json out = nlohmann::json::array();
  EnemyMoveController* emc = EnemyMoveController::instan;
  for (size_t i = 0; emc && emc->enemyObjects && i < emc->enemyObjects->ChildCount(); ++i) {
    SceneObject* o = emc->enemyObjects->GetChild(i);
    const Enemy* en = o->GetComponent<Enemy>();
    if (!en || en->heart <= 0 || !o->activeInHierarchy()) continue;
    Vec3 p = o->position();
    out.push_back({Num(p.x), Num(p.y)});
  }
  return out;
}

// "Show me": the reference bot plays the watched battle through the same input path as in a run,
// and each of its decisions gets a line saying why.
class ShowMeSource : public WatchSource {
 public:
  ShowMeSource(const MapData& map, const GameData& data, const TowerData& towers) : towers_(towers), map_(MapLineOf(map)["map"]) {
    bot_ = MakeBot("reference", towers_);
    bot_->Begin(map_);
    // Each wave by its toughest enemy, for the lines about upgrades.
    for (const LisParaInWave& wave : map.waves.parameterMap) {
      const EnemyKindData* toughest = nullptr;
      for (const ParameterSortEnemy& entry : wave.lisEnemySortInWave)
        for (const EnemyKindData& k : data.enemies)
          if (k.kind == entry.enemySort && entry.numberEnemy > 0 && (!toughest || k.heart > toughest->heart)) toughest = &k;
      waveLeaders_.push_back(toughest ? toughest->name : "");
    }
  }
  void BeforeStep(Engine& engine, uint64_t step) override {
    // The steps done, as a run's frame count: the bot decides on the same whole steps.
    const uint64_t done = step - 1;
    const uint64_t every = static_cast<uint64_t>(std::llround(kBotDecisionSeconds * kFramesPerSecond));
    if (done > 0 && done % every == 0 && !GameController::isEndGame) {
      const double now = static_cast<double>(done) / kFramesPerSecond;
      nlohmann::json view = StateOf(engine);
      view["enemies"] = VisibleEnemies();
      for (const std::string& text : bot_->Act(now, view)) {
        Action a;
        if (!ParseActionText(text, now, a).empty()) continue;
        if (std::string why = CaptionOf(a, view); !why.empty()) caption_ = why;
        Apply(a, engine, input_, engine.time.frameCount);
      }
    }
    input_.RunDue(engine, engine.time.frameCount);
  }
  std::string Caption() const override { return caption_; }

 private:
  // "MINIGUN" as "Minigun".
  static std::string Title(std::string name) {
    for (size_t i = 1; i < name.size(); ++i) name[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
    return name;
  }
  // How many of the map's roads pass within range r of p.
  int RoadsNear(Vec2 p, float r) const {
    int n = 0;
    for (const auto& road : map_.value("roadPaths", nlohmann::json::array())) {
      bool near = false;
      for (const auto& q : road.value("points", nlohmann::json::array()))
        near = near || Vec2::Distance(p, {q.at(0).get<float>(), q.at(1).get<float>()}) <= r;
      n += near;
    }
    return n;
  }
  std::string CaptionOf(const Action& a, const nlohmann::json& view) const {
    if (a.name == "buy") {
      const int k = std::atoi(a.args[0].c_str());
      if (k == 7) return "Bomb here: the enemies are bunched up";
      if (k == 8) return "Air strike here: it catches the whole group";
      if (k < 1 || static_cast<size_t>(k) > towers_.buyButtons.size()) return "";
      const TowerKindData* kind = towers_.Find(towers_.buyButtons[static_cast<size_t>(k - 1)]);
      if (!kind) return "";
      const float range = kind->sphereGunPerLevel.empty() ? 1.5f : kind->sphereGunPerLevel[0];
      const int roads = RoadsNear({Arg(a, 1), Arg(a, 2)}, range);
      return Title(kind->name) + " here: " +
             (roads >= 3 ? "it covers " + std::to_string(roads) + " roads" : roads == 2 ? "it covers both roads" : "it covers the road");
    }
    if (a.name == "button") {
      const std::string& b = a.args[0];
      if (b == "ButtonUpgrade") {
        // "WAVE 4/14": wave 4 is on the map (or about to start when none of it has come yet).
        int shown = 0;
        std::sscanf(view.value("wave", "").c_str(), "WAVE %d", &shown);
        const bool running = view.value("enemiesOnMap", 0) > 0 || view.value("enemiesToWalk", 0) > 0;
        const int next = running ? shown + 1 : shown;
        if (next >= 1 && static_cast<size_t>(next) <= waveLeaders_.size() && !waveLeaders_[static_cast<size_t>(next - 1)].empty())
          return "Upgrade: the " + waveLeaders_[static_cast<size_t>(next - 1)] + " wave is next";
        return "Upgrade: the last enemies are still to come";
      }
      if (b == "ButtonHellFire") return "Hell fire: a crowd is in range";
      if (b == "ButtonTargetStrong") return "Strongest first: a tough enemy is coming";
      return "";
    }
    if (a.name == "wave") return "Next wave now: the towers are ready for it";
    if (a.name == "tapscreen") return "Following the lesson";
    return "";
  }

  TowerData towers_;
  nlohmann::json map_;
  std::unique_ptr<Bot> bot_;
  InputQueue input_;
  std::string caption_;
  std::vector<std::string> waveLeaders_;  // wave i+1's toughest enemy
};

// A finished run's engine left for the process's exit; kept reachable so a leak checker does not count it.
Engine* leftForExit = nullptr;

// The bot decides on whole decision steps; each action is traced as the script line that replays it.
void BotStep(Bot& bot, Engine& engine, InputQueue& input, Trace& trace, double now, uint64_t shown) {
  const uint64_t botEvery = static_cast<uint64_t>(std::llround(kBotDecisionSeconds * kFramesPerSecond));
  if (engine.time.frameCount == 0 || engine.time.frameCount % botEvery != 0 || GameController::isEndGame ||
      ReplayWatch::Active())  // a watched battle is not the bot's
    return;
  nlohmann::json view = StateOf(engine);
  view["enemies"] = VisibleEnemies();
  for (const std::string& text : bot.Act(now, view)) {
    char when[32];
    std::snprintf(when, sizeof when, "%.2f", now);
    Action a;
    if (std::string bad = ParseActionText(text, now, a); !bad.empty()) {
      Log::Warning("brakmoor-sim: the bot's action '" + text + "' is refused: " + bad);
      continue;
    }
    trace.Line(shown, {{"script", std::string(when) + " " + text}});
    Apply(a, engine, input, shown);
  }
}

// The battle's own end, kept even after the battle has been left.
struct BattleEnd {
  bool seen = false, decided = false;
  int health = 0, money = 0;
};

// The run's one closing line on standard error: the map, the time and how the battle ended.
void TellRunEnd(std::ostream& err, int map, uint64_t shown, const BattleEnd& end) {
  err << "brakmoor-sim: map " << map << ", " << static_cast<double>(shown) / kFramesPerSecond << " s, "
      << (end.decided ? (end.health > 0 ? "won" : "lost") : end.seen ? "undecided" : "no battle")
      << ", health " << end.health << ", money " << end.money << "\n";
}

// --replay FILE: the recorded battle's map, seed, actions and clock; false (told on err) when refused.
bool ReadReplayInto(SimOptions& o, std::vector<Action>& script, std::optional<Replay>& replay, std::ostream& err) {
  if (!o.scriptPath.empty() || !o.bot.empty() || o.scene != "battle") {
    err << "brakmoor-sim: --replay plays a battle of its own: leave out --script, --bot and --scene (see --help)\n";
    return false;
  }
  std::string error;
  replay = ReadReplayFile(o.replayPath, Replays().dataVersion, error);
  if (!replay) {
    err << "brakmoor-sim: the replay is refused: " << error << "\n";
    return false;
  }
  o.map = replay->map;
  o.seed = replay->seed;
  for (const ReplayAction& ra : replay->actions) script.push_back({ra.seconds, ra.name, ra.args, 0});
  Replays().watching = true;
  Replays().clock = replay->clock;
  return true;
}

// --trace FILE|-: where the trace goes (nowhere without the option); false (told on err) when the file cannot be written.
bool OpenTrace(const std::string& path, std::ostream& out, std::ofstream& file, std::ostream*& traceOut, std::ostream& err) {
  if (path == "-") {
    traceOut = &out;
  } else if (!path.empty()) {
    file.open(path, std::ios::trunc);
    if (!file) {
      err << "brakmoor-sim: " << path << ": cannot write the trace\n";
      return false;
    }
    traceOut = &file;
  }
  return true;
}

// A replay plays on the recorded profile, in memory (nothing of it is stored), at the recorded screen.
void UseRecordedProfile(Engine& engine, const Replay& replay) {
  auto copy = std::make_unique<Prefs>();
  for (const auto& [key, value] : replay.prefs) {
    if (const int* i = std::get_if<int>(&value)) copy->SetInt(key, *i);
    else copy->SetFloat(key, std::get<float>(value));
  }
  engine.SwapPrefs(std::move(copy));
  engine.screenSize = replay.screen;
  RecordedScreen() = replay.screen;
  // The recorded pointer and fingers are fed apart, as they were seen.
  engine.input.simulateMouseWithTouches = false;
}

// --screenshot: the frame drawn into a PNG; false (told on err) when it could not be.
bool TakeScreenshot(Engine& engine, const std::string& file, std::ostream& err) {
  std::string why;
  if (RenderToPng(engine, kShotWidth, kShotHeight, std::filesystem::path(file), &why)) return true;
  err << "brakmoor-sim: " << why << "\n";
  return false;
}

int RunSimUnguarded(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool processEndsAfter) {
  SimOptions o;
  std::string error;
  if (!ParseOptions(args, o, error)) {
    err << "brakmoor-sim: " << error << " (see --help)\n";
    return 2;
  }
  if (o.help) {
    out << kUsage;
    return 0;
  }
  if (o.pauseProperty > 0) {
    const PausePropertyResult r = RunPauseProperty(o.pauseProperty, o.seed, err);
    out << "pause property: " << r.runs << " scripts, " << r.failures << " failed\n";
    return r.failures == 0 ? 0 : 1;
  }
  std::vector<Action> script;
  if (!o.scriptPath.empty() && !ParseScript(o.scriptPath, script, error)) {
    err << "brakmoor-sim: " << error << "\n";
    return 2;
  }
  ReplaySessionGuard sessionGuard;
  // Towers are numbered over a process's life: a run in a process of its own starts from the first.
  FireCreackerCalledFirst::numberFireCracker = 0;
  const std::string dataDir = o.dataDir.empty() ? DefaultDataDir() : o.dataDir;
  Replays() = ReplaySession{};
  Replays().dataVersion = DataVersion(dataDir);
  std::optional<Replay> replay;
  if (!o.replayPath.empty() && !ReadReplayInto(o, script, replay, err)) return 2;
  Replays().seed = o.seed;
  // Every battle of a run with a preference file is recorded beside it.
  if (!o.prefsPath.empty() && !replay) {
    const std::filesystem::path folder = std::filesystem::path(o.prefsPath).parent_path();
    Replays().folder = ((folder.empty() ? std::filesystem::path(".") : folder) / "replays").string();
  }
  auto data = std::make_shared<GameData>(LoadGameData(dataDir));
  if (!data->enemiesError.empty()) {
    err << "brakmoor-sim: " << data->enemiesError << "\n";
    return 2;
  }
  if (data->maps.empty()) {
    err << "brakmoor-sim: no map files in the data folder\n";
    return 2;
  }
  for (EnemyKindData& k : data->enemies) k.heart *= o.healthFactor;

  std::ofstream traceFile;
  std::ostream* traceOut = nullptr;
  if (!OpenTrace(o.tracePath, out, traceFile, traceOut, err)) return 2;

  std::optional<TempPrefsFolder> tempPrefs;
  if (o.prefsPath.empty()) {
    tempPrefs.emplace();
    if (!tempPrefs->ok()) {
      err << "brakmoor-sim: cannot create a private folder for the preferences (pass --prefs FILE)\n";
      return 2;
    }
  }
  Trace trace(traceOut);
  auto ownedEngine = std::make_unique<Engine>();
  Engine& engine = *ownedEngine;
  // Lines logged before the battle (a corrupt preference file kept aside) are told on standard
  // error at once and join the trace after its first line, the map.
  std::vector<std::string> early;
  bool mapWritten = false;
  // Frames shown: the run's clock. A watched battle may step more than once a frame (2x, 4x).
  uint64_t shown = 0;
  uint64_t tracedFrame = 0;  // the frame lines logged now belong to: during a frame, that frame
  LogSinksGuard sinks;
  Log::SetEchoToStderr(false);
  Log::SetListener([&](const std::string& line) {
    if (mapWritten) return trace.Line(tracedFrame, {{"log", line}});
    early.push_back(line);
    err << "brakmoor-sim: " << line << "\n";
  });
  engine.SetPrefs(std::make_unique<Prefs>(tempPrefs ? tempPrefs->path() : o.prefsPath));
  if (replay) {
    UseRecordedProfile(engine, *replay);
  } else {
    RecordedScreen() = engine.screenSize;
  }
  // A simulated profile is a run's record, not a player's progress: its saves stay atomic but do
  // not wait for the disk, which would cost a battle more than its hundreds of seconds of play.
  engine.prefs().SetForcedToDisk(false);
  // A frame's preference changes are written together after it (each write waits for the disk).
  engine.prefs().HoldSaves(true);
  if (o.map) StoreMapToPlay(engine.prefs(), *o.map);
  const bool watching = !o.watchPath.empty() || o.showMe;
  const bool startInBattle = o.scene == "battle" && !watching;
  int chosen = ChosenMapIndex(engine, *data);
  if (startInBattle && !data->maps[static_cast<size_t>(chosen - 1)]) {
    err << "brakmoor-sim: " << data->mapErrors[static_cast<size_t>(chosen - 1)] << "\n";
    return 2;
  }
  Random::Seed(o.seed);
  LoadServiceSettings(o.dataDir.empty() ? DefaultDataDir() : o.dataDir);
  // A replay's services (its leaderboard, its screenshots) live in a private folder: nothing
  // beside the player's profile is touched.
  std::optional<TempPrefsFolder> replayFolder;
  if (replay && !replayFolder.emplace().ok()) {
    err << "brakmoor-sim: cannot create a private folder for the replay's services\n";
    return 2;
  }
  SimServices services(replayFolder && replayFolder->ok() ? replayFolder->path() : engine.prefs().path(), [&](const std::string& kind, const std::string& detail) {
    trace.Line(tracedFrame, {{"service", kind}, {"detail", detail}});
  });
  if (std::string bad = RegisterBattleScenes(engine, data); !bad.empty()) {
    err << "brakmoor-sim: " << bad << "\n";
    return 2;
  }

  RegisterMenuScenes(engine, data);
  Application::ResetQuit();
  ButtonSceneBegin::isBackFromGamePlay = false;  // a run starts as the game does, on the title

  // A bot plays one battle from its start: the map line is its view of the map.
  std::unique_ptr<Bot> bot;
  if (!o.bot.empty()) {
    std::optional<TowerData> towers = startInBattle ? LoadTowerData(data->dataDir, error) : std::nullopt;
    if (!towers) {
      err << "brakmoor-sim: " << (startInBattle ? error : std::string("--bot plays a battle: leave --scene at battle")) << "\n";
      return 2;
    }
    bot = MakeBot(o.bot, *towers);
    if (!bot) {
      err << "brakmoor-sim: --bot " << o.bot << ": no such tower kind (a kind or a panel name: only:minigun, only:FireCrackerLaze)\n";
      return 2;
    }
  }

  if (startInBattle) {
    const nlohmann::json mapLine = MapLineOf(*data->maps[static_cast<size_t>(chosen - 1)]);
    trace.Line(0, mapLine);
    if (bot) bot->Begin(mapLine["map"]);
  }
  mapWritten = true;
  for (const std::string& line : early) trace.Line(0, {{"log", line}});
  InstallShowMe(data);
  if (watching) {
    // The game's own watch: its frame driver steps the battle under the run's frames.
    if (o.showMe && !ReplayWatch::StartShowMe(engine, *o.showMe, /*now=*/true)) {
      err << "brakmoor-sim: map " << *o.showMe << " cannot be shown\n";
      return 2;
    }
    if (!o.watchPath.empty()) ReplayWatch::StartFile(engine, o.watchPath, Replays().dataVersion, /*now=*/true);
  } else {
    engine.LoadSceneNow(startInBattle ? "GamePlay" : o.scene == "menu" ? "Menu" : menu_names::kFirstScene);
  }
  // The battle whose map line is in the trace; a weak reference, since a later battle's state may be
  // made at the address of an earlier one.
  Ref<GameController> tracedBattle;
  bool firstBattleTraced = startInBattle;

  const uint64_t maxFrames = static_cast<uint64_t>(std::llround(o.maxSeconds * kFramesPerSecond));
  size_t next = 0;
  InputQueue input;
  std::vector<std::pair<double, std::string>> shots = o.screenshots;
  std::stable_sort(shots.begin(), shots.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  size_t nextShot = 0;
  int failedShots = 0;
  BattleEnd battleEnd;
  while (shown < maxFrames) {
    double now = static_cast<double>(shown) / kFramesPerSecond;
    // Actions start after the first frame, once the scene's objects have started.
    if (shown == 0) now = -1;
    while (next < script.size() && script[next].seconds <= now + 1e-9) Apply(script[next++], engine, input, shown);
    if (bot) BotStep(*bot, engine, input, trace, now, shown);
    input.RunDue(engine, shown);
    tracedFrame = shown + 1;
    engine.Frame(kFrameSeconds);
    ++shown;
    engine.prefs().Flush();
    const double after = static_cast<double>(shown) / kFramesPerSecond;
    for (; nextShot < shots.size() && shots[nextShot].first <= after + 1e-9; ++nextShot)
      failedShots += TakeScreenshot(engine, shots[nextShot].second, err) ? 0 : 1;
    // A battle entered during the run (from the menu, or a restart) starts with its map line.
    if (GameController* gc = GameController::instan; gc && tracedBattle.get() != gc) {
      tracedBattle = Ref<GameController>(gc);
      chosen = gc->mapIndex;
      if (!firstBattleTraced && chosen >= 1 && static_cast<size_t>(chosen) <= data->maps.size() && data->maps[static_cast<size_t>(chosen - 1)])
        trace.Line(shown, MapLineOf(*data->maps[static_cast<size_t>(chosen - 1)]));
      firstBattleTraced = false;
    }
    // The closing summary tells the battle's own end, even after the battle has been left.
    if (GameController* gc = GameController::instan) battleEnd = {true, GameController::isEndGame, gc->helth, gc->money};
    // The summary walks the scene: build it only when a trace is written.
    if (traceOut && shown % kFramesPerSecond == 0) trace.Line(shown, {{"state", StateOf(engine)}});
    if (EndReached(o.until) || Application::QuitRequested()) break;
  }
  if (BattleRecorder::instan) BattleRecorder::instan->Finish();
  if (ReplayWatch::Active()) ReplayWatch::Stop(engine);  // the player's own store comes back
  engine.prefs().HoldSaves(false);
  if (traceOut) {
    trace.Line(shown, {{"state", StateOf(engine)}});
    trace.Line(shown, {{"prefs", PrefsOf(engine.prefs())}});
    if (bot) trace.Line(shown, {{"bot", {{"name", o.bot}, {"spent", bot->Spent()}}}});
  }
  Log::SetListener(nullptr);

  if (Application::QuitRequested()) err << "brakmoor-sim: the game quit\n";
  TellRunEnd(err, chosen, shown, battleEnd);
  if (!trace.Finish()) {
    err << "brakmoor-sim: " << (o.tracePath == "-" ? std::string("standard output") : o.tracePath)
        << ": could not write the whole trace (is the disk full?)\n";
    return 2;
  }
  if (processEndsAfter && engine.prefs().Flush()) {
    leftForExit = ownedEngine.release();
  }
  return failedShots > 0 ? 2 : 0;
}


// ---------------------------------------------------------------- the pause property

// Why the clock is stopped as the screen shows it, or the broken rule; empty when all is well.
std::string PauseBreach(Engine& e) {
  ButtonGame* controls = ButtonGame::instan;
  GameController* gc = GameController::instan;
  if (!controls || !gc || controls->isLoadingScene) return "";
  const bool stopped = e.time.timeScale == 0;
  const std::string& owner = controls->typePauseOld;
  if (stopped != !owner.empty()) return stopped ? "the clock is stopped with no owner" : "the clock runs while " + owner + " holds it";
  const Tutorial* t = Tutorial::instan;
  const bool tutorialHand = t && t->obj_Hand && t->obj_Hand->activeInHierarchy();
  const bool helpHand = gc->objHand && gc->objHand->activeInHierarchy();
  const bool panel = gc->youLose && gc->youLose->activeInHierarchy();
  if (tutorialHand && !stopped) return "a tutorial hand shows on a running clock";
  if (panel && !GameController::isEndGame && owner != PauseType::buttonSetting) return "the settings panel shows without its pause";
  if (controls->isSetting != (owner == PauseType::buttonSetting)) return "the settings flag and the pause disagree";
  if (owner == PauseType::buttonSetting && !panel) return "paused for the settings with no panel";
  // A tower request's hand steps aside while the asked-for tower is dragged.
  const bool dragging = e.FindWithTag(FireCreackerCalledFirst::kTagToBuy) != nullptr;
  if (owner == std::string("Tutorial") && !tutorialHand && !helpHand && !dragging) return "paused for the tutorial with no hand";
  if (owner == PauseType::endGame && !GameController::isEndGame) return "paused for the end with the battle going on";
  return "";
}

// One random action of a player, as a script line's text.
std::string RandomActionText(std::mt19937_64& rng, const MapData& map) {
  auto uni = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); };
  auto pick = [&](size_t n) { return static_cast<size_t>(std::uniform_int_distribution<size_t>(0, n - 1)(rng)); };
  auto num = [](double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.2f", v);
    return std::string(b);
  };
  static const char* const kButtons[] = {"ButtonPause", "ButtonSetting", "ButtonFaster", "ButtonWave", "ButtonUpgrade",
                                         "ButtonSell", "ButtonHellFire", "ButtonTargetWeakest", "ButtonTargetStrongest",
                                         "Button_GetMoney", "Button_GetHealth", "Button_SoundNormal", "Button_SoundTrack",
                                         "Restart Mission", "ButtonClose"};
  static const char* const kKeys[] = {"back", "space", "p", "w", "f", "u", "s", "h", "z", "x", "c", "q", "1", "2", "8", "f1", "?"};
  auto spot = [&]() -> std::pair<double, double> {
    if (!map.spots.empty() && pick(3) != 0) {
      const Vec2 p = map.spots[pick(map.spots.size())];
      return {p.x, p.y};
    }
    return {uni(-6.5, 6.5), uni(-4.5, 4.5)};
  };
  switch (pick(10)) {
    case 0: return "tapscreen " + num(uni(0, 854)) + " " + num(uni(0, 480));
    case 1: {
      auto [x, y] = spot();
      return "tap " + num(x) + " " + num(y);
    }
    case 2: {
      auto [x, y] = spot();
      return "buy " + std::to_string(1 + pick(pick(2) ? 2 : 8)) + " " + num(x) + " " + num(y);
    }
    case 3: return std::string("key ") + kKeys[pick(std::size(kKeys))];
    case 4:
    case 5: return std::string("button ") + kButtons[pick(std::size(kButtons))];
    case 6: return "pinch " + num(uni(200, 650)) + " " + num(uni(100, 380)) + " " + num(uni(40, 300)) + " " + num(uni(40, 300));
    case 7: return "pan " + num(uni(0, 854)) + " " + num(uni(0, 480)) + " " + num(uni(0, 854)) + " " + num(uni(0, 480));
    case 8: {
      auto [x, y] = spot();
      return "drag " + num(x) + " " + num(y) + " " + num(uni(-6.5, 6.5)) + " " + num(uni(-4.5, 4.5));
    }
    default: return pick(2) ? "wave" : pick(2) ? "video finished" : "video skipped";
  }
}

// The player getting the battle going again: one step of it, judged from what the screen shows.
void RecoveryStep(Engine& e, InputQueue& q) {
  ButtonGame* controls = ButtonGame::instan;
  GameController* gc = GameController::instan;
  if (!controls || !gc) return;
  auto act = [&](const std::string& text) {
    Action a;
    if (ParseActionText(text, 0, a).empty()) Apply(a, e, q, e.time.frameCount);
  };
  if (ServiceOverlay* overlay = ServiceOverlay::instan; overlay && overlay->Modal()) {
    act("video skipped");
    act("key back");
    return;
  }
  const Tutorial* t = Tutorial::instan;
  if (t && t->obj_Hand && t->obj_Hand->activeInHierarchy()) {
    if (t->isTutoFly && t->ifly >= 0 && static_cast<size_t>(t->ifly) < t->lis_TraCheckEnemy.size()) {
      const Vec3 road = t->lis_TraCheckEnemy[static_cast<size_t>(t->ifly)]->position();
      act("buy 8 " + std::to_string(road.x) + " " + std::to_string(road.y));
      return;
    }
    const nlohmann::json at = HandPixel(e, t->obj_Hand);
    if (at.is_array()) act("tapscreen " + std::to_string(at[0].get<double>()) + " " + std::to_string(at[1].get<double>()));
    return;
  }
  if (controls->isSetting) return act("key back");
  if (e.FindWithTag(FireCreackerCalledFirst::kTagToBuy)) {
    // A tower picked up by its key follows the pointer: a click puts it down on a free spot.
    const int a = gc->PosPutFirecrackerIndex();
    const Vec3 p = a >= 1 ? gc->lis_PosTutorialPut[static_cast<size_t>(a - 1)] : Vec3{};
    return act("tap " + std::to_string(p.x) + " " + std::to_string(p.y));
  }
  if (controls->typePauseOld == PauseType::buttonPause) return act("button ButtonPause");
  if (gc->objHand && gc->objHand->activeInHierarchy() && controls->typePauseOld == std::string("Tutorial")) {
    // A tower request: a minigun where the help hand shows.
    const Animator* anim = gc->objHand->GetChild(0) ? gc->objHand->GetChild(0)->GetComponent<Animator>() : nullptr;
    const int a = anim ? anim->GetInteger("TypeHand") : 0;
    if (a >= 1 && static_cast<size_t>(a) <= gc->lis_PosTutorialPut.size()) {
      const Vec3 p = gc->lis_PosTutorialPut[static_cast<size_t>(a - 1)];
      act("buy 1 " + std::to_string(p.x) + " " + std::to_string(p.y));
    }
  }
}

}  // namespace

PausePropertyResult RunPauseProperty(int scripts, uint64_t seed, std::ostream& report) {
  PausePropertyResult result;
  auto data = std::make_shared<GameData>(LoadGameData(DefaultDataDir()));
  if (data->maps.size() < 2 || !data->maps[0] || !data->maps[1]) {
    report << "pause property: maps 1 and 2 do not load\n";
    result.failures = 1;
    return result;
  }
  LoadServiceSettings(DefaultDataDir());
  TempPrefsFolder folder;
  constexpr double kPlaySeconds = 24, kRecoverySeconds = 10, kRecoveryStep = 0.5;
  constexpr int kActions = 10;
  LogSinksGuard sinks;
  Log::SetEchoToStderr(false);
  for (int run = 0; run < scripts; ++run) {
    std::mt19937_64 rng(seed * 1000003u + static_cast<uint64_t>(run));
    const int mapIndex = 1 + run % 2;
    const MapData& map = *data->maps[static_cast<size_t>(mapIndex - 1)];
    std::vector<std::pair<double, std::string>> lines;
    for (int i = 0; i < kActions; ++i)
      lines.push_back({std::uniform_real_distribution<double>(0.5, kPlaySeconds)(rng), RandomActionText(rng, map)});
    std::sort(lines.begin(), lines.end());
    std::ostringstream scriptText;
    for (const auto& [t, text] : lines) scriptText << static_cast<int>(t * 100) / 100.0 << " " << text << "\n";

    std::error_code ec;
    std::filesystem::remove(folder.path(), ec);
    auto engine = std::make_unique<Engine>();
    engine->SetPrefs(std::make_unique<Prefs>(folder.path()));
    engine->prefs().SetForcedToDisk(false);
    engine->prefs().HoldSaves(true);
    StoreMapToPlay(engine->prefs(), mapIndex);
    const uint64_t battleSeed = rng();
    Random::Seed(battleSeed);
    SimServices services(engine->prefs().path(), [](const std::string&, const std::string&) {});
    RegisterBattleScenes(*engine, data);
    RegisterMenuScenes(*engine, data);
    engine->LoadSceneNow("GamePlay");
    InputQueue input;
    size_t next = 0;
    std::string breach;
    int breachFrames = 0;
    uint64_t recoveredAt = 0;
    const uint64_t recoverFrom = static_cast<uint64_t>(kPlaySeconds * kFramesPerSecond) + kFramesPerSecond;
    const uint64_t lastFrame = recoverFrom + static_cast<uint64_t>(kRecoverySeconds * kFramesPerSecond);
    const uint64_t stepEvery = static_cast<uint64_t>(kRecoveryStep * kFramesPerSecond);
    while (engine->time.frameCount <= lastFrame) {
      const uint64_t f = engine->time.frameCount;
      const double now = f == 0 ? -1 : static_cast<double>(f) / kFramesPerSecond;
      while (next < lines.size() && lines[next].first <= now) {
        Action a;
        if (ParseActionText(lines[next].second, lines[next].first, a).empty()) Apply(a, *engine, input, f);
        ++next;
      }
      if (f >= recoverFrom && (f - recoverFrom) % stepEvery == 0) RecoveryStep(*engine, input);
      input.RunDue(*engine, f);
      engine->Frame(kFrameSeconds);
      if (engine->sceneName() != "GamePlay" || GameController::isEndGame) {
        recoveredAt = f;
        break;  // a battle left or decided: nothing is held
      }
      // A change of owner may take a few frames to reach the screen (a placed tower starts on the
      // next one, a help hand stepping aside for a tap on its card comes back): a breach counts once
      // it lasts a fifth of a second.
      if (breach.empty()) {
        const std::string b = PauseBreach(*engine);
        breachFrames = b.empty() ? 0 : breachFrames + 1;
        if (breachFrames >= 10) breach = b + " at " + std::to_string(static_cast<double>(f + 1) / kFramesPerSecond) + " s";
      }
      if (f >= recoverFrom && engine->time.timeScale > 0 && ButtonGame::instan && ButtonGame::instan->typePauseOld.empty()) {
        recoveredAt = f;
        break;
      }
    }
    if (breach.empty() && recoveredAt == 0) breach = "the clock still stopped 10 s into the recovery (owner '" +
                                                     (ButtonGame::instan ? ButtonGame::instan->typePauseOld : std::string("?")) + "')";
    ++result.runs;
    if (!breach.empty()) {
      ++result.failures;
      if (result.failures <= 5)
        report << "pause property, run " << run << " on map " << mapIndex << " (replay: --map " << mapIndex << " --seed " << battleSeed
               << " and the script): " << breach << "\nscript:\n" << scriptText.str();
    }
    engine->prefs().HoldSaves(false);
  }
  return result;
}

namespace {
}  // namespace

int RunSim(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool processEndsAfter) {
  // A failure deep in a run (a full disk under the trace) ends it with a message, and the
  // temporary preference folder is still removed on the way out.
  try {
    return RunSimUnguarded(args, out, err, processEndsAfter);
  } catch (const std::exception& e) {
    err << "brakmoor-sim: " << e.what() << "\n";
    return 2;
  }
}

void InstallShowMe(std::shared_ptr<const GameData> data) {
  ShowMeMaker() = [data](Engine&, int map) -> std::unique_ptr<WatchSource> {
    if (!data || map < 1 || static_cast<size_t>(map) > data->maps.size() || !data->maps[static_cast<size_t>(map - 1)]) return nullptr;
    std::string error;
    std::optional<TowerData> towers = LoadTowerData(data->dataDir.empty() ? DefaultDataDir() : data->dataDir, error);
    if (!towers) return nullptr;
    return std::make_unique<ShowMeSource>(*data->maps[static_cast<size_t>(map - 1)], *data, *towers);
  };
}

bool CheckSimScript(const std::string& text, const std::string& name, std::string& error) {
  // The parsed actions are thrown away; only the verdict counts. Since this is the parser that
  // --script uses, the check and the run accept the same scripts. `name` takes the place of the
  // file path in the error.
  std::vector<Action> actions;
  return ParseScriptText(text, name, actions, error);
}

}  // namespace bm

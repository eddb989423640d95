// The battle recorder: each step's input as fed (pointer, fingers, wheel, keys) becomes timed
// script lines; the replay is written when the battle is decided or the scene is left.
#include "battle/battle_recorder.h"

#include <chrono>

#include "battle/game_controller.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/random.h"

namespace bm {
namespace {

std::string Px(float v) { return ReplayFloat(v); }

const char* PhaseName(TouchPhase p) {
  switch (p) {
    case TouchPhase::Began: return "began";
    case TouchPhase::Moved: return "moved";
    case TouchPhase::Ended: return "ended";
    case TouchPhase::Canceled: return "canceled";
    default: return nullptr;
  }
}

// The recorded name of a key a battle's hotkeys know; nullptr for the others.
std::string KeyName(Key k) {
  if (k == Key::F1) return "f1";
  if (k == Key::Space) return "space";
  if (k == Key::Question) return "?";
  const int i = static_cast<int>(k);
  if (k >= Key::Digit0 && k <= Key::Digit9) return std::string(1, static_cast<char>('0' + i - static_cast<int>(Key::Digit0)));
  if (k >= Key::A && k <= Key::Z) return std::string(1, static_cast<char>('a' + i - static_cast<int>(Key::A)));
  return "";
}

}  // namespace

ReplaySession& Replays() {
  static ReplaySession session;
  return session;
}

uint64_t SeedBattle() {
  ReplaySession& s = Replays();
  uint64_t seed = s.seed.value_or(1);
  if (s.freshSeedEachBattle && !s.watching) {
    seed = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
           static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    seed %= 1000000000000ull;  // short enough to read in the file
  }
  if (s.freshSeedEachBattle || s.seed) Random::Seed(seed);
  return seed;
}

void StartBattleClock(Engine& engine) {
  if (const std::optional<BattleClock>& c = Replays().clock) {
    engine.time.frameCount = c->frame;
    engine.time.time = c->time;
    engine.time.realtimeSinceStartup = c->realtime;
  }
}

void BattleRecorder::Awake() {
  instan = this;
  base_ = engine().time.frameCount;
  replay_.clock = {engine().time.frameCount, engine().time.time, engine().time.realtimeSinceStartup};
  replay_.dataVersion = Replays().dataVersion;
  replay_.screen = engine().screenSize;
  replay_.prefs = engine().prefs().All();
  Ref<BattleRecorder> self(this);
  engine().inputRecorder = [self](const Input& in) {
    if (BattleRecorder* r = self.get()) r->Observe(in);
  };
}

void BattleRecorder::OnDestroy() {
  Finish();
  engine().inputRecorder = nullptr;
  if (instan == this) instan = nullptr;
}

void BattleRecorder::Add(double seconds, std::string name, std::vector<std::string> args) {
  replay_.actions.push_back({seconds, std::move(name), std::move(args)});
  if (replay_.actions.size() >= kMaxReplayActions) Finish();  // a file the reader still takes
}

void BattleRecorder::Note(const std::string& name, std::vector<std::string> args) {
  if (done_) return;
  // Fed before the coming step: the time of the step after the one just run.
  const uint64_t step = engine().time.frameCount - base_;
  if (step < 1) return;
  Add(static_cast<double>(step) / kReplayStepsPerSecond, name, std::move(args));
}

void BattleRecorder::Observe(const Input& in) {
  if (done_) return;
  if (GameController::isEndGame && GameController::instan) {
    Finish();
    return;
  }
  // Input of step r was fed before it: a replay feeds it at time (r - 1) steps. The first step's
  // input cannot be fed before the battle exists, and a tool's replay starts after it.
  const uint64_t step = engine().time.frameCount - base_;
  if (step < 2) return;
  const double t = static_cast<double>(step - 1) / kReplayStepsPerSecond;
  // The engine's own pixels (from the bottom-left): a replay on the same screen feeds them exactly.
  auto at = [&](Vec2 p) { return std::vector<std::string>{Px(p.x), Px(p.y)}; };
  if (!in.standInActive()) {  // a hotkey's stand-in press replays from its key
    const Vec2 p = in.pointerPosition();
    if (in.PointerDown()) Add(t, "press", at(p));
    else if (in.PointerHeld() && (p.x != last_.x || p.y != last_.y)) Add(t, "move", at(p));
    if (in.PointerUp()) Add(t, "release", at(p));
    last_ = p;
  }
  for (const Touch& f : in.touches())
    if (const char* phase = PhaseName(f.phase)) {
      std::vector<std::string> args = {std::to_string(f.fingerId), phase};
      for (std::string& v : at(f.position)) args.push_back(std::move(v));
      Add(t, "finger", std::move(args));
    }
  if (in.mouseScrollDelta() != 0) Add(t, "scroll", {Px(in.mouseScrollDelta())});
  if (in.GetBackDown()) Add(t, "key", {"back"});
  if (in.AnyKeyDown())
    for (int k = 0; k < static_cast<int>(Key::Count); ++k)
      if (in.GetKeyDown(static_cast<Key>(k)))
        if (std::string name = KeyName(static_cast<Key>(k)); !name.empty()) Add(t, "key", {name});
}

void BattleRecorder::Finish() {
  if (done_) return;
  const GameController* gc = GameController::instan;
  Save(GameController::isEndGame && gc ? (gc->helth > 0 ? "won" : "lost") : "left");
}

void BattleRecorder::Save(const std::string& result) {
  done_ = true;
  ReplaySession& session = Replays();
  if (session.folder.empty() || session.watching) return;
  const GameController* gc = GameController::instan;
  replay_.seed = seed;
  replay_.map = map;
  replay_.result = result;
  replay_.health = gc ? std::max(gc->helth, 0) : 0;
  replay_.money = gc ? std::max(gc->money, 0) : 0;
  replay_.stars = gc && result == "won" ? GameController::StarCount(gc->helth, gc->helthDefault) : 0;
  std::string error;
  std::string path = SaveReplay(session.folder, replay_, error);
  if (path.empty()) Log::Warning("The battle's replay was not saved: " + error);
  else session.lastSaved = path;
}

}  // namespace bm

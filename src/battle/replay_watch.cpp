// The watch: a frame driver that steps the battle at the replay's fixed rate (one, two or four
// steps a shown frame, none while paused) with the battle's own input apart from the player's,
// and the controls and ghost hand drawn over it.
#include "battle/replay_watch.h"

#include <algorithm>

#include "battle/battle_recorder.h"
#include "battle/game_controller.h"
#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/layers.h"
#include "engine/log.h"
#include "engine/presentation.h"
#include "engine/prefs.h"
#include "engine/shape_renderer.h"
#include "menu/button_scene_begin.h"
#include "util/stored_values.h"

namespace bm {
namespace {

constexpr int kOverlayOrder = 2000;  // over the battle's screen layer and its end panel
constexpr uint64_t kHandLingerSteps = 20;  // the ghost hand stays 0.4 s of battle after a release
constexpr Color kButtonColour{0.12f, 0.09f, 0.07f, 0.82f};
constexpr Color kHandRing{1, 1, 1, 0.55f};

class Recorded : public WatchSource {
 public:
  explicit Recorded(const Replay& r) : actions_(r.actions), screen_(r.screen) {}
  void BeforeStep(Engine& engine, uint64_t step) override {
    // As the simulator plays a script: an action at t is fed once t reaches the steps done.
    const double done = static_cast<double>(step - 1);
    while (step >= 2 && next_ < actions_.size() && actions_[next_].seconds * kReplayStepsPerSecond <= done + 1e-6)
      FeedReplayAction(engine, actions_[next_++], screen_);
  }

 private:
  std::vector<ReplayAction> actions_;
  Vec2 screen_;
  size_t next_ = 0;
};

// A control of the watch: a box on the screen layer with its label, placed in pixels.
struct Control {
  const char* name;
  Ref<SceneObject> box;
  Ref<TextLabel> label;
  Vec2 centre;  // engine pixels, from the bottom-left
  Vec2 size;
};

struct WatchState {
  bool active = false;
  WatchSetup setup;
  std::unique_ptr<WatchSource> source;
  std::unique_ptr<Prefs> playerPrefs;  // the player's own store, put back when the watch ends
  ReplaySession session;               // the session as it was before
  Input input;                         // the battle's input while it is watched
  Ref<GameController> battle;
  bool battleSeen = false;
  uint64_t steps = 0;
  uint64_t lastHeld = 0;
  bool everHeld = false;
  int speed = 1;
  bool paused = false;
  std::vector<Control> controls;
  Ref<SceneObject> hand;
  Ref<TextLabel> caption;
  std::string notice;
  std::function<void(float)> outerDriver;  // the driver the watch stands in for while it runs
  BattleClock before;      // the clocks as the watch began
  double realSeconds = 0;  // real time watched
  uint64_t frames = 0;     // frames shown while watching
};

WatchState& State() {
  static WatchState s;
  return s;
}

Camera* ScreenCamera(Engine& e) {
  SceneObject* o = e.Find("CameraButton");
  return o ? o->GetComponent<Camera>() : nullptr;
}

SceneObject* Box(Engine& e, const std::string& name, Ref<TextLabel>* label) {
  SceneObject* o = e.CreateObject(name);
  o->SetLayer(layer::UI);
  auto* shape = o->AddComponent<ShapeRenderer>();
  shape->color = kButtonColour;
  shape->sortingOrder = kOverlayOrder;
  SceneObject* text = e.CreateObject(name + "Label", o);
  text->SetLayer(layer::UI);
  auto* t = text->AddComponent<TextLabel>();
  t->sortingOrder = kOverlayOrder + 1;
  *label = Ref<TextLabel>(t);
  return o;
}

void BuildControls(Engine& e) {
  WatchState& w = State();
  w.controls.clear();
  for (const char* name : {watch_names::kTitle, watch_names::kSpeed, watch_names::kPause, watch_names::kBack}) {
    Control c{name, {}, {}, {}, {}};
    c.box = Ref<SceneObject>(Box(e, name, &c.label));
    w.controls.push_back(std::move(c));
  }
  Ref<TextLabel> caption;
  SceneObject* line = Box(e, watch_names::kCaption, &caption);
  w.caption = caption;
  line->SetActive(false);
  SceneObject* hand = e.CreateObject(watch_names::kGhostHand);
  hand->SetLayer(layer::UI);
  auto* ring = hand->AddComponent<ShapeRenderer>();
  ring->kind = ShapeRenderer::Kind::Circle;
  ring->color = kHandRing;
  ring->sortingOrder = kOverlayOrder + 2;
  SceneObject* picture = e.CreateObject("GhostHandPicture", hand);
  picture->SetLayer(layer::UI);
  auto* sprite = picture->AddComponent<SpriteRenderer>();
  sprite->sprite = "help_hand";
  sprite->color = {1, 1, 1, 0.75f};
  sprite->sortingOrder = kOverlayOrder + 3;
  hand->SetActive(false);
  w.hand = Ref<SceneObject>(hand);
}

// Lays the controls out for the screen as it is now, and shows the hand where the battle's pointer is.
void LayOut(Engine& e) {
  WatchState& w = State();
  Camera* cam = ScreenCamera(e);
  if (!cam || e.screenSize.y <= 0) return;
  const Vec2 s = e.screenSize;
  const float u = s.y / 480;  // the reference screen's pixel
  const float perPixel = 2 * cam->orthographicSize / s.y;
  auto place = [&](SceneObject* o, Vec2 px) {
    Vec3 p = cam->ScreenToWorldPoint({px.x, px.y, 0});
    o->SetPosition({p.x, p.y, 0});
  };
  const float row = 137 * u;  // just above the buy bar, clear of the battle's own top labels
  const float xs[] = {-190, -85, 10, 105};
  const char* texts[] = {w.setup.title.c_str(), nullptr, w.paused ? "Play" : "Pause", "Back"};
  for (size_t i = 0; i < w.controls.size(); ++i) {
    Control& c = w.controls[i];
    c.centre = {s.x / 2 + xs[i] * u, row};
    c.size = {(i == 0 ? 110.0f : 84.0f) * u, 30 * u};
    if (SceneObject* box = c.box.get()) {
      place(box, c.centre);
      if (auto* shape = box->GetComponent<ShapeRenderer>()) shape->size = c.size * perPixel;
    }
    if (TextLabel* t = c.label.get()) {
      t->text = texts[i] ? texts[i] : std::to_string(w.speed) + "\xC3\x97";  // "2×"
      t->fontSize = 17 * u * perPixel;
      t->maxWidth = (c.size.x - 8 * u) * perPixel;
      t->color = i == 0 ? Color{1, 0.85f, 0.4f, 1} : Color{1, 1, 1, 1};
    }
  }
  if (TextLabel* t = w.caption.get()) {
    const std::string text = w.source ? w.source->Caption() : "";
    SceneObject& line = t->object().parent() ? *t->object().parent() : t->object();
    line.SetActive(!text.empty());
    place(&line, {s.x / 2, row + 36 * u});
    if (auto* shape = line.GetComponent<ShapeRenderer>()) shape->size = Vec2{520 * u, 30 * u} * perPixel;
    t->text = text;
    t->fontSize = 16 * u * perPixel;
    t->maxWidth = 510 * u * perPixel;
  }
  if (SceneObject* hand = w.hand.get()) {
    const bool held = w.input.PointerHeld() || w.input.PointerDown();
    const bool shown = held || (w.everHeld && w.steps - w.lastHeld <= kHandLingerSteps);
    hand->SetActive(shown);
    place(hand, w.input.pointerPosition());
    if (auto* ring = hand->GetComponent<ShapeRenderer>()) ring->size = Vec2{(held ? 26.0f : 18.0f) * u * perPixel, 0};
    if (SceneObject* picture = hand->GetChild(0)) {
      picture->SetLocalPosition({16 * u * perPixel, -22 * u * perPixel, 0});  // the finger's tip on the point
      if (auto* sprite = picture->GetComponent<SpriteRenderer>()) sprite->size = Vec2{48 * u, 48 * u} * perPixel;
    }
  }
}

bool Inside(const Control& c, Vec2 p) {
  return std::abs(p.x - c.centre.x) <= c.size.x / 2 && std::abs(p.y - c.centre.y) <= c.size.y / 2;
}

// The player's own input this frame: only the watch's controls and Back answer it.
void AnswerPlayer(Engine& e) {
  WatchState& w = State();
  const Input& in = e.input;
  if (in.GetBackDown()) return ReplayWatch::Stop(e);
  if (in.GetKeyDown(Key::Space)) ReplayWatch::TogglePause();
  if (!in.PointerDown()) return;
  for (const Control& c : w.controls) {
    if (!Inside(c, in.pointerPosition())) continue;
    const std::string name = c.name;
    if (name == watch_names::kSpeed) ReplayWatch::CycleSpeed();
    else if (name == watch_names::kPause) ReplayWatch::TogglePause();
    else if (name == watch_names::kBack) return ReplayWatch::Stop(e);
  }
}

void Drive(Engine& e, float realDeltaSeconds) {
  WatchState& w = State();
  w.realSeconds += std::max(0.0f, realDeltaSeconds);
  ++w.frames;
  Input player = e.input;  // what the player fed since the last frame
  e.input = w.input;
  bool left = false;
  const int steps = w.paused ? 0 : w.speed;
  e.drawSteps = false;  // the frame is drawn once, with the controls laid out after the steps
  for (int i = 0; i < steps && !left; ++i) {
    if (!w.battleSeen && GameController::instan) {
      w.battle = Ref<GameController>(GameController::instan);
      w.battleSeen = true;
      BuildControls(e);
    }
    if (w.battleSeen) {
      ++w.steps;
      if (w.source) w.source->BeforeStep(e, w.steps);
    }
    e.Step(ReplayWatch::kStepSeconds);
    if (e.input.PointerHeld() || e.input.PointerDown()) {
      w.lastHeld = w.steps;
      w.everHeld = true;
    }
    // The watched battle was left (a recorded Back or restart, a scene change): the watch ends.
    left = w.battleSeen && (!w.battle || GameController::instan != w.battle.get() || e.sceneName() != "GamePlay");
  }
  e.drawSteps = true;
  w.input = e.input;
  e.input = player;
  e.input.BeginFrame();
  if (left) {
    ReplayWatch::Stop(e);
    return;
  }
  AnswerPlayer(e);
  if (!ReplayWatch::Active()) return;
  LayOut(e);
  e.DrawOnly();
}

std::unique_ptr<Prefs> StoreOf(const std::vector<std::pair<std::string, Prefs::Value>>& values) {
  auto store = std::make_unique<Prefs>();  // in memory: never written
  for (const auto& [key, value] : values) {
    if (const int* i = std::get_if<int>(&value)) store->SetInt(key, *i);
    else store->SetFloat(key, std::get<float>(value));
  }
  return store;
}

}  // namespace

void UseFixedBattleSteps(Engine& engine) {
  static constexpr float kMaxBehind = 0.1f;  // after a stall the battle does not race to catch up
  auto owed = std::make_shared<float>(0.0f);
  engine.frameDriver = [&engine, owed](float dt) {
    if (engine.sceneName() != "GamePlay") {
      *owed = 0;
      return engine.Step(dt);
    }
    *owed = std::min(*owed + std::max(0.0f, dt), kMaxBehind);
    engine.drawSteps = false;
    // Half a step early or late still counts as one: a steady 50 frames a second is a step each.
    while (*owed >= ReplayWatch::kStepSeconds * 0.5f && engine.sceneName() == "GamePlay") {
      *owed -= ReplayWatch::kStepSeconds;
      engine.Step(ReplayWatch::kStepSeconds);
    }
    engine.drawSteps = true;
    engine.DrawOnly();
  };
}

SceneObject* MakeOverlayButton(Engine& engine, const std::string& name, const std::string& text) {
  Ref<TextLabel> label;
  SceneObject* o = Box(engine, name, &label);
  label->text = text;
  return o;
}

void PlaceOverlayButton(Engine& engine, SceneObject& button, Vec2 centre, Vec2 size) {
  Camera* cam = ScreenCamera(engine);
  if (!cam || engine.screenSize.y <= 0) return;
  const float perPixel = 2 * cam->orthographicSize / engine.screenSize.y;
  const Vec3 p = cam->ScreenToWorldPoint({centre.x, centre.y, 0});
  button.SetPosition({p.x, p.y, 0});
  if (auto* shape = button.GetComponent<ShapeRenderer>()) shape->size = size * perPixel;
  if (SceneObject* text = button.GetChild(0))
    if (auto* t = text->GetComponent<TextLabel>()) {
      t->fontSize = size.y * 0.56f * perPixel;
      t->maxWidth = (size.x - size.y * 0.3f) * perPixel;
    }
}

std::unique_ptr<WatchSource> RecordedSource(const Replay& replay) { return std::make_unique<Recorded>(replay); }

DemoMaker& ShowMeMaker() {
  static DemoMaker maker;
  return maker;
}

void ReplayWatch::Start(Engine& engine, WatchSetup setup, std::unique_ptr<WatchSource> source, bool now) {
  WatchState& w = State();
  if (w.active) return;
  // The battle being left is recorded before the watch starts.
  if (BattleRecorder::instan) BattleRecorder::instan->Finish();
  std::unique_ptr<Prefs> copy = StoreOf(setup.prefs);
  StoreMapToPlay(*copy, setup.map);
  w.playerPrefs = engine.SwapPrefs(std::move(copy));
  w.session = Replays();
  Replays().watching = true;
  Replays().seed = setup.seed;
  Replays().clock = setup.clock;
  w.before = {engine.time.frameCount, engine.time.time, engine.time.realtimeSinceStartup};
  w.realSeconds = 0;
  w.frames = 0;
  w.input = Input{};
  w.input.simulateMouseWithTouches = false;  // recorded pointer and fingers are fed apart
  w.input.FeedMouseMove(engine.screenSize * 0.5f);
  w.setup = std::move(setup);
  w.source = std::move(source);
  w.battle.Reset();
  w.battleSeen = false;
  w.steps = w.lastHeld = 0;
  w.everHeld = false;
  w.speed = 1;
  w.paused = false;
  w.active = true;
  engine.time.timeScale = 1;
  w.outerDriver = engine.frameDriver;
  engine.frameDriver = [&engine](float dt) { Drive(engine, dt); };
  if (now) engine.LoadSceneNow("GamePlay");
  else engine.LoadScene("GamePlay");
}

bool ReplayWatch::StartFile(Engine& engine, const std::string& path, const std::string& dataVersion, bool now) {
  std::string error;
  std::optional<Replay> r = ReadReplayFile(path, dataVersion, error);
  if (!r) {
    Log::Warning("The replay is refused: " + error);
    State().notice = "Replay refused: " + error;
    ButtonSceneBegin::isBackFromGamePlay = true;  // the menu opens on the map list
    if (now) engine.LoadSceneNow("Menu");
    else engine.LoadScene("Menu");
    return false;
  }
  WatchSetup setup;
  setup.map = r->map;
  setup.seed = r->seed;
  setup.clock = r->clock;
  setup.prefs = r->prefs;
  Start(engine, std::move(setup), RecordedSource(*r), now);
  return true;
}

bool ReplayWatch::StartShowMe(Engine& engine, int map, bool now) {
  if (!ShowMeMaker()) return false;
  std::unique_ptr<WatchSource> demo = ShowMeMaker()(engine, map);
  if (!demo) return false;
  WatchSetup setup;
  setup.map = map;
  setup.seed = 1;
  setup.title = "Show me";
  // The demonstration plays on the player's profile as it is (its sound switches), in memory.
  setup.prefs = engine.prefs().All();
  Start(engine, std::move(setup), std::move(demo), now);
  return true;
}

void ReplayWatch::Stop(Engine& engine) {
  WatchState& w = State();
  if (!w.active) return;
  w.active = false;
  engine.frameDriver = std::move(w.outerDriver);
  w.outerDriver = nullptr;
  engine.SwapPrefs(std::move(w.playerPrefs));  // the copy goes, unsaved
  const std::string lastSaved = Replays().lastSaved;
  Replays() = w.session;
  Replays().lastSaved = lastSaved;
  w.source.reset();
  w.controls.clear();
  engine.time.timeScale = 1;
  // The clocks go on from where they were before the watch, by the time it took.
  engine.time.frameCount = w.before.frame + w.frames;
  engine.time.time = w.before.time + w.realSeconds;
  engine.time.realtimeSinceStartup = w.before.realtime + w.realSeconds;
  ButtonSceneBegin::isBackFromGamePlay = true;  // the menu opens on the map list
  engine.LoadScene(w.setup.returnScene);
}

bool ReplayWatch::Active() { return State().active; }
int ReplayWatch::speed() { return State().speed; }
bool ReplayWatch::paused() { return State().paused; }
uint64_t ReplayWatch::steps() { return State().steps; }
std::string ReplayWatch::caption() { return State().source ? State().source->Caption() : ""; }
void ReplayWatch::CycleSpeed() { State().speed = State().speed >= 4 ? 1 : State().speed * 2; }
void ReplayWatch::TogglePause() { State().paused = !State().paused; }

std::string ReplayWatch::TakeNotice() {
  std::string n;
  std::swap(n, State().notice);
  return n;
}

}  // namespace bm

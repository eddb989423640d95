// Engine frame of the assembled battle scene drawn every frame off-screen, in portrait at phone resolution and at the reference size.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <chrono>
#include <memory>
#include <string>

#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/layers.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/random.h"
#include "engine/scene_object.h"
#include "platform/sdl/offscreen.h"
#include "platform/sdl/sdl_renderer.h"
#include "scenes/battle_scene.h"
#include "scenes/game_data.h"

namespace bm {
namespace {

// The engine advances by this much per frame whatever the drawing takes, so the 500 timed frames
// cover 500 x 0.02 = 10 seconds of engine time on a fast or a slow machine.
constexpr float kFrameSeconds = 0.02f;
constexpr int kTimedFrames = 500;  // fixed, so every run times the same stretch of the battle

// Map 2 from a fresh profile: five miniguns bought through the pointer, three waves called early,
// a tower's panel open; drawn every frame by the CPU rasteriser or the accelerated renderer.
class Battle {
 public:
  // Without a renderer it returns before any scene is registered; the caller must check ok()
  // first, since Frame() and target() dereference target_.
  Battle(int width, int height, bool accelerated) {
    Log::SetEchoToStderr(false);
    Random::Seed(1);
    std::string why;
    target_ = accelerated ? OffscreenRenderer::CreateAccelerated(width, height, &why) : OffscreenRenderer::Create(width, height, &why);
    if (!target_) return;
    RegisterBattleScenes(engine_, std::make_shared<GameData>(LoadGameData(DefaultDataDir())));
    engine_.prefs().SetInt("Map", 2);
    target_->AttachTo(engine_);
    engine_.LoadSceneNow("GamePlay");
    Frames(50);
    for (Vec2 at : {Vec2{-5.5f, -1.75f}, Vec2{-2.5f, -1.75f}, Vec2{-0.5f, -1.75f}, Vec2{1.5f, 1.75f}, Vec2{3.5f, -0.75f}}) Buy(at);
    // Each wave gets two frames for its tap and 100 more, about 2 seconds, before the next is
    // called.
    for (int wave = 0; wave < 3; ++wave) {
      Tap(ObjectOnScreen("ButtonWave"));
      Frames(100);
    }
    // The same map point as the first purchase, so the tap lands on that tower.
    Tap(engine_.mainCamera()->WorldToScreenPoint({-5.5f, -1.75f, 0}).xy());
    Frames(20);
  }
  // The callback is cleared before the members go: target_ is destroyed ahead of engine_, which
  // must not be left calling a dead renderer.
  ~Battle() {
    engine_.SetRenderCallback(nullptr);
    Log::SetEchoToStderr(true);
  }
  bool ok() const { return target_ != nullptr; }
  void Frame() {
    engine_.Frame(kFrameSeconds);
    // Waits for the frame's pixels, so the timing covers the drawing itself and not just its
    // queueing.
    target_->Finish();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  OffscreenRenderer& target() { return *target_; }

 private:
  void Buy(Vec2 world) {
    const Vec2 from = ObjectOnScreen("Button_BuyFireCreacker1"), to = engine_.mainCamera()->WorldToScreenPoint({world.x, world.y, 0}).xy();
    // The callback runs whole frames during the drag, so the engine follows the pointer along the
    // way; the frame after it handles the release.
    FeedMouseDrag(engine_.input, from, to, 10, [this] { Frame(); });
    Frame();
  }
  // Press and release go into separate frames, so the engine sees the button down before it sees
  // it up.
  void Tap(Vec2 at) {
    engine_.input.FeedMouseMove(at);
    engine_.input.FeedMouseButton(0, true);
    Frame();
    engine_.input.FeedMouseButton(0, false);
    Frame();
  }
  // Gives a default point when the object is missing or no camera both draws its layer and
  // contains it.
  Vec2 ObjectOnScreen(const std::string& name) {
    SceneObject* o = engine_.Find(name);
    if (!o) return {};
    const auto& cams = engine_.cameras();
    // Goes from the last camera to the first, so a later one wins where several show the object.
    for (auto it = cams.rbegin(); it != cams.rend(); ++it)
      if ((*it)->cullingMask & Layers::MaskOf(o->layer())) {
        const Vec2 p = (*it)->WorldToScreenPoint(o->position()).xy();
        if ((*it)->ContainsScreenPoint(p)) return p;
      }
    return {};
  }
  Engine engine_;
  std::unique_ptr<OffscreenRenderer> target_;
};

void BattleFrame(benchmark::State& state, int width, int height, bool accelerated) {
  Battle b(width, height, accelerated);
  if (!b.ok()) {
    state.SkipWithError("no off-screen renderer");
    return;
  }
  const SdlFont& font = b.target().drawer().font();
  // Taken after the set-up, so the glyph counters hold only what the timed frames add.
  const uint64_t textures = font.stats().texturesCreated, bytes = font.stats().bytesUploaded;
  for (auto _ : state) b.Frame();
  const double frames = static_cast<double>(state.iterations());
  // The inverted rate is time divided by frames / 1000: 500 frames in 4 seconds give 4 / 0.5 = 8
  // ms.
  state.counters["frame_ms"] = benchmark::Counter(frames / 1000.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["glyph_textures_per_frame"] = static_cast<double>(font.stats().texturesCreated - textures) / frames;
  state.counters["glyph_kB_per_frame"] = static_cast<double>(font.stats().bytesUploaded - bytes) / 1024.0 / frames;
}

void BM_BattleFramePortrait1081x2401(benchmark::State& state) { BattleFrame(state, 1081, 2401, false); }
void BM_BattleFrame854x480(benchmark::State& state) { BattleFrame(state, 854, 480, false); }
void BM_BattleFramePortrait1081x2401Accelerated(benchmark::State& state) { BattleFrame(state, 1081, 2401, true); }
void BM_BattleFrame854x480Accelerated(benchmark::State& state) { BattleFrame(state, 854, 480, true); }
// Wall time counts, as drawing work may run on threads other than this one.
BENCHMARK(BM_BattleFramePortrait1081x2401)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kTimedFrames);
BENCHMARK(BM_BattleFrame854x480)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kTimedFrames);
BENCHMARK(BM_BattleFramePortrait1081x2401Accelerated)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kTimedFrames);
BENCHMARK(BM_BattleFrame854x480Accelerated)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kTimedFrames);

}  // namespace
}  // namespace bm

// Render benchmark: a typical battle view and a crowded one, drawn off-screen at 854x480 by the CPU rasteriser;
// and plain sprite throughput, our rasteriser beside SDL's software renderer in the same run.
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/layers.h"
#include "engine/log.h"
#include "engine/particle_effect.h"
#include "engine/presentation.h"
#include "engine/scene_object.h"
#include "engine/shape_renderer.h"
#include "platform/draw_list.h"
#include "platform/sdl/offscreen.h"
#include "platform/sdl/sdl_renderer.h"
#include "platform/sdl/soft_device.h"

namespace {

using namespace bm;

constexpr int kWidth = 854, kHeight = 480;

// Builds a battle-like scene: map ground, enemies with shadow and health bar, towers with base,
// turret, shadow and a running effect, and a HUD of labels and cards seen by a second camera.
class BattleView {
 public:
  BattleView(int enemies, int towers, int labels, bool accelerated = false) {
    Log::SetEchoToStderr(false);
    engine_.screenSize = {kWidth, kHeight};
    std::string why;
    target_ = accelerated ? OffscreenRenderer::CreateAccelerated(kWidth, kHeight, &why) : OffscreenRenderer::Create(kWidth, kHeight);
    if (!target_) return;
    SdlRenderer& r = target_->drawer();
    r.showFrameRate = false;
    atlas_ = r.textures().atlas();

    SceneObject* mapCam = engine_.CreateObject("MapCamera");
    mapCam->SetPosition({0, 0, -10});
    auto* cam = mapCam->AddComponent<Camera>();
    cam->orthographicSize = 3.84f;  // the map's full width on a 16:9 screen
    cam->cullingMask = kAllLayers & ~Layers::MaskOf(layer::UI);
    SceneObject* uiCam = engine_.CreateObject("ScreenCamera");
    uiCam->SetPosition({28.79f, 0, -10});
    auto* screen = uiCam->AddComponent<Camera>();
    screen->orthographicSize = 2.4f;
    screen->depth = 1;
    screen->clearBackground = false;
    screen->cullingMask = Layers::MaskOf(layer::UI);

    Sprite(engine_.CreateObject("Ground"), "map_ground_01", 0)->size = {13.66f, 10.24f};
    for (int i = 0; i < enemies; ++i) {
      SceneObject* e = engine_.CreateObject("Enemy");
      e->SetPosition({-6.5f + 13.0f * static_cast<float>(i % 50) / 50.0f, -4.5f + 9.0f * static_cast<float>(i / 50 % 40) / 40.0f, 0});
      e->SetLayer(layer::Enemy);
      Sprite(e, "enemy_" + std::to_string(1 + i % 17), 22);
      SceneObject* shadow = engine_.CreateObject("Shadow", e);
      shadow->SetLocalPosition({0.05f, -0.05f, 0});
      Sprite(shadow, "enemy_shadow", 20);
      for (int bar = 0; bar < 2; ++bar) {
        SceneObject* b = engine_.CreateObject(bar ? "Fill" : "Back", e);
        b->SetLocalPosition({0, 0.4f, 0});
        auto* s = b->AddComponent<ShapeRenderer>();
        s->size = {bar ? 0.35f : 0.4f, 0.06f};
        s->color = bar ? Color{0.3f, 0.9f, 0.2f, 1} : Color{0.1f, 0.1f, 0.1f, 0.8f};
        s->sortingOrder = 29;
      }
      enemies_.push_back(e);
    }
    const char* kinds[] = {"minigun", "rocket", "slow", "laser", "flame", "lightning"};
    for (int i = 0; i < towers; ++i) {
      SceneObject* t = engine_.CreateObject("Tower");
      t->SetPosition({-6 + 12.0f * static_cast<float>(i % 10) / 10.0f, -3.6f + 2.4f * static_cast<float>(i / 10), 0});
      std::string kind = kinds[i % 6], level = std::to_string(1 + i % 5);
      Sprite(engine_.CreateObject("Shadow", t), "tower_shadow", 14);
      Sprite(t, "tower_" + kind + "_" + level + "_base", 15);
      SceneObject* turret = engine_.CreateObject("Turret", t);
      Sprite(turret, "tower_" + kind + "_" + level + "_turret", 16);
      auto* fx = turret->AddComponent<ParticleEffect>();
      fx->sprite = Name("fx_puff");
      fx->loop = true;
      fx->emissionRate = 30;
      fx->particleLifetime = 0.6f;
      fx->startSize = 0.15f;
      fx->endSize = 0.4f;
      fx->startColor = {1, 0.8f, 0.4f, 0.9f};
      fx->endColor = {0.5f, 0.5f, 0.5f, 0};
      fx->spread = 40;
      fx->sortingOrder = 40;
      fx->maxParticles = 24;
      turrets_.push_back(turret);
    }
    SceneObject* hud = engine_.CreateObject("Hud");
    hud->SetPosition({28.79f, 0, 0});
    hud->SetLayer(layer::UI);
    Sprite(UiChild(hud, {0, 2.2f}), "hud_bar", 50);
    for (int i = 0; i < 8; ++i) Sprite(UiChild(hud, {-3.1f + 0.75f * static_cast<float>(i), -1.9f}), "buy_" + std::to_string(i + 1), 55);
    for (int i = 0; i < labels; ++i) {
      auto* t = UiChild(hud, {-3.8f + 0.2f * static_cast<float>(i % 40), -2.1f + 0.1f * static_cast<float>(i % 7) + (i % 2 ? 4.2f : 0)})
                    ->AddComponent<TextLabel>();
      t->text = i % 3 ? std::to_string(100 * i + 25) : "Wave " + std::to_string(i);
      t->fontSize = 0.16f;
      t->sortingOrder = 60;
    }
    // Let the effects fill up before measuring.
    for (int f = 0; f < 40; ++f) engine_.Frame(0.02f);
  }

  bool ok() const { return target_ != nullptr; }

  // Moves enemies and turns turrets a little, as a battle frame would.
  void Step() {
    ++frame_;
    float d = (frame_ % 2 ? 0.01f : -0.01f);
    for (SceneObject* e : enemies_) e->SetLocalPosition(e->localPosition() + Vec3{d, 0, 0});
    for (SceneObject* t : turrets_) t->SetLocalAngle(t->localAngle() + 3);
  }
  void Render() { target_->RenderFrame(engine_); }
  void Finish() { target_->Finish(); }
  int drawCalls() { return target_->drawer().drawCalls(); }
  void Advance() { engine_.Frame(0.02f); }
  Engine& engine() { return engine_; }

 private:
  // A sprite name from the built atlas, or "white" when the art is not built yet.
  std::string Name(const std::string& name) const { return atlas_ && atlas_->Find(name) ? name : "white"; }
  SpriteRenderer* Sprite(SceneObject* o, const std::string& name, int order) {
    auto* s = o->AddComponent<SpriteRenderer>();
    s->sprite = Name(name);
    if (s->sprite == "white") s->size = {0.5f, 0.5f};
    s->sortingOrder = order;
    return s;
  }
  SceneObject* UiChild(SceneObject* hud, Vec2 local) {
    SceneObject* o = engine_.CreateObject("HudItem", hud);
    o->SetLocalPosition({local, 0});
    o->SetLayer(layer::UI);
    return o;
  }

  Engine engine_;
  std::unique_ptr<OffscreenRenderer> target_;
  const SpriteAtlas* atlas_ = nullptr;
  std::vector<SceneObject*> enemies_, turrets_;
  int frame_ = 0;
};

// User and system time of the whole process so far, all threads.
double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void RunView(benchmark::State& state, int enemies, bool accelerated = false, int towers = 30, int labels = 40) {
  BattleView view(enemies, towers, labels, accelerated);
  if (!view.ok()) {
    state.SkipWithError("no off-screen renderer");
    return;
  }
  // One frame first: it loads the atlas pages and glyphs, which a running game has done long before.
  view.Render();
  view.Finish();
  const double cpuBefore = ProcessCpuSeconds();
  // Wall time building the frame on this thread (draw list, vertices, the device's queue) apart from
  // the wait for its pixels (our rasteriser's bands, or the GL driver).
  using Clock = std::chrono::steady_clock;
  Clock::duration building{}, finishing{};
  for (auto _ : state) {
    state.PauseTiming();
    view.Step();
    view.Advance();
    state.ResumeTiming();
    const Clock::time_point start = Clock::now();
    view.Render();
    const Clock::time_point built = Clock::now();
    view.Finish();
    building += built - start;
    finishing += Clock::now() - built;
  }
  const double frames = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["build_ms"] = std::chrono::duration<double, std::milli>(building).count() / frames;
  state.counters["finish_ms"] = std::chrono::duration<double, std::milli>(finishing).count() / frames;
  // The work of a frame on every thread (ours or the GL driver's), steadier than wall time on a busy machine.
  state.counters["cpu_ms_all_threads"] =
      (ProcessCpuSeconds() - cpuBefore) * 1000.0 / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["draw_calls"] = view.drawCalls();
  state.counters["frame_ms"] = benchmark::Counter(static_cast<double>(state.iterations()) / 1000.0,
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The SDL-free share of a frame: gathering, posing and sorting what the cameras draw.
void CollectView(benchmark::State& state, int enemies) {
  BattleView view(enemies, 30, 40);
  if (!view.ok()) {
    state.SkipWithError("no off-screen renderer");
    return;
  }
  DrawList list;
  for (auto _ : state) {
    list.Collect(view.engine());
    benchmark::DoNotOptimize(list.items().data());
  }
  state.counters["items"] = static_cast<double>(list.items().size());
}

void BM_CollectTypicalBattle(benchmark::State& state) { CollectView(state, 200); }
void BM_CollectStress2000Enemies(benchmark::State& state) { CollectView(state, 2000); }
BENCHMARK(BM_CollectTypicalBattle)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CollectStress2000Enemies)->Unit(benchmark::kMicrosecond);

void BM_RenderTypicalBattle(benchmark::State& state) { RunView(state, 200); }
void BM_RenderStress2000Enemies(benchmark::State& state) { RunView(state, 2000); }

BENCHMARK(BM_RenderTypicalBattle)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RenderStress2000Enemies)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same views on the accelerated renderer the game's window uses (here through SDL's off-screen
// video driver), each frame waited for to the last pixel.
void BM_RenderTypicalBattleAccelerated(benchmark::State& state) { RunView(state, 200, true); }
void BM_RenderStress2000EnemiesAccelerated(benchmark::State& state) { RunView(state, 2000, true); }
BENCHMARK(BM_RenderTypicalBattleAccelerated)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RenderStress2000EnemiesAccelerated)->Unit(benchmark::kMillisecond)->UseRealTime();

// The accelerated target's floor: a clear and the wait for it, nothing drawn. What a frame costs
// above this is ours and the triangles'; the rest is the driver's own (a software GL driver here).
void BM_EmptyFrameAccelerated(benchmark::State& state) {
  std::string why;
  std::unique_ptr<OffscreenRenderer> target = OffscreenRenderer::CreateAccelerated(kWidth, kHeight, &why);
  if (!target) {
    state.SkipWithError(why.c_str());
    return;
  }
  DrawDevice& device = target->drawer().device();
  for (auto _ : state) {
    device.Clear({20, 30, 20, 255});
    device.Finish();
  }
}
BENCHMARK(BM_EmptyFrameAccelerated)->Unit(benchmark::kMillisecond)->UseRealTime();

// The map ground (a full-screen picture) and the HUD bar and buy cards, no units, effects or labels:
// about the least a battle frame asks of either target.
void BM_RenderGroundOnly(benchmark::State& state) { RunView(state, 0, false, 0, 0); }
void BM_RenderGroundOnlyAccelerated(benchmark::State& state) { RunView(state, 0, true, 0, 0); }
BENCHMARK(BM_RenderGroundOnly)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RenderGroundOnlyAccelerated)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---------------------------------------------------------------- sprite throughput

constexpr int kSprites = 2000;
constexpr int kSpriteTexels = 96;  // the picture, drawn at half size as atlas art is
constexpr float kSpritePixels = 48;

// A soft-edged disc: opaque in the middle, see-through at the corners, as most sprites are.
std::vector<uint32_t> SpritePixels() {
  std::vector<uint32_t> px(kSpriteTexels * kSpriteTexels);
  for (int y = 0; y < kSpriteTexels; ++y)
    for (int x = 0; x < kSpriteTexels; ++x) {
      const float dx = (static_cast<float>(x) + 0.5f) / kSpriteTexels - 0.5f, dy = (static_cast<float>(y) + 0.5f) / kSpriteTexels - 0.5f;
      const float edge = std::clamp((0.5f - std::sqrt(dx * dx + dy * dy)) * 20.0f, 0.0f, 1.0f);
      const uint32_t a = static_cast<uint32_t>(edge * 255.0f + 0.5f);
      px[static_cast<size_t>(y * kSpriteTexels + x)] = 0x3080E0u | a << 24;
    }
  return px;
}

// kSprites upright quads spread over the target, moved a little each frame, in one call as the renderer batches them.
void DrawSprites(benchmark::State& state, DrawDevice& device) {
  const std::vector<uint32_t> px = SpritePixels();
  DeviceTexture* texture = device.CreateTexture(kSpriteTexels, kSpriteTexels, px.data());
  if (!texture) {
    state.SkipWithError(device.LastError().c_str());
    return;
  }
  std::vector<SDL_Vertex> vertices(static_cast<size_t>(kSprites) * 4);
  std::vector<int> indices;
  for (int i = 0; i < kSprites; ++i)
    for (int k : {0, 1, 2, 0, 2, 3}) indices.push_back(4 * i + k);
  int frame = 0;
  for (auto _ : state) {
    const float shift = static_cast<float>(frame++ % 8) * 0.25f;
    for (int i = 0; i < kSprites; ++i) {
      const float x = static_cast<float>((i * 37) % (kWidth - 48)) + shift, y = static_cast<float>((i * 53) % (kHeight - 48));
      const SDL_Color white{255, 255, 255, 255};
      SDL_Vertex* v = &vertices[static_cast<size_t>(i) * 4];
      v[0] = {{x, y}, white, {0, 0}};
      v[1] = {{x + kSpritePixels, y}, white, {1, 0}};
      v[2] = {{x + kSpritePixels, y + kSpritePixels}, white, {1, 1}};
      v[3] = {{x, y + kSpritePixels}, white, {0, 1}};
    }
    device.Clear({20, 30, 20, 255});
    device.DrawTriangles(texture, vertices.data(), static_cast<int>(vertices.size()), indices.data(), static_cast<int>(indices.size()));
    device.Finish();
  }
  device.DestroyTexture(texture);
  state.counters["per_sprite"] = benchmark::Counter(static_cast<double>(state.iterations()) * kSprites,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_SpritesOurRasteriserOneThread(benchmark::State& state) {
  SoftDevice device(kWidth, kHeight, 1);
  DrawSprites(state, device);
}
void BM_SpritesOurRasteriser(benchmark::State& state) {
  SoftDevice device(kWidth, kHeight);
  DrawSprites(state, device);
}
// SDL's own software renderer over a surface, through the same drawing-device interface.
void BM_SpritesSdlSoftwareRenderer(benchmark::State& state) {
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ABGR8888);
  SDL_Renderer* renderer = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
  if (!renderer) {
    state.SkipWithError(SDL_GetError());
    if (surface) SDL_FreeSurface(surface);
    return;
  }
  {
    std::unique_ptr<DrawDevice> device = MakeSdlDevice(renderer);
    DrawSprites(state, *device);
  }
  SDL_DestroyRenderer(renderer);
  SDL_FreeSurface(surface);
}
BENCHMARK(BM_SpritesOurRasteriserOneThread)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_SpritesOurRasteriser)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_SpritesSdlSoftwareRenderer)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

// Frame cost with pooled hidden objects and active objects that step, wait and move a body each frame,
// and of many live particle effects.
#include <benchmark/benchmark.h>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/particle_effect.h"
#include "engine/physics2d.h"
#include "engine/random.h"

namespace bm {
namespace {

constexpr int kHidden = 10000;
constexpr int kActive = 2000;

// A walker: steps every frame, runs a routine that waits a frame at a time, moves its body.
struct Walker : Component {
  float phase = 0;
  void Start() override { StartRoutine(Loop()); }
  void Update() override {
    phase += engine().time.deltaTime;
    Vec3 p = object().localPosition() + Vec3{0.001f, 0, 0};
    if (p.x > 6.8f) p.x = -6.8f;
    object().SetLocalPosition(p);
  }
  Routine Loop() {
    for (;;) co_await WaitOneFrame{};
  }
};

void AddWalker(Engine& e, bool hidden) {
  SceneObject* o = e.CreateObject("Enemy");
  o->SetLayer(layer::Enemy);
  o->SetLocalPosition({Random::Range(-6.8f, 6.8f), Random::Range(-5.0f, 5.0f), 0});
  if (hidden) o->SetActive(false);
  o->AddComponent<Walker>();
  auto* c = o->AddComponent<Collider2D>();
  c->radius = 0.2f;
  c->isTrigger = true;
  o->AddComponent<Rigidbody2D>()->bodyType = BodyType::Dynamic;
}

// A tower's trigger area that counts the walkers crossing it.
struct Area : Component {
  int inside = 0;
  void OnTriggerEnter2D(SceneObject&) override { ++inside; }
  void OnTriggerExit2D(SceneObject&) override { --inside; }
};

void AddArea(Engine& e, Vec2 at) {
  SceneObject* o = e.CreateObject("Dan Slow");
  o->SetLayer(layer::Slow);
  o->SetLocalPosition({at.x, at.y, 0});
  auto* c = o->AddComponent<Collider2D>();
  c->radius = 0.8f;
  c->isTrigger = true;
  o->AddComponent<Area>();
}

struct World {
  Engine engine;
  World(int hidden, int active) {
    Log::SetEchoToStderr(false);
    Random::Seed(1);
    // As in a battle: walkers meet towers' triggers, never each other.
    engine.physics().SetLayerCollision(layer::Enemy, layer::Enemy, false);
    for (int i = 0; i < hidden; ++i) AddWalker(engine, true);
    for (int i = 0; i < active; ++i) AddWalker(engine, false);
    if (active > 0)
      for (int i = 0; i < 40; ++i) AddArea(engine, {Random::Range(-6.0f, 6.0f), Random::Range(-4.5f, 4.5f)});
    for (int i = 0; i < 3; ++i) engine.Frame(0.02f);  // starts done, bodies made
  }
};

void BM_FrameHiddenAndActive(benchmark::State& state) {
  World w(kHidden, kActive);
  for (auto _ : state) w.engine.Frame(0.02f);
  state.counters["ns_per_active_object"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kActive,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["bodies"] = static_cast<double>(w.engine.physics().BodyCount());
}
BENCHMARK(BM_FrameHiddenAndActive)->Unit(benchmark::kMicrosecond);

void BM_FrameActiveOnly(benchmark::State& state) {
  World w(0, kActive);
  for (auto _ : state) w.engine.Frame(0.02f);
  state.counters["ns_per_active_object"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kActive,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameActiveOnly)->Unit(benchmark::kMicrosecond);

// Hidden objects alone: the frame should cost what an empty engine costs.
void BM_FrameHiddenOnly(benchmark::State& state) {
  World w(static_cast<int>(state.range(0)), 0);
  for (auto _ : state) w.engine.Frame(0.02f);
}
BENCHMARK(BM_FrameHiddenOnly)->Arg(0)->Arg(kHidden)->Unit(benchmark::kNanosecond);

void BM_CircleQueryAmong2000Bodies(benchmark::State& state) {
  World w(0, kActive);
  Random::Seed(2);
  size_t found = 0;
  for (auto _ : state) {
    Vec2 c{Random::Range(-6.0f, 6.0f), Random::Range(-4.5f, 4.5f)};
    auto hits = w.engine.physics().OverlapCircleAll(c, 1.0f, Layers::MaskOf(layer::Enemy));
    found += hits.size();
    benchmark::DoNotOptimize(hits.data());
  }
  state.counters["hits_per_query"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_CircleQueryAmong2000Bodies)->Unit(benchmark::kNanosecond);

// A busy battle's effects: 300 looping emitters of about 30 live particles each, half of them
// trails on moving objects, half turning local-space cones; the frame is mostly particle steps.
struct Mover : Component {
  void Update() override {
    object().SetLocalPosition(object().localPosition() + Vec3{0.01f, 0, 0});
    object().SetLocalAngle(object().localAngle() + 1);
  }
};

void BM_FrameParticleEffects(benchmark::State& state) {
  Log::SetEchoToStderr(false);
  Engine engine;
  const int effects = static_cast<int>(state.range(0));
  for (int i = 0; i < effects; ++i) {
    SceneObject* o = engine.CreateObject("fx");
    o->SetLocalPosition({static_cast<float>(i % 20) * 0.6f - 6, static_cast<float>(i / 20) * 0.6f - 4.5f, 0});
    o->AddComponent<Mover>();
    auto* p = o->AddComponent<ParticleEffect>();
    p->loop = true;
    p->emissionRate = 60;
    p->particleLifetime = 0.5f;
    p->lifetimeMin = 0.3f;
    p->spread = 40;
    p->drag = 1;
    p->gravity = {0, 0.5f};
    p->startSize = {0.1f, 0.2f};
    p->endSize = 0.4f;
    p->spin = {-90, 90};
    p->worldSpace = i % 2 == 0;
    p->alignToVelocity = i % 4 == 1;
  }
  for (int i = 0; i < 50; ++i) engine.Frame(0.02f);  // to the steady state
  for (auto _ : state) engine.Frame(0.02f);
  size_t live = 0;
  for (const auto& root : engine.roots()) live += root->GetComponent<ParticleEffect>()->particles().size();
  state.counters["live_particles"] = static_cast<double>(live);
}
BENCHMARK(BM_FrameParticleEffects)->Arg(300)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bm

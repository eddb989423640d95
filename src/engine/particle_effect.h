// ParticleEffect: a timed emitter that simulates and exposes its particles for drawing.
//
// Emission runs from Play for `duration` seconds (for ever when `loop`): `burst` particles at
// once, then one particle every 1/emissionRate seconds; each lives `particleLifetime` seconds
// (or a random time down to `lifetimeMin`). After Stop, or once a non-looping run is over, the
// particles live out and the effect stops. The count follows that schedule exactly; at most
// `maxParticles` of the living ones are moved and drawn, which bounds the cost of any effect.
// Randomness comes from the effect's own generator, never the game's seeded one, so effects
// cannot change a battle.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/camera.h"
#include "engine/component.h"
#include "engine/math.h"

namespace bm {

// One live particle as the renderer draws it: world position, size (world units), angle, tint.
struct ParticleView {
  Vec2 position;
  float size = 0.1f;
  float angle = 0;
  Color color{1, 1, 1, 1};
};

// A value drawn uniformly in [min, max] for each particle.
struct FloatRange {
  float min = 0, max = 0;
  constexpr FloatRange() = default;
  constexpr FloatRange(float v) : min(v), max(v) {}  // NOLINT: a single value is a fixed range
  constexpr FloatRange(float lo, float hi) : min(lo), max(hi) {}
};

class ParticleEffect : public Component {
 public:
  std::string sprite = "white";  // picture of every particle
  int sortingOrder = 40;
  // The live particles to draw this frame. Built on first request after a step, so a run
  // that draws nothing (the simulator) never pays for them.
  const std::vector<ParticleView>& particles() const {
    if (viewsStale_) FillViews(lastPose_);
    return views_;
  }

  // --- Run ---
  float duration = 1;             // seconds of emission per run (unless looping)
  bool loop = false;              // emit until stopped
  bool playOnAwake = true;        // play at Start, unless Play/Stop/Clear/Simulate came first
  // Pooled effects shown again and again (hit sparks, an upgrade flash): every time the object
  // becomes active, clear what is left of the last run and play afresh.
  bool restartOnEnable = false;
  float emissionRate = 10;        // particles per second
  int burst = 0;                  // particles emitted at once when a run starts
  float particleLifetime = 0.5f;  // seconds (the longest, when lifetimeMin is set)
  float lifetimeMin = 0;          // 0: every particle lives particleLifetime; else a random life in [lifetimeMin, particleLifetime]
  int maxParticles = 64;          // particles moved and drawn at once; later births are only counted
  // true: particles stay where they were born when the object moves (trails, smoke);
  // false: they move, turn and scale with the object (a flame cone on a turret).
  bool worldSpace = false;

  // --- Birth place, in the object's frame (scaled by its scale); "up" is the object's +y ---
  enum class Shape { Point, Circle, Cone, Line };
  Shape shape = Shape::Point;
  float radius = 0;     // Circle: born anywhere in the disc, moving outwards; Cone: half-width of its base
  float coneAngle = 30;  // Cone: full opening angle in degrees around up (plus `direction`)
  float width = 0;      // Line: born along a segment this long across the object's right axis

  // --- Motion ---
  FloatRange startSpeed{1};  // world units per second at birth
  float direction = 0;       // degrees counter-clockwise from up
  float spread = 0;          // full random spread in degrees around the direction (360: any way)
  Vec2 gravity{0, 0};        // units/s^2, in the world (in the object's frame when !worldSpace)
  float drag = 0;            // per second: speed falls by e^(-drag t)

  // --- Look ---
  FloatRange startSize{0.1f};  // world units at birth
  FloatRange endSize{0.1f};    // at the end of life (size runs linearly in between)
  Color startColor{1, 1, 1, 1};
  Color endColor{1, 1, 1, 1};  // colour runs linearly over life, alpha included
  FloatRange startAngle{0};    // degrees
  FloatRange spin{0};          // degrees per second
  bool alignToVelocity = false;  // point each particle's up along its motion (sparks, flames)

  // Seconds since the current run was played.
  float time() const { return static_cast<float>(time_); }
  bool isPlaying() const { return state_ == State::Playing; }
  // Not playing and no particle left.
  bool isStopped() const { return state_ == State::Stopped; }
  bool isEmitting() const;
  // Living particles of the emission schedule (may exceed maxParticles; see particles()).
  int particleCount() const { return static_cast<int>(live_.size() + overflow_.size()); }

  // withChildren: also every ParticleEffect on child objects (hidden ones included).
  // Play restarts a run from time 0 unless already playing; particles of an earlier run live on.
  void Play(bool withChildren = true);
  // Stops emitting; existing particles live out their lifetime.
  void Stop(bool withChildren = true);
  // Removes every live particle at once.
  void Clear(bool withChildren = true);
  // Advances by t seconds now. restart: clear and start a fresh run first; otherwise continue
  // from the current time (a stopped effect starts a fresh run).
  void Simulate(float t, bool withChildren = true, bool restart = true);
  // Playing or still holding particles.
  bool IsAlive(bool withChildren = true) const;

  void Start() override;
  void Update() override;
  void OnEnable() override;

 private:
  enum class State { Stopped, Playing, Stopping };

  struct Particle {
    double death;  // moment on clock_ the particle dies
    float lifetime;
    Vec2 position;  // world, or the object's unscaled local frame when !worldSpace
    Vec2 velocity;
    float size0, size1;
    float angle, spin;
  };

  // The object's world pose at this step.
  struct Pose {
    Vec2 position;
    float angle;
    float scale;
  };

  std::vector<ParticleEffect*> Targets(bool withChildren) const;
  template <class Fn>
  void ForEachTarget(bool withChildren, Fn&& fn);
  void BeginRun();
  void Advance(double seconds);
  void Emit(double birth, const Pose& pose, const Pose& previous, double stepStart, double stepLength);
  void Integrate(Particle& p, float dt) const;
  void FillViews(const Pose& pose) const;
  Pose CurrentPose() const;
  float Uniform();  // [0, 1)
  float Draw(FloatRange r) { return r.min + (r.max - r.min) * Uniform(); }

  State state_ = State::Stopped;
  double time_ = 0;     // seconds since play
  double clock_ = 0;    // seconds simulated since creation; particle ages are measured on it
  double emitted_ = 0;  // particles emitted in the current run (a whole number)
  bool burstDue_ = false;  // the run's burst has not been emitted yet
  bool called_ = false;    // an explicit call came before Start
  bool havePose_ = false;  // lastPose_ holds the pose of the previous step of this run
  Pose lastPose_{};
  uint64_t rng_ = 0;
  bool seeded_ = false;
  std::vector<Particle> live_;       // moved and drawn, oldest first
  std::vector<double> overflow_;     // death moments of living births beyond maxParticles
  // Views of live_ at the last step's pose (lastPose_); stale until particles() asks for them.
  mutable std::vector<ParticleView> views_;
  mutable bool viewsStale_ = false;
};

}  // namespace bm

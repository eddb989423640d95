// ParticleEffect: a timed emitter with a deterministic live-particle count; drawing comes later.
//
// Emission runs from Play for `duration` seconds (for ever when `loop`), one particle every
// 1/emissionRate seconds; each particle lives `particleLifetime` seconds. After Stop, or once a
// non-looping run has emitted its last particle, the particles live out and the effect stops.
#pragma once

#include <deque>
#include <vector>

#include <string>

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

class ParticleEffect : public Component {
 public:
  std::string sprite = "white";  // picture of every particle
  int sortingOrder = 40;
  // The live particles to draw this frame.
  const std::vector<ParticleView>& particles() const { return views_; }

  float duration = 1;             // seconds of emission per run (unless looping)
  bool loop = false;              // emit until stopped
  bool playOnAwake = true;        // play at Start, unless Play/Stop/Clear/Simulate came first
  float emissionRate = 10;        // particles per second
  float particleLifetime = 0.5f;  // seconds

  // Seconds since the current run was played.
  float time() const { return static_cast<float>(time_); }
  bool isPlaying() const { return state_ == State::Playing; }
  // Not playing and no particle left.
  bool isStopped() const { return state_ == State::Stopped; }
  bool isEmitting() const;
  int particleCount() const { return static_cast<int>(births_.size()); }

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

 private:
  enum class State { Stopped, Playing, Stopping };

  std::vector<ParticleEffect*> Targets(bool withChildren) const;
  void BeginRun();
  void Advance(double seconds);

  State state_ = State::Stopped;
  double time_ = 0;     // seconds since play
  double clock_ = 0;    // seconds simulated since creation; particle ages are measured on it
  double emitted_ = 0;  // particles emitted in the current run (a whole number)
  bool called_ = false;  // an explicit call came before Start
  std::deque<double> births_;  // birth moments on clock_, oldest first
  std::vector<ParticleView> views_;
};

}  // namespace bm

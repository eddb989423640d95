// ParticleEffect: run state, deterministic emission and particle ageing.
#include "engine/particle_effect.h"

#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "engine/scene_object.h"

namespace bm {
namespace {
// Summed frame times fall a hair short (0.02 x 50 < 1.0); the emission and ageing tests allow for it.
constexpr double kClockSlack = 1e-6;
}  // namespace

bool ParticleEffect::isEmitting() const {
  return state_ == State::Playing && emissionRate > 0 && (loop || time_ + kClockSlack < duration);
}

std::vector<ParticleEffect*> ParticleEffect::Targets(bool withChildren) const {
  std::vector<ParticleEffect*> out{const_cast<ParticleEffect*>(this)};
  if (!withChildren) return out;
  const SceneObject& self = object();
  for (size_t i = 0; i < self.ChildCount(); ++i) self.GetChild(i)->GetComponentsInChildren(out, true);
  return out;
}

void ParticleEffect::BeginRun() {
  state_ = State::Playing;
  time_ = 0;
  emitted_ = 0;
}

void ParticleEffect::Play(bool withChildren) {
  for (ParticleEffect* p : Targets(withChildren)) {
    p->called_ = true;
    if (p->state_ != State::Playing) p->BeginRun();
  }
}

void ParticleEffect::Stop(bool withChildren) {
  for (ParticleEffect* p : Targets(withChildren)) {
    p->called_ = true;
    if (p->state_ == State::Playing) p->state_ = p->births_.empty() ? State::Stopped : State::Stopping;
  }
}

void ParticleEffect::Clear(bool withChildren) {
  for (ParticleEffect* p : Targets(withChildren)) {
    p->called_ = true;
    p->births_.clear();
    if (p->state_ == State::Stopping) p->state_ = State::Stopped;
  }
}

void ParticleEffect::Simulate(float t, bool withChildren, bool restart) {
  for (ParticleEffect* p : Targets(withChildren)) {
    p->called_ = true;
    if (restart) p->births_.clear();
    if (restart || p->state_ == State::Stopped) p->BeginRun();
    p->Advance(std::max(0.0f, t));
  }
}

bool ParticleEffect::IsAlive(bool withChildren) const {
  for (const ParticleEffect* p : Targets(withChildren))
    if (p->state_ != State::Stopped) return true;
  return false;
}

void ParticleEffect::Start() {
  // Children start on their own, so only this effect plays here.
  if (playOnAwake && !called_) BeginRun();
}

void ParticleEffect::Update() {
  if (state_ != State::Stopped) Advance(engine().time.deltaTime);
}

void ParticleEffect::Advance(double seconds) {
  if (state_ == State::Stopped) return;
  const double oldTime = time_, oldClock = clock_;
  time_ += seconds;
  clock_ += seconds;

  if (state_ == State::Playing && emissionRate > 0) {
    // Particle k (1, 2, ...) of the run is emitted at k / emissionRate seconds since play.
    const double rate = emissionRate;
    const double end = loop ? time_ : std::min(time_, static_cast<double>(duration));
    const double total = std::floor((end + kClockSlack) * rate);
    // Those emitted and already dead within this step are never stored.
    const double firstLive = std::floor((time_ - particleLifetime) * rate);
    for (double k = std::max(emitted_ + 1, firstLive); k <= total; k += 1) births_.push_back(oldClock + (k / rate - oldTime));
    emitted_ = std::max(emitted_, total);
  }

  while (!births_.empty() && clock_ - births_.front() + kClockSlack >= particleLifetime) births_.pop_front();

  const bool runOver = state_ == State::Stopping || (state_ == State::Playing && !loop && time_ + kClockSlack >= duration);
  if (runOver && births_.empty()) state_ = State::Stopped;
}

}  // namespace bm

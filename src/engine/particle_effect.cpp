// ParticleEffect: run state, deterministic emission, particle motion and the views drawn each frame.
#include "engine/particle_effect.h"

#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "engine/scene_object.h"

namespace bm {
namespace {
// Summed frame times fall a hair short (0.02 x 50 < 1.0); the emission and ageing tests allow for it.
constexpr double kClockSlack = 1e-6;

float Lerp(float a, float b, float t) { return a + (b - a) * t; }

Color Lerp(const Color& a, const Color& b, float t) {
  return {Lerp(a.r, b.r, t), Lerp(a.g, b.g, t), Lerp(a.b, b.b, t), Lerp(a.a, b.a, t)};
}

// The angle (degrees from up, counter-clockwise) a sprite faces when it points along v.
float FacingOf(Vec2 v) { return std::atan2(-v.x, v.y) * kRad2Deg; }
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

// The calls act on this effect alone or with those below it; alone (a pooled spark shown again)
// needs no list.
template <class Fn>
void ParticleEffect::ForEachTarget(bool withChildren, Fn&& fn) {
  if (!withChildren) {
    fn(this);
    return;
  }
  for (ParticleEffect* p : Targets(true)) fn(p);
}

void ParticleEffect::BeginRun() {
  state_ = State::Playing;
  time_ = 0;
  emitted_ = 0;
  burstDue_ = true;
  havePose_ = false;
  SetStepping(true);
}

void ParticleEffect::Play(bool withChildren) {
  ForEachTarget(withChildren, [](ParticleEffect* p) {
    p->called_ = true;
    if (p->state_ != State::Playing) p->BeginRun();
  });
}

void ParticleEffect::Stop(bool withChildren) {
  ForEachTarget(withChildren, [](ParticleEffect* p) {
    p->called_ = true;
    if (p->state_ == State::Playing) p->state_ = p->particleCount() == 0 ? State::Stopped : State::Stopping;
  });
}

void ParticleEffect::Clear(bool withChildren) {
  ForEachTarget(withChildren, [](ParticleEffect* p) {
    p->called_ = true;
    p->live_.clear();
    p->overflow_.clear();
    p->views_.clear();
    p->viewsStale_ = false;
    if (p->state_ == State::Stopping) p->state_ = State::Stopped;
  });
}

void ParticleEffect::Simulate(float t, bool withChildren, bool restart) {
  ForEachTarget(withChildren, [t, restart](ParticleEffect* p) {
    p->called_ = true;
    if (restart) {
      p->live_.clear();
      p->overflow_.clear();
    }
    if (restart || p->state_ == State::Stopped) p->BeginRun();
    p->Advance(std::max(0.0f, t));
  });
}

bool ParticleEffect::IsAlive(bool withChildren) const {
  if (!withChildren) return state_ != State::Stopped;
  for (const ParticleEffect* p : Targets(true))
    if (p->state_ != State::Stopped) return true;
  return false;
}

void ParticleEffect::Start() {
  // Children start on their own, so only this effect plays here.
  if (playOnAwake && !called_) BeginRun();
}

void ParticleEffect::OnEnable() {
  if (restartOnEnable) Simulate(0, false, true);  // a fresh run from time 0, nothing left over
}

void ParticleEffect::Update() {
  // A finished effect leaves the update list until it plays again: a battle leaves hundreds of them.
  if (state_ == State::Stopped) {
    SetStepping(false);
    return;
  }
  Advance(engine().time.deltaTime);
}

float ParticleEffect::Uniform() {
  // SplitMix64, seeded from the component's creation sequence: every effect gets its own stream.
  if (!seeded_) {
    rng_ = sequence() * 0x9E3779B97F4A7C15ull ^ 0x2545F4914F6CDD1Dull;
    seeded_ = true;
  }
  uint64_t z = (rng_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  return static_cast<float>(z >> 40) * (1.0f / 16777216.0f);
}

ParticleEffect::Pose ParticleEffect::CurrentPose() const {
  const SceneObject& o = object();
  return {o.position().xy(), o.angle(), std::fabs(o.lossyScale().x)};
}

void ParticleEffect::Integrate(Particle& p, float dt) const {
  if (drag > 0) p.velocity = p.velocity * std::exp(-drag * dt);
  p.velocity += gravity * dt;
  p.position += p.velocity * dt;
  p.angle += p.spin * dt;
}

void ParticleEffect::Emit(double birth, const Pose& pose, const Pose& previous, double stepStart, double stepLength) {
  const float longest = std::max(particleLifetime, lifetimeMin);
  const float shortest = lifetimeMin > 0 ? std::min(particleLifetime, lifetimeMin) : longest;
  const float life = shortest < longest ? Lerp(shortest, longest, Uniform()) : longest;
  const double death = birth + life;
  if (clock_ + kClockSlack >= death) return;  // born and dead within this step
  if (static_cast<int>(live_.size()) >= maxParticles) {
    overflow_.push_back(death);
    return;
  }

  // World-space particles born between two frames start between the two poses, so fast
  // emitters (rockets) leave an even trail instead of clumps.
  Pose at = pose;
  if (worldSpace && stepLength > 0) {
    const float f = static_cast<float>(std::clamp((birth - stepStart) / stepLength, 0.0, 1.0));
    float turn = std::remainder(pose.angle - previous.angle, 360.0f);
    at = {previous.position + (pose.position - previous.position) * f, previous.angle + turn * f,
          Lerp(previous.scale, pose.scale, f)};
  }

  Vec2 offset{0, 0};
  float heading = direction + spread * (Uniform() - 0.5f);
  switch (shape) {
    case Shape::Point:
      break;
    case Shape::Circle: {
      const float around = 360 * Uniform();
      offset = Rotate({0, radius * std::sqrt(Uniform())}, around);
      heading += around;
      break;
    }
    case Shape::Cone: {
      // A truncated cone: a particle born left of the axis leans left by as much.
      const float u = 2 * Uniform() - 1;
      heading += u * coneAngle * 0.5f;
      offset = {-u * radius, 0};
      break;
    }
    case Shape::Line:
      offset = {width * (Uniform() - 0.5f), 0};
      break;
  }

  Particle p;
  p.death = death;
  p.lifetime = life;
  const Vec2 dir = Rotate({0, 1}, heading) * Draw(startSpeed);
  const float scale = worldSpace ? at.scale : 1.0f;
  p.size0 = Draw(startSize) * scale;
  p.size1 = Draw(endSize) * scale;
  p.angle = Draw(startAngle);
  p.spin = Draw(spin);
  if (worldSpace) {
    p.position = at.position + Rotate(offset * at.scale, at.angle);
    p.velocity = Rotate(dir, at.angle);
    p.angle += at.angle;
  } else {
    p.position = offset;
    p.velocity = dir;
  }
  Integrate(p, static_cast<float>(clock_ - birth));
  live_.push_back(p);
}

void ParticleEffect::FillViews(const Pose& pose) const {
  viewsStale_ = false;
  views_.resize(live_.size());
  const float r = pose.angle * kDeg2Rad, c = std::cos(r), s = std::sin(r);
  for (size_t i = 0; i < live_.size(); ++i) {
    const Particle& p = live_[i];
    const float age = p.lifetime - static_cast<float>(p.death - clock_);
    const float t = std::clamp(age / p.lifetime, 0.0f, 1.0f);
    ParticleView& v = views_[i];
    v.color = Lerp(startColor, endColor, t);
    const float angle = alignToVelocity ? FacingOf(p.velocity) : p.angle;
    if (worldSpace) {
      v.position = p.position;
      v.size = Lerp(p.size0, p.size1, t);
      v.angle = angle;
    } else {
      const Vec2 q = p.position * pose.scale;
      v.position = pose.position + Vec2{q.x * c - q.y * s, q.x * s + q.y * c};
      v.size = Lerp(p.size0, p.size1, t) * pose.scale;
      v.angle = pose.angle + angle;
    }
  }
}

void ParticleEffect::Advance(double seconds) {
  if (state_ == State::Stopped) return;
  const double oldTime = time_, oldClock = clock_;
  time_ += seconds;
  clock_ += seconds;
  const Pose pose = CurrentPose();
  const Pose previous = havePose_ ? lastPose_ : pose;

  // The living move first; newborns below move only for their own part of the step.
  {
    const float dt = static_cast<float>(seconds);
    const float keep = drag > 0 ? std::exp(-drag * dt) : 1.0f;
    const Vec2 pull = gravity * dt;
    for (Particle& p : live_) {
      p.velocity = p.velocity * keep + pull;
      p.position += p.velocity * dt;
      p.angle += p.spin * dt;
    }
  }

  // The dead go before births, so a full pool takes newborns again as soon as room frees up.
  const double now = clock_ + kClockSlack;
  std::erase_if(live_, [now](const Particle& p) { return now >= p.death; });
  std::erase_if(overflow_, [now](double death) { return now >= death; });

  if (state_ == State::Playing) {
    if (burstDue_) {
      burstDue_ = false;
      for (int i = 0; i < burst; ++i) Emit(oldClock - oldTime, pose, previous, oldClock, seconds);
    }
    if (emissionRate > 0) {
      // Particle k (1, 2, ...) of the run is emitted at k / emissionRate seconds since play.
      const double rate = emissionRate;
      const double end = loop ? time_ : std::min(time_, static_cast<double>(duration));
      const double total = std::floor((end + kClockSlack) * rate);
      // Those emitted and already dead within this step are never looked at.
      const double longest = std::max(particleLifetime, lifetimeMin);
      const double firstLive = std::floor((time_ - longest) * rate);
      for (double k = std::max(emitted_ + 1, firstLive); k <= total; k += 1)
        Emit(oldClock + (k / rate - oldTime), pose, previous, oldClock, seconds);
      emitted_ = std::max(emitted_, total);
    }
  }

  const bool runOver = state_ == State::Stopping || (state_ == State::Playing && !loop && time_ + kClockSlack >= duration);
  if (runOver && particleCount() == 0) state_ = State::Stopped;

  lastPose_ = pose;
  havePose_ = true;
  viewsStale_ = true;
}

}  // namespace bm

// Animator: clip playback, keyframe sampling, event firing and transitions.
#include "engine/animator.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/presentation.h"
#include "engine/scene_object.h"

namespace bm {
namespace {

// Whole passes a single step may fire events for; a longer skip lands on the right time silently.
constexpr int kMaxPassesPerStep = 64;

float Mix(float a, float b, float t) { return a + (b - a) * t; }
Vec2 Mix(Vec2 a, Vec2 b, float t) { return a + (b - a) * t; }
Color Mix(const Color& a, const Color& b, float t) { return {Mix(a.r, b.r, t), Mix(a.g, b.g, t), Mix(a.b, b.b, t), Mix(a.a, b.a, t)}; }

// Linear between the keys around t; keys are sorted by time.
template <class T>
T Sample(const std::vector<AnimationKey<T>>& keys, float t) {
  if (t <= keys.front().time) return keys.front().value;
  for (size_t i = 1; i < keys.size(); ++i) {
    const AnimationKey<T>& b = keys[i];
    if (t < b.time) {
      const AnimationKey<T>& a = keys[i - 1];
      return Mix(a.value, b.value, (t - a.time) / (b.time - a.time));
    }
  }
  return keys.back().value;
}

// The last key at or before t (the first before any).
const std::string& StepSample(const std::vector<AnimationKey<std::string>>& keys, float t) {
  const std::string* out = &keys.front().value;
  for (const auto& k : keys)
    if (k.time <= t) out = &k.value;
  return *out;
}

template <class T>
void SortKeys(std::vector<T>& keys) {
  std::stable_sort(keys.begin(), keys.end(), [](const T& a, const T& b) { return a.time < b.time; });
}

}  // namespace

void Animator::AddClip(AnimationClip clip) {
  settled_ = false;  // a transition may name this clip
  SortKeys(clip.position);
  SortKeys(clip.angle);
  SortKeys(clip.scale);
  SortKeys(clip.color);
  SortKeys(clip.alpha);
  SortKeys(clip.sprite);
  SortKeys(clip.events);
  const bool keys = !clip.position.empty() || !clip.angle.empty() || !clip.scale.empty() || !clip.color.empty() ||
                    !clip.alpha.empty() || !clip.sprite.empty();
  for (size_t i = 0; i < clips_.size(); ++i)
    if (clips_[i].name == clip.name) {
      clipQuiet_[i] = !keys && clip.events.empty();
      clips_[i] = std::move(clip);
      clipHasKeys_[i] = keys;
      return;
    }
  clipQuiet_.push_back(!keys && clip.events.empty());
  clips_.push_back(std::move(clip));
  clipHasKeys_.push_back(keys);
}

int Animator::IndexOf(const std::string& name) const {
  for (size_t i = 0; i < clips_.size(); ++i)
    if (clips_[i].name == name) return static_cast<int>(i);
  return -1;
}

// Clips are only added or replaced in place, so indices hold until a new clip may match a name.
void Animator::ResolveTransitions() {
  for (Transition& tr : transitions_) {
    tr.fromIndex = IndexOf(tr.from);
    tr.toIndex = IndexOf(tr.to);
  }
  resolvedClips_ = clips_.size();
}

bool Animator::HasClip(const std::string& name) const {
  return std::any_of(clips_.begin(), clips_.end(), [&](const AnimationClip& c) { return c.name == name; });
}

const std::string& Animator::current() const {
  static const std::string kNone;
  return current_ < 0 ? kNone : clips_[static_cast<size_t>(current_)].name;
}

void Animator::Play(const std::string& name) {
  for (size_t i = 0; i < clips_.size(); ++i)
    if (clips_[i].name == name) {
      Leave();
      Enter(static_cast<int>(i));
      return;
    }
  Log::Warning("Animator on " + object().name + ": no clip named \"" + name + "\"");
}

void Animator::AddTransition(std::string from, std::string to, AnimatorCondition condition) {
  Transition tr{std::move(from), std::move(to), std::move(condition)};
  tr.fromAny = tr.from == kAnyClip;
  tr.fromIndex = IndexOf(tr.from);
  tr.toIndex = IndexOf(tr.to);
  if (tr.condition.kind == AnimatorCondition::Kind::Bool) tr.slot = Slot(boolSlots_, boolValues_, tr.condition.parameter);
  if (tr.condition.kind == AnimatorCondition::Kind::Int) tr.slot = Slot(intSlots_, intValues_, tr.condition.parameter);
  transitions_.push_back(std::move(tr));
  settled_ = false;
}

SpriteRenderer* Animator::Sprite() { return object().GetComponent<SpriteRenderer>(); }

void Animator::Enter(int index) {
  current_ = index;
  time_ = 0;
  finished_ = false;
  settled_ = false;
  passBegins_ = true;
  ++generation_;
  appliedOffset_ = {0, 0};
  appliedAngle_ = 0;
  restScale_ = object().localScale();
  if (SpriteRenderer* s = Sprite()) {
    restColor_ = s->color;
    restSprite_ = s->sprite;
  }
  Apply();
}

void Animator::Leave() {
  const AnimationClip* clip = Clip();
  if (!clip) return;
  SceneObject& o = object();
  o.SetLocalPosition(o.localPosition() - Vec3(appliedOffset_));
  o.SetLocalAngle(o.localAngle() - appliedAngle_);
  appliedOffset_ = {0, 0};
  appliedAngle_ = 0;
  if (!clip->scale.empty()) o.SetLocalScale(restScale_);
  if (SpriteRenderer* s = Sprite()) {
    if (!clip->color.empty() || !clip->alpha.empty()) s->color = restColor_;
    if (!clip->sprite.empty()) s->sprite = restSprite_;
  }
}

void Animator::Apply() {
  const AnimationClip* clip = Clip();
  if (!clip || !clipHasKeys_[static_cast<size_t>(current_)]) return;
  SceneObject& o = object();
  const float t = time_;
  // Offsets go on as changes, so the game may move or turn the object while a clip plays.
  if (!clip->position.empty()) {
    const Vec2 off = Sample(clip->position, t);
    o.SetLocalPosition(o.localPosition() + Vec3(off - appliedOffset_));
    appliedOffset_ = off;
  }
  if (!clip->angle.empty()) {
    const float a = Sample(clip->angle, t);
    o.SetLocalAngle(o.localAngle() + (a - appliedAngle_));
    appliedAngle_ = a;
  }
  if (!clip->scale.empty()) {
    const Vec2 f = Sample(clip->scale, t);
    o.SetLocalScale({restScale_.x * f.x, restScale_.y * f.y, restScale_.z});
  }
  if (clip->color.empty() && clip->alpha.empty() && clip->sprite.empty()) return;
  SpriteRenderer* s = Sprite();
  if (!s) return;
  if (!clip->color.empty()) s->color = Sample(clip->color, t);
  if (!clip->alpha.empty()) s->color.a = Sample(clip->alpha, t);
  if (!clip->sprite.empty()) s->sprite = StepSample(clip->sprite, t);
}

// Fires the events in (from, to], or [from, to] when the pass begins; false once a call switched clips.
bool Animator::FireEvents(float from, float to, bool includeFrom) {
  const unsigned gen = generation_;
  for (size_t i = 0;; ++i) {
    // A call may add clips or replace this one, so look the clip up again each time.
    const AnimationClip* clip = Clip();
    if (!clip || i >= clip->events.size()) return true;
    const AnimationEvent& e = clip->events[i];
    if (e.time > to) return true;
    if (!(e.time > from || (includeFrom && e.time == from)) || !e.call) continue;
    const std::function<void()> call = e.call;  // the clip may be replaced while this runs
    call();
    if (generation_ != gen) return false;
  }
}

void Animator::Advance(float seconds) {
  if (current_ < 0 || finished_ || !(seconds > 0)) return;
  float from = time_, to = time_ + seconds * speed;
  for (int pass = 0;; ++pass) {
    const AnimationClip* clip = Clip();
    const float length = std::max(0.0f, clip->length);
    if (to < length) {
      const bool begins = std::exchange(passBegins_, false);
      if (!FireEvents(from, to, begins)) return;
      time_ = to;
      break;
    }
    // This pass ends within the step.
    const bool begins = std::exchange(passBegins_, false);
    if (!FireEvents(from, length, begins)) return;
    clip = Clip();
    if (!clip->loop || length <= 0) {
      time_ = length;
      finished_ = true;
      settled_ = false;
      break;
    }
    to -= length;
    from = 0;
    passBegins_ = true;
    if (pass >= kMaxPassesPerStep) to = std::fmod(to, length);
  }
  Apply();
}

// Advance for a clip with nothing to sample or fire (an idle loop): the same time arithmetic.
void Animator::AdvanceQuiet(float seconds) {
  if (finished_ || !(seconds > 0)) return;
  const AnimationClip& clip = clips_[static_cast<size_t>(current_)];
  const float length = std::max(0.0f, clip.length);
  float to = time_ + seconds * speed;
  for (int pass = 0;; ++pass) {
    passBegins_ = false;
    if (to < length) {
      time_ = to;
      return;
    }
    if (!clip.loop || length <= 0) {
      time_ = length;
      finished_ = true;
      settled_ = false;
      return;
    }
    to -= length;
    passBegins_ = true;
    if (pass >= kMaxPassesPerStep) to = std::fmod(to, length);
  }
}

inline bool Animator::Holds(const Transition& tr) const {
  const AnimatorCondition& c = tr.condition;
  switch (c.kind) {
    case AnimatorCondition::Kind::Bool:
      return (boolValues_[tr.slot] != 0) == c.flag;
    case AnimatorCondition::Kind::Int:
      return intValues_[tr.slot] == c.value;
    case AnimatorCondition::Kind::ClipEnded:
      return finished_;
  }
  return false;
}

void Animator::CheckTransitions() {
  if (settled_ || transitions_.empty()) return;
  if (resolvedClips_ != clips_.size()) ResolveTransitions();
  for (const Transition& tr : transitions_) {
    if (IsNow(tr.toIndex, tr.to) || (!tr.fromAny && !IsNow(tr.fromIndex, tr.from))) continue;
    if (!Holds(tr)) continue;
    if (tr.toIndex >= 0) {
      Leave();
      Enter(tr.toIndex);
    } else {
      const std::string to = tr.to;  // no such clip: Play tells the log (again next frame: not settled)
      Play(to);
    }
    return;
  }
  settled_ = true;
}

void Animator::Start() {
  if (current_ < 0 && !clips_.empty()) Enter(0);
}

void Animator::Update() {
  const float seconds = useRealTime ? engine().time.unscaledDeltaTime : engine().time.deltaTime;
  if (current_ >= 0 && clipQuiet_[static_cast<size_t>(current_)])
    AdvanceQuiet(seconds);
  else
    Advance(seconds);
  CheckTransitions();
}

}  // namespace bm

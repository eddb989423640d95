// Animator: named parameters, keyframed clips on one object, clip events and parameter-driven transitions.
//
// A clip animates its own object: a local position offset and angle offset (added on top of
// whatever the game does to the object), a local scale factor and the SpriteRenderer's tint,
// alpha and sprite (frame swaps). Values run linearly between keys and hold before the first
// and after the last; sprite keys switch at their times. Leaving a clip puts back what it
// animated. Each frame, in Update: the clip advances (game clock, or real time when
// `useRealTime`), its events fire in time order, then the first transition whose condition
// holds plays its clip.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/camera.h"
#include "engine/component.h"
#include "engine/math.h"

namespace bm {

class SpriteRenderer;

template <class T>
struct AnimationKey {
  float time = 0;
  T value{};
};

struct AnimationEvent {
  float time = 0;
  std::function<void()> call;  // runs once per pass of the clip when its time is crossed
};

struct AnimationClip {
  std::string name;
  float length = 1;  // seconds
  bool loop = false;
  std::vector<AnimationKey<Vec2>> position;  // offset from where the object stood when the clip began
  std::vector<AnimationKey<float>> angle;    // degrees added to the object's angle
  std::vector<AnimationKey<Vec2>> scale;     // factor on the object's scale when the clip began
  std::vector<AnimationKey<Color>> color;    // SpriteRenderer tint, alpha included
  std::vector<AnimationKey<float>> alpha;    // SpriteRenderer alpha only (applied after color)
  std::vector<AnimationKey<std::string>> sprite;  // SpriteRenderer picture from each key's time on
  // Events at time 0 fire when a pass begins; at `length`, when it ends (once on a
  // non-looping clip, once per loop on a looping one).
  std::vector<AnimationEvent> events;
};

// What a transition tests: a bool parameter, an int parameter, or the end of the clip.
struct AnimatorCondition {
  enum class Kind { Bool, Int, ClipEnded };
  Kind kind = Kind::Bool;
  std::string parameter;
  bool flag = true;
  int value = 0;
  static AnimatorCondition If(std::string name, bool v = true) { return {Kind::Bool, std::move(name), v, 0}; }
  static AnimatorCondition Equals(std::string name, int v) { return {Kind::Int, std::move(name), true, v}; }
  // A non-looping clip has reached its end.
  static AnimatorCondition ClipEnded() { return {Kind::ClipEnded, {}, true, 0}; }
};

class Animator : public Component {
 public:
  static constexpr const char* kAnyClip = "*";

  bool useRealTime = false;  // run on real time, so UI clips play while the game is paused
  float speed = 1;           // clip seconds per clock second

  // Parameters are found by name without building a string; an unset one reads 0 / false.
  void SetInteger(std::string_view name, int value) { Store(intValues_[Slot(intSlots_, intValues_, name)], value); }
  int GetInteger(std::string_view name) const {
    auto it = intSlots_.find(name);
    return it == intSlots_.end() ? 0 : intValues_[it->second];
  }
  void SetBool(std::string_view name, bool value) {
    Store(boolValues_[Slot(boolSlots_, boolValues_, name)], static_cast<char>(value));
  }
  bool GetBool(std::string_view name) const {
    auto it = boolSlots_.find(name);
    return it != boolSlots_.end() && boolValues_[it->second];
  }

  // Adds or replaces a clip by name. The first clip added plays at Start unless one was played.
  void AddClip(AnimationClip clip);
  bool HasClip(const std::string& name) const;
  // Plays a clip from time 0 (again, if it is the current one); unknown names are ignored with a log line.
  void Play(const std::string& name);
  // From `from` (or kAnyClip) to `to` when the condition holds; checked in the order added.
  void AddTransition(std::string from, std::string to, AnimatorCondition condition);

  // The playing clip's name; empty before any plays.
  const std::string& current() const;
  float clipTime() const { return time_; }
  // A non-looping clip has reached its end.
  bool finished() const { return finished_; }

  // Advances the current clip by `seconds` of its clock (Update does this each frame).
  void Advance(float seconds);

  void Start() override;
  void Update() override;

 private:
  // A transition keeps its clips as indices and its parameter as a slot, so the per-frame check
  // compares numbers; the names stay for clips added later and for the log.
  struct Transition {
    std::string from, to;
    AnimatorCondition condition;
    bool fromAny = false;
    int fromIndex = -1, toIndex = -1;  // -1: no clip of that name (yet)
    size_t slot = 0;                   // the Bool or Int parameter's value slot
  };

  // The value slot of a parameter, made (reading 0 / false) on first use.
  template <class Values>
  static size_t Slot(std::map<std::string, size_t, std::less<>>& slots, Values& values, std::string_view name) {
    if (auto it = slots.find(name); it != slots.end()) return it->second;
    slots.emplace(std::string(name), values.size());
    values.push_back({});
    return values.size() - 1;
  }
  // A parameter's new value; a change means the transitions must be looked at again.
  template <class T>
  void Store(T& slot, T value) {
    if (slot == value) return;
    slot = value;
    settled_ = false;
  }
  int IndexOf(const std::string& name) const;
  // Whether the playing clip is the one named by a transition end (an empty name is "no clip").
  bool IsNow(int index, const std::string& name) const { return current_ >= 0 ? index == current_ : name.empty(); }
  void ResolveTransitions();
  const AnimationClip* Clip() const { return current_ < 0 ? nullptr : &clips_[static_cast<size_t>(current_)]; }
  void Enter(int index);
  void Leave();
  void Apply();
  bool FireEvents(float from, float to, bool includeFrom);
  void AdvanceQuiet(float seconds);
  bool Holds(const Transition& tr) const;
  void CheckTransitions();
  SpriteRenderer* Sprite();

  std::map<std::string, size_t, std::less<>> intSlots_, boolSlots_;
  std::vector<int> intValues_;
  std::vector<char> boolValues_;
  std::vector<AnimationClip> clips_;
  std::vector<char> clipHasKeys_;  // per clip: it animates something, so Apply has work
  std::vector<char> clipQuiet_;    // per clip: no keys and no events, so a step only moves its time
  std::vector<Transition> transitions_;
  size_t resolvedClips_ = 0;  // clips_.size() when the transitions' indices were last found
  int current_ = -1;
  float time_ = 0;
  bool finished_ = false;
  // The last check found no transition to take, and nothing it reads (parameters, the clip, its
  // end, the clips and transitions) has changed since: the next check would find none either.
  bool settled_ = false;
  bool passBegins_ = false;  // events at time 0 are still due for this pass
  unsigned generation_ = 0;  // bumps on every Play, so events that switch clips end the old pass

  // What the current clip started from, to apply offsets to and to restore on leaving.
  Vec2 appliedOffset_{0, 0};
  float appliedAngle_ = 0;
  Vec3 restScale_{1, 1, 1};
  Color restColor_{1, 1, 1, 1};
  std::string restSprite_;
};

}  // namespace bm

// Component: the base of every game class attached to a scene object, with its lifecycle steps.
//
// Lifecycle, driven by the engine (see engine.h for the frame order):
//   Awake     once, when the object is first active in the hierarchy after it is built
//   OnEnable  each time the object becomes active in the hierarchy (OnDisable the reverse)
//   Start     once, before the component's first frame
//   Update    every frame while the object is active and the component enabled; only components
//             whose class overrides Update join the frame's update list
//   OnDestroy when the object is destroyed at the end of the frame
#pragma once

#include <cassert>
#include <cstdint>
#include <vector>

#include "engine/math.h"
#include "engine/delayed_calls.h"
#include "engine/routine.h"

namespace bm {

class Engine;
class SceneObject;

class Component {
 public:
  Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;
  virtual ~Component();

  SceneObject& object() const { return *object_; }
  Engine& engine() const;
  bool enabled() const { return enabled_; }
  void SetEnabled(bool on) {
    enabled_ = on;
    RefreshSteps();
  }
  bool started() const { return started_; }
  uint64_t sequence() const { return sequence_; }
  // Out of the frame's update list while false: for a component with nothing to step for a while (a
  // finished effect). Back on, it steps again from the next frame.
  void SetStepping(bool on);
  bool stepping() const { return stepping_; }

  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnTap() {}
  virtual void OnTriggerEnter2D(SceneObject& /*other*/) {}
  virtual void OnTriggerStay2D(SceneObject& /*other*/) {}
  virtual void OnTriggerExit2D(SceneObject& /*other*/) {}
  virtual void OnApplicationPause(bool /*paused*/) {}
  // The screen changed size since the last frame (a window resize): lay out again as a fresh start
  // on the new size would. Called on every started component, hidden ones too.
  virtual void OnScreenResize(Vec2 /*oldSize*/, Vec2 /*newSize*/) {}

  // Timed routines: run at once up to the first wait; refused (empty handle) on a hidden object.
  RoutineHandle StartRoutine(Routine routine);
  void StopRoutine(RoutineHandle handle);
  void StopAllRoutines();
  bool IsRunning(RoutineHandle handle) const;

  // Delayed calls of this component's own operations, on the game clock.
  template <class T>
  void Invoke(void (T::*op)(), float delay) {
    AddCall(OperationKey::Of(op), Bind(op), delay, false, 0);
  }
  template <class T>
  void InvokeRepeating(void (T::*op)(), float delay, float interval) {
    AddCall(OperationKey::Of(op), Bind(op), delay, true, interval);
  }
  template <class T>
  void CancelInvoke(void (T::*op)()) {
    CancelCall(OperationKey::Of(op));
  }
  template <class T>
  bool IsInvoking(void (T::*op)()) const {
    return IsCallPending(OperationKey::Of(op));
  }
  void CancelInvoke();

 private:
  friend class Engine;
  friend class SceneObject;
  friend class Scheduler;

  template <class T>
  std::function<void()> Bind(void (T::*op)()) {
    T* self = dynamic_cast<T*>(this);
    assert(self && "Invoke: the operation must belong to this component's own class");
    return [self, op] { (self->*op)(); };
  }
  void AddCall(OperationKey key, std::function<void()> call, float delay, bool repeat, float interval);
  void CancelCall(const OperationKey& key);
  bool IsCallPending(const OperationKey& key) const;

  SceneObject* object_ = nullptr;
  uint64_t sequence_ = 0;
  std::vector<RoutineState*> routines_;
  bool enabled_ = true;
  bool awoken_ = false;
  bool live_ = false;  // OnEnable called and object active in the hierarchy
  bool started_ = false;
  bool inPending_ = false;
  bool inUpdates_ = false;
  bool hasUpdate_ = true;  // the class overrides Update (set by AddComponent)
  bool stepping_ = true;
  bool destroyed_ = false;
  bool steps_ = false;  // live, enabled, started and stepping: the one test the frame's update pass makes
  void RefreshSteps() { steps_ = live_ && enabled_ && started_ && stepping_; }
};

}  // namespace bm

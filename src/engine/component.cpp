// Component base: routines and delayed calls routed to the engine.
#include "engine/component.h"

#include "engine/engine.h"
#include "engine/scene_object.h"

namespace bm {

Component::~Component() = default;

// Reads object_ unchecked, so everything here that goes through engine() needs a component already
// attached to an object; a constructor is too early.
Engine& Component::engine() const { return object_->engine(); }

RoutineHandle Component::StartRoutine(Routine routine) { return engine().routines().Start(this, std::move(routine)); }
void Component::StopRoutine(RoutineHandle handle) {
  // An empty handle, as a refused StartRoutine returns, is ignored.
  if (handle) engine().routines().Stop(handle);
}
void Component::StopAllRoutines() { engine().routines().StopAll(this); }
bool Component::IsRunning(RoutineHandle handle) const { return engine().routines().IsRunning(handle); }

void Component::AddCall(OperationKey key, std::function<void()> call, float delay, bool repeat, float interval) {
  // The call made by Bind holds a raw pointer to this component, so nothing new is queued once it
  // is destroyed.
  if (destroyed_) return;
  engine().delayedCalls().Add(this, key, std::move(call), delay, repeat, interval);
}
void Component::CancelCall(const OperationKey& key) { engine().delayedCalls().Cancel(this, key); }
bool Component::IsCallPending(const OperationKey& key) const { return engine().delayedCalls().IsPending(this, key); }
void Component::CancelInvoke() { engine().delayedCalls().CancelAll(this); }

void Component::SetStepping(bool on) {
  if (on == stepping_) return;
  stepping_ = on;
  RefreshSteps();
  // object_ is still null in a constructor; the flag is kept there without telling an engine.
  if (object_) engine().OnSteppingChanged(*this);
}

}  // namespace bm

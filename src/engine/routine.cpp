// Routine scheduler: starting, waiting, resuming by frame phase, stopping.
#include "engine/routine.h"

#include <algorithm>
#include <cassert>

#include "engine/clock.h"
#include "engine/component.h"
#include "engine/log.h"
#include "engine/scene_object.h"

namespace bm {
namespace {
// Clock comparisons allow for the rounding of summed frame times (0.02 x 20 may fall short of 0.4).
constexpr double kClockSlack = 1e-6;
}  // namespace

// The exception goes no further: the coroutine moves on to its final suspend, so Resume finds it
// done and finishes it like a normal end, and a parent waiting on it continues.
void Routine::promise_type::unhandled_exception() {
  Log::Error("A timed routine threw an exception and was ended");
}

Routine& Routine::operator=(Routine&& o) noexcept {
  if (this != &o) {
    if (handle_) handle_.destroy();
    handle_ = o.handle_;
    o.handle_ = nullptr;
  }
  return *this;
}

Routine::~Routine() {
  if (handle_) handle_.destroy();
}

// Release hands the child's frame to the scheduler, so the destructor of the awaited Routine no
// longer destroys it.
bool Routine::await_suspend(Handle parent) {
  RoutineState* ps = parent.promise().state;
  assert(ps && "co_await on a Routine works only inside a started routine");
  // Suspend the parent only if the child is still running after its first run.
  return ps->scheduler->StartChild(*ps, Release());
}

// An empty handle, such as Start returns for a hidden owner, does not suspend at all.
bool WaitForRoutine::await_ready() const noexcept { return !target; }

void WaitForRoutine::await_suspend(Routine::Handle h) const {
  RoutineState& s = *h.promise().state;
  s.scheduler->SetWait(s, WaitKind::Routine, 0, target.id);
}

// Finish clears the handle it destroys, so only frames still suspended are destroyed here.
Scheduler::~Scheduler() {
  for (auto& s : states_)
    if (s->handle) s->handle.destroy();
}

inline void Scheduler::Resume(RoutineState& s) {
  s.wait = WaitKind::None;
  s.running = true;
  s.handle.resume();
  s.running = false;
  if (s.handle.done() || s.stopRequested) Finish(s);
}

// The promise, the owner's list and the parent and child links hold raw pointers to the state.
// They survive growth of states_ because each state is its own allocation. Appending with a rising
// id keeps the order that Find searches by.
RoutineState* Scheduler::Create(Component* owner, Routine::Handle h) {
  auto state = std::make_unique<RoutineState>();
  state->id = nextId_++;
  state->handle = h;
  state->scheduler = this;
  state->owner = owner;
  h.promise().state = state.get();
  RoutineState* raw = state.get();
  states_.push_back(std::move(state));
  if (owner) owner->routines_.push_back(raw);
  return raw;
}

RoutineHandle Scheduler::Start(Component* owner, Routine routine) {
  Routine::Handle h = routine.Release();
  if (!h) return {};
  if (owner && !owner->object().activeInHierarchy()) {
    // Release took the frame out of the Routine, so nothing else would destroy it.
    h.destroy();
    Log::Warning("A routine was not started: its object '" + owner->object().name + "' is hidden");
    return {};
  }
  RoutineState* s = Create(owner, h);
  RoutineHandle handle{s->id};
  Resume(*s);
  // The first run may have stopped some routine's child, which leaves that parent on the ready
  // list.
  DrainReady();
  return handle;
}

bool Scheduler::StartChild(RoutineState& parent, Routine::Handle child) {
  RoutineState* c = Create(parent.owner, child);
  c->parent = &parent;
  parent.child = c;
  Resume(*c);
  if (c->finished) {
    parent.child = nullptr;
    return false;  // ended at once: the parent goes on without suspending
  }
  // Set only once the child has really suspended. During the child's first run the parent's wait
  // is None, so a child that ends there is not queued through ready_ and the parent simply
  // continues on the false return.
  parent.wait = WaitKind::Child;
  return true;
}

void Scheduler::Finish(RoutineState& s) {
  if (s.finished) return;
  // Both links are cut before the child is stopped; otherwise the child's Finish would queue this
  // routine to resume.
  if (s.child) {
    RoutineState* c = s.child;
    s.child = nullptr;
    c->parent = nullptr;
    StopState(*c);
  }
  // Set before the frame is destroyed, so a destructor in it that stops this routine again returns
  // at the top. The state itself stays in states_ until Compact, which keeps pointers and loop
  // indices valid.
  s.finished = true;
  ++finishedCount_;
  if (s.handle) {
    s.handle.destroy();
    s.handle = nullptr;
  }
  if (s.owner) {
    auto& list = s.owner->routines_;
    list.erase(std::remove(list.begin(), list.end(), &s), list.end());
  }
  if (RoutineState* p = s.parent) {
    s.parent = nullptr;
    p->child = nullptr;
    // Queued rather than resumed, because Finish can be reached from inside another routine's
    // code; DrainReady resumes the parent later.
    if (p->wait == WaitKind::Child) ready_.push_back(p);
  }
}

void Scheduler::StopState(RoutineState& s) {
  if (s.finished) return;
  if (s.running) {
    s.stopRequested = true;  // ends when it next suspends
    return;
  }
  Finish(s);  // a stopped child ends its parent's wait: the parent resumes from the ready list
}

// An id that has ended or been compacted away is ignored. This does not drain ready_, so a
// released parent waits for the next Start or frame pass that does.
void Scheduler::Stop(RoutineHandle handle) {
  if (RoutineState* s = Find(handle.id)) StopState(*s);
}

void Scheduler::StopAll(Component* owner) {
  if (!owner) return;
  // Copy: stopping edits the owner's list.
  std::vector<RoutineState*> list = owner->routines_;
  for (RoutineState* s : list) StopState(*s);
}

RoutineState* Scheduler::Find(uint64_t id) const {
  auto it = std::lower_bound(states_.begin(), states_.end(), id,
                             [](const std::unique_ptr<RoutineState>& s, uint64_t v) { return s->id < v; });
  return it != states_.end() && (*it)->id == id ? it->get() : nullptr;
}

bool Scheduler::IsRunning(RoutineHandle handle) const {
  const RoutineState* s = Find(handle.id);
  return s && !s->finished;
}

// Finished states stay in the vector until Compact, hence the subtraction.
size_t Scheduler::RunningCount() const { return states_.size() - finishedCount_; }

// Checked for every waiting routine on every frame: the common waits first, without a call.
inline bool Scheduler::IsDue(const RoutineState& s, uint64_t frame) const {
  if (s.waitFrame >= frame || s.finished || s.running) return false;
  const WaitKind wait = s.wait;
  if (wait == WaitKind::Frame) return true;
  if (wait == WaitKind::GameSeconds) return clocks_.time - s.waitStart + kClockSlack >= s.waitSeconds;
  if (wait == WaitKind::RealSeconds) return clocks_.realtimeSinceStartup - s.waitStart + kClockSlack >= s.waitSeconds;
  return wait == WaitKind::Routine && IsRoutineWaitOver(s);
}

bool Scheduler::IsRoutineWaitOver(const RoutineState& s) const { return !IsRunning(RoutineHandle{s.waitTarget}); }

void Scheduler::DrainReady() {
  while (!ready_.empty()) {
    RoutineState* p = ready_.front();
    ready_.erase(ready_.begin());
    // Checked again because the parent may have been stopped after it was queued. The entry is
    // already off the list, since Resume can add new ones.
    if (!p->finished && p->wait == WaitKind::Child && !p->child) Resume(*p);
  }
}

void Scheduler::ResumeTimed() {
  DrainReady();
  // Routines started during this pass wait at least until the next frame (waitFrame rule).
  const uint64_t frame = clocks_.frameCount;  // only the engine's frame start moves it
  for (size_t i = 0; i < states_.size(); ++i) {
    RoutineState& s = *states_[i];
    if (!IsDue(s, frame)) continue;
    Resume(s);
    if (!ready_.empty()) DrainReady();
  }
}

void Scheduler::ResumeEndOfFrame() {
  // Most frames no routine waits for the frame's end: skip the walk over thousands of walkers.
  if (!endOfFrameWaits_) return;
  endOfFrameWaits_ = false;  // set again by any routine still (or newly) waiting for a frame's end
  inEndPhase_ = true;
  for (size_t i = 0; i < states_.size(); ++i) {
    RoutineState& s = *states_[i];
    if (s.finished || s.wait != WaitKind::EndOfFrame) continue;
    bool due = s.waitFrame < clocks_.frameCount || s.waitBeforeEndPhase;
    if (s.running || !due) {
      endOfFrameWaits_ = true;
      continue;
    }
    Resume(s);
    DrainReady();
  }
  inEndPhase_ = false;
}

// Must run outside the resume passes and routine code, since it frees states they still point to
// and shifts the indices they loop over.
void Scheduler::Compact() {
  if (finishedCount_ == 0) return;
  // Goes first, because the test reads states that the next step frees.
  ready_.erase(std::remove_if(ready_.begin(), ready_.end(), [](RoutineState* s) { return s->finished; }),
               ready_.end());
  states_.erase(std::remove_if(states_.begin(), states_.end(),
                               [](const std::unique_ptr<RoutineState>& s) { return s->finished; }),
                states_.end());
  finishedCount_ = 0;
}

}  // namespace bm

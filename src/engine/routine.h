// Timed routines as C++20 coroutines: the Routine type, its waits and the scheduler.
//
// A routine is a member function of its component returning Routine, started with
// Component::StartRoutine. It runs at once up to its first wait, then resumes in the
// frame phase its wait names. Routines stop with their object (hidden or destroyed).
//
// g++ 12 traps: never write a capturing lambda inside a co_await expression (build it
// first); make routines member functions taking arguments by value, not capturing
// lambdas called as temporaries.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/clock.h"
#include "engine/coroutine_support.h"

namespace bm {

class Component;
class Scheduler;
struct RoutineState;

// Identifies a started routine; stays valid (and simply answers "not running") after it ends.
struct RoutineHandle {
  uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
  bool operator==(const RoutineHandle&) const = default;
};

class Routine {
 public:
  struct promise_type {
    RoutineState* state = nullptr;
    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& o) noexcept : handle_(o.handle_) { o.handle_ = nullptr; }
  Routine& operator=(Routine&& o) noexcept;
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine();

  // co_await on a routine runs it as a child and resumes when it ends.
  bool await_ready() const noexcept { return !handle_; }
  bool await_suspend(Handle parent);
  void await_resume() const noexcept {}

  Handle Release() {
    Handle h = handle_;
    handle_ = nullptr;
    return h;
  }

 private:
  Handle handle_;
};

// Resumes on the first frame at which the game clock has advanced by at least `seconds`.
struct WaitForSeconds {
  float seconds;
  explicit WaitForSeconds(float s) : seconds(s) {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};

// Like WaitForSeconds on the real-time clock: runs on while the game clock is stopped.
struct WaitForRealTime {
  float seconds;
  explicit WaitForRealTime(float s) : seconds(s) {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};

// Resumes in the routine phase of the next frame.
struct WaitOneFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};

// Resumes after this frame has been drawn (or the next one, if already past that point).
struct WaitForEndOfFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};

// Resumes in the first routine pass (never the frame it began waiting) that finds the other routine ended or stopped.
struct WaitForRoutine {
  RoutineHandle target;
  explicit WaitForRoutine(RoutineHandle t) : target(t) {}
  bool await_ready() const noexcept;
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};

enum class WaitKind { None, Frame, GameSeconds, RealSeconds, EndOfFrame, Routine, Child };

// What the timed pass reads of every waiting routine comes first, on one cache line.
struct RoutineState {
  Routine::Handle handle;
  WaitKind wait = WaitKind::None;
  bool running = false;
  bool finished = false;
  bool stopRequested = false;
  bool waitBeforeEndPhase = false;
  uint64_t waitFrame = 0;
  double waitStart = 0;
  double waitSeconds = 0;
  uint64_t id = 0;
  Scheduler* scheduler = nullptr;
  Component* owner = nullptr;
  RoutineState* parent = nullptr;  // the routine that co_awaits this one
  RoutineState* child = nullptr;   // the routine this one co_awaits
  uint64_t waitTarget = 0;
};

class Scheduler {
 public:
  explicit Scheduler(const Clocks& clocks) : clocks_(clocks) {}
  ~Scheduler();
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  RoutineHandle Start(Component* owner, Routine routine);
  void Stop(RoutineHandle handle);
  void StopAll(Component* owner);
  bool IsRunning(RoutineHandle handle) const;
  size_t RunningCount() const;

  // Frame phases.
  void ResumeTimed();
  void ResumeEndOfFrame();
  void Compact();

  // Used by the waits.
  void SetWait(RoutineState& s, WaitKind kind, double seconds = 0, uint64_t target = 0) {
    s.wait = kind;
    s.waitSeconds = seconds;
    s.waitStart = kind == WaitKind::RealSeconds ? clocks_.realtimeSinceStartup : clocks_.time;
    s.waitFrame = clocks_.frameCount;
    s.waitBeforeEndPhase = !inEndPhase_;
    s.waitTarget = target;
    if (kind == WaitKind::EndOfFrame) endOfFrameWaits_ = true;
  }
  bool StartChild(RoutineState& parent, Routine::Handle child);

 private:
  RoutineState* Find(uint64_t id) const;
  RoutineState* Create(Component* owner, Routine::Handle h);
  void Resume(RoutineState& s);
  void Finish(RoutineState& s);
  void StopState(RoutineState& s);
  void DrainReady();
  bool IsDue(const RoutineState& s, uint64_t frame) const;
  bool IsRoutineWaitOver(const RoutineState& s) const;

  const Clocks& clocks_;
  std::vector<std::unique_ptr<RoutineState>> states_;  // creation order (ids ascending)
  std::vector<RoutineState*> ready_;                   // parents whose child just ended
  uint64_t nextId_ = 1;
  bool inEndPhase_ = false;
  bool endOfFrameWaits_ = false;  // some routine may wait for the end of a frame
  size_t finishedCount_ = 0;
};

// The waits are set from inside every routine's body: inline, so a walker's step pays no calls for them.
inline void WaitForSeconds::await_suspend(Routine::Handle h) const {
  RoutineState& s = *h.promise().state;
  s.scheduler->SetWait(s, WaitKind::GameSeconds, seconds);
}

inline void WaitForRealTime::await_suspend(Routine::Handle h) const {
  RoutineState& s = *h.promise().state;
  s.scheduler->SetWait(s, WaitKind::RealSeconds, seconds);
}

inline void WaitOneFrame::await_suspend(Routine::Handle h) const {
  RoutineState& s = *h.promise().state;
  s.scheduler->SetWait(s, WaitKind::Frame);
}

inline void WaitForEndOfFrame::await_suspend(Routine::Handle h) const {
  RoutineState& s = *h.promise().state;
  s.scheduler->SetWait(s, WaitKind::EndOfFrame);
}

}  // namespace bm

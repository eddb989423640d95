// Delayed calls on the game clock, run in the order they were made.
#include "engine/delayed_calls.h"

#include <algorithm>

#include "engine/clock.h"

namespace bm {
namespace {
constexpr double kClockSlack = 1e-6;
constexpr int kMaxRepeatsPerFrame = 64;  // a tiny interval cannot stall a frame
}  // namespace

void DelayedCalls::Add(Component* owner, OperationKey key, std::function<void()> call, float delay, bool repeat,
                       float interval) {
  calls_.push_back(Call{owner, key, std::move(call), clocks_.time + std::max(0.0f, delay), interval, repeat,
                        clocks_.frameCount, false});
}

void DelayedCalls::Cancel(const Component* owner, const OperationKey& key) {
  for (Call& c : calls_)
    if (c.owner == owner && c.key == key) c.dead = true;
}

void DelayedCalls::CancelAll(const Component* owner) {
  for (Call& c : calls_)
    if (c.owner == owner) c.dead = true;
}

bool DelayedCalls::IsPending(const Component* owner, const OperationKey& key) const {
  for (const Call& c : calls_)
    if (!c.dead && c.owner == owner && c.key == key) return true;
  return false;
}

size_t DelayedCalls::PendingCount() const {
  return static_cast<size_t>(std::count_if(calls_.begin(), calls_.end(), [](const Call& c) { return !c.dead; }));
}

void DelayedCalls::RunDue() {
  const size_t count = calls_.size();  // calls made during this pass wait for a later frame
  for (size_t i = 0; i < count; ++i) {
    int repeats = 0;
    while (!calls_[i].dead && calls_[i].frameAdded < clocks_.frameCount &&
           clocks_.time + kClockSlack >= calls_[i].due && repeats < kMaxRepeatsPerFrame) {
      Call& c = calls_[i];
      if (c.repeat) {
        c.due += c.interval > 0 ? c.interval : 0;
        if (c.interval <= 0) c.frameAdded = clocks_.frameCount;  // once per frame
      } else {
        c.dead = true;
      }
      std::function<void()> fn = c.call;  // the vector may grow during the call
      fn();
      ++repeats;
    }
  }
  calls_.erase(std::remove_if(calls_.begin(), calls_.end(), [](const Call& c) { return c.dead; }), calls_.end());
}

}  // namespace bm

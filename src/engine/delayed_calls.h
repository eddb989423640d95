// Delayed calls: an operation of a component called after a game-clock delay, once or repeating.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

namespace bm {

class Component;
struct Clocks;

// Identity of a member operation, so that calls can be cancelled by operation.
struct OperationKey {
  std::array<unsigned char, 16> bytes{};
  template <class T>
  static OperationKey Of(void (T::*op)()) {
    static_assert(sizeof(op) <= 16, "member operation pointer larger than expected");
    OperationKey k;
    std::memcpy(k.bytes.data(), &op, sizeof(op));
    return k;
  }
  bool operator==(const OperationKey&) const = default;
};

class DelayedCalls {
 public:
  explicit DelayedCalls(const Clocks& clocks) : clocks_(clocks) {}

  // interval <= 0 with repeat: called once every frame after the delay.
  void Add(Component* owner, OperationKey key, std::function<void()> call, float delay, bool repeat, float interval);
  void Cancel(const Component* owner, const OperationKey& key);
  void CancelAll(const Component* owner);
  bool IsPending(const Component* owner, const OperationKey& key) const;
  size_t PendingCount() const;

  // Calls every due operation, in the order the calls were made. Calls added now wait for a later frame.
  void RunDue();

 private:
  struct Call {
    Component* owner;
    OperationKey key;
    std::function<void()> call;
    double due;
    float interval;
    bool repeat;
    uint64_t frameAdded;
    bool dead;
  };
  const Clocks& clocks_;
  std::vector<Call> calls_;
};

}  // namespace bm

// Used by the site module's own files only: values noted where a signal handler may read them.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>

namespace site {

// A fixed table of values for a signal handler to act on (a body file's path, a child's process
// id): a handler may take no lock and may read only what was whole before it ran, so each value
// sits in a slot whose state says when it is. More values at once than slots go unnoted.
template <class T, std::size_t N>
class SignalNotes {
 public:
  // Notes the value; gives its slot, or -1 when every slot is taken.
  int note(const T& value) {
    for (std::size_t at = 0; at < N; ++at) {
      int free = kFree;
      if (!slots_[at].state.compare_exchange_strong(free, kFilling)) continue;
      slots_[at].value = value;
      slots_[at].state.store(kNoted);
      return static_cast<int>(at);
    }
    return -1;
  }

  // Frees the slot note gave (-1 is no slot).
  void forget(int slot) {
    if (slot >= 0) slots_[static_cast<std::size_t>(slot)].state.store(kFree);
  }

  // Hands each value noted now to `use`; safe in a signal handler when `use` is.
  template <class Use>
  void each(const Use& use) const {
    for (const Slot& slot : slots_) {
      if (slot.state.load() == kNoted) use(slot.value);
    }
  }

 private:
  static_assert(std::atomic<int>::is_always_lock_free);
  enum SlotState : int { kFree, kFilling, kNoted };
  struct Slot {
    std::atomic<int> state{kFree};
    T value{};
  };
  std::array<Slot, N> slots_{};
};

}  // namespace site

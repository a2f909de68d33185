// Work on the disk done on a thread of its own, so that a disk that doesn't answer (a frozen file
// system, a network folder gone away) holds no window. A write stuck in the kernel can't be
// stopped by anything, not even the process's exit (the process ends once the disk answers), so
// the thread that waits on it must be one nobody else needs. A window thread hands work over and
// goes on (post), or waits for it while its window hears its close (run), and gives the wait up
// when told to. Work runs one piece at a time, in the order it was handed over; a piece that
// never comes back keeps the thread, and what was handed over after it waits behind it.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace common {

// How long the owner of a disk thread waits for the work still handed over when it goes.
inline constexpr std::chrono::seconds kDiskGrace{2};

class DiskThread {
 public:
  DiskThread();
  DiskThread(DiskThread&&) noexcept = default;
  DiskThread& operator=(DiskThread&& other) noexcept;
  DiskThread(const DiskThread&) = delete;
  DiskThread& operator=(const DiskThread&) = delete;
  // Waits at most `kDiskGrace` on the clock for the work handed over, and no later than the moment
  // leave_by gave; what isn't done by then is done alone, by the thread, which ends after it.
  ~DiskThread();

  // Hands `work` over, which must own everything it uses.
  void post(std::function<void()> work);
  // Hands `work` over and waits for it, calling `waiting` on this thread about every
  // `kWaitingEvery` meanwhile; once `waiting` gives false the wait is given up and `work` is done
  // alone. Gives whether `work` was done.
  bool run(std::function<void()> work, const std::function<bool()>& waiting);

  // From now on the owner's going waits for the work handed over until `deadline` at most (the
  // earliest given counts): a close that gave a wait on this thread up at its grace doesn't wait
  // the same grace again for the same stuck piece.
  void leave_by(std::chrono::steady_clock::time_point deadline);

  // How often run calls its `waiting`: a frame's time.
  static constexpr std::chrono::milliseconds kWaitingEvery{16};

 private:
  struct Shared;
  void finish();

  std::shared_ptr<Shared> shared_;
};

}  // namespace common

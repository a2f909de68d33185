#include "common/disk_thread.h"

#include <pthread.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace common {

struct DiskThread::Shared {
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<std::function<void()>> waiting;  // handed over, not begun
  std::uint64_t handed = 0;                   // pieces handed over so far
  std::uint64_t done = 0;                     // pieces done so far, in order
  bool quit = false;                          // the owner is gone: end once nothing waits
  std::optional<std::chrono::steady_clock::time_point> leave_by;  // the owner goes by then at the latest
  std::thread thread;                         // the owner's, to join or leave

  void serve() {
    std::unique_lock lock(mutex);
    for (;;) {
      changed.wait(lock, [this] { return quit || !waiting.empty(); });
      if (waiting.empty()) return;
      std::function<void()> work = std::move(waiting.front());
      waiting.pop_front();
      lock.unlock();
      work();
      work = nullptr;  // what it held goes here, before it counts as done
      lock.lock();
      ++done;
      changed.notify_all();
    }
  }
};

DiskThread::DiskThread() : shared_(std::make_shared<Shared>()) {
  // The thread holds the record too, so that one left to finish alone can.
  shared_->thread = std::thread([shared = shared_] { shared->serve(); });
  pthread_setname_np(shared_->thread.native_handle(), "disk");
}

DiskThread& DiskThread::operator=(DiskThread&& other) noexcept {
  if (this != &other) {
    finish();
    shared_ = std::move(other.shared_);
  }
  return *this;
}

DiskThread::~DiskThread() { finish(); }

void DiskThread::finish() {
  if (!shared_) return;
  Shared& shared = *shared_;
  std::unique_lock lock(shared.mutex);
  const auto grace_ends = std::chrono::steady_clock::now() + kDiskGrace;
  const auto deadline = shared.leave_by ? std::min(*shared.leave_by, grace_ends) : grace_ends;
  const bool settled = shared.changed.wait_until(lock, deadline, [&] { return shared.done == shared.handed; });
  shared.quit = true;
  shared.changed.notify_all();
  std::thread thread = std::move(shared.thread);
  lock.unlock();
  if (settled) {
    thread.join();
  } else {
    thread.detach();
  }
  shared_.reset();
}

void DiskThread::leave_by(std::chrono::steady_clock::time_point deadline) {
  const std::scoped_lock lock(shared_->mutex);
  shared_->leave_by = shared_->leave_by ? std::min(*shared_->leave_by, deadline) : deadline;
}

void DiskThread::post(std::function<void()> work) {
  const std::scoped_lock lock(shared_->mutex);
  shared_->waiting.push_back(std::move(work));
  ++shared_->handed;
  shared_->changed.notify_all();
}

bool DiskThread::run(std::function<void()> work, const std::function<bool()>& waiting) {
  Shared& shared = *shared_;
  std::unique_lock lock(shared.mutex);
  shared.waiting.push_back(std::move(work));
  const std::uint64_t mine = ++shared.handed;
  shared.changed.notify_all();
  for (;;) {
    if (shared.changed.wait_for(lock, kWaitingEvery, [&] { return shared.done >= mine; })) return true;
    lock.unlock();
    const bool go_on = waiting();
    lock.lock();
    if (!go_on) return shared.done >= mine;
  }
}

}  // namespace common

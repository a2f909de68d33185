/*
 * Starts a function on a POSIX thread, whose attributes allow the stack size to be chosen. The
 * function sits in a shared_ptr held both by the BigStackThread and by the running thread, so
 * either may end first. A thread is joined or detached exactly once, which let_go_ records.
 */
#include "js/big_stack.h"

#include <pthread.h>

#include <source_location>

#include "common/format.h"
#include "common/invariant.h"

namespace js {
namespace {

// The thread holds its own share of the work, so a detached thread outlives its BigStackThread.
void* run_work(void* work) {
  std::unique_ptr<std::shared_ptr<std::function<void()>>> held(static_cast<std::shared_ptr<std::function<void()>>*>(work));
  (**held)();
  return nullptr;
}

[[noreturn]] void stop(const char* what, int error, std::source_location where = std::source_location::current()) {
  common::broken_invariant(common::format("{} (error {})", what, error), where);
}

}  // namespace

size_t current_thread_stack() {
  pthread_attr_t attributes;
  if (pthread_getattr_np(pthread_self(), &attributes) != 0) return 0;
  void* base = nullptr;
  size_t size = 0;
  if (pthread_attr_getstack(&attributes, &base, &size) != 0) size = 0;
  pthread_attr_destroy(&attributes);
  return size;
}

void run_on_big_stack(const std::function<void()>& work) {
  // What the work refers to in the caller stays alive, since join returns only after the work has
  // ended.
  BigStackThread thread(work);
  thread.join();
}

BigStackThread::BigStackThread(std::function<void()> work)
    : work_(std::make_shared<std::function<void()>>(std::move(work))) {
  pthread_attr_t attributes;
  if (int error = pthread_attr_init(&attributes); error != 0) stop("no thread attributes", error);
  if (int error = pthread_attr_setstacksize(&attributes, kBigStackBytes); error != 0) {
    stop("no thread stack of 32 MiB", error);
  }
  // pthread_create passes a single pointer, so the share goes on the heap; run_work frees it, or
  // the failure branch below when no thread started.
  auto* share = new std::shared_ptr<std::function<void()>>(work_);
  int error = pthread_create(&thread_, &attributes, run_work, share);
  pthread_attr_destroy(&attributes);
  if (error != 0) {
    delete share;
    stop("no thread with a big stack", error);
  }
}

BigStackThread::~BigStackThread() { join(); }

void BigStackThread::join() {
  if (let_go_) return;
  // Joining a thread twice, or after detaching it, is undefined; with this set, the destructor's
  // join does nothing.
  let_go_ = true;
  pthread_join(thread_, nullptr);
}

void BigStackThread::detach() {
  if (let_go_) return;
  let_go_ = true;
  pthread_detach(thread_);
}

}  // namespace js

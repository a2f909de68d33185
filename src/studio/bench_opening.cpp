/*
 * Runs bench_start on a thread of its own, whose release store of the flag pairs with the acquire
 * loads that end take's wait.
 */
#include "studio/bench_opening.h"

#include <utility>

#include "js/job_thread.h"
#include "studio/bench.h"
#include "studio/paths.h"

namespace studio {

BenchOpening::BenchOpening(const std::filesystem::path& folder)
    : folder_(absolute_folder(folder)), thread_([this] {
        bench_ = bench_start(folder_);
        done_.store(true, std::memory_order_release);
      }) {}

BenchOpening::~BenchOpening() {
  if (thread_.joinable()) thread_.join();
}

Result<js::PageRunner> BenchOpening::take() {
  while (js::has_waiting_step() && !done_.load(std::memory_order_acquire)) {
    std::this_thread::sleep_for(js::JobThread::kWaitingEvery);
    if (!done_.load(std::memory_order_acquire)) js::run_waiting_step();
  }
  // Without a waiting step the loop is skipped and this join does all the waiting.
  if (thread_.joinable()) thread_.join();
  return std::move(bench_);
}

}  // namespace studio

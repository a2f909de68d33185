/*
 * Opens a page on a thread of its own and runs its first tick there, while the window is still
 * being made ready. The thread leaves its results in page_ and first_, then sets done_; take joins
 * it before moving the page out. frame_tick hands out that first tick once, then ticks the page
 * itself.
 */
#include "player/page_opening.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <utility>

namespace player {

using Clock = std::chrono::steady_clock;
namespace {

FirstTick tick_first(js::PageRunner& page, const FirstTickPads& pads, devices::SoundOutput* sound) {
  FirstTick first;
  if (pads) {
    // A failed sync becomes the tick's own error, and the page isn't ticked.
    if (auto synced = page.sync_pads(*pads); !synced) {
      first.tick.take = std::unexpected(synced.error());
      return first;
    }
    first.pads_synced = true;
  }
  first.tick = timed_tick(page, sound);
  return first;
}

}  // namespace

// The thread starts in the initialiser list, so the members open uses must be declared before
// thread_.
PageOpening::PageOpening(js::HostSettings settings, FirstTickPads pads, devices::SoundOutput* sound,
                         std::function<void()> opened)
    : thread_([this, settings = std::move(settings), pads = std::move(pads), sound,
               opened = std::move(opened)]() mutable { open(std::move(settings), pads, sound, opened); }) {}

PageOpening::~PageOpening() {
  // Ends the timer wait early; otherwise the join could last up to a second more.
  window_ready();
  if (thread_.joinable()) thread_.join();
}

void PageOpening::open(js::HostSettings settings, const FirstTickPads& pads, devices::SoundOutput* sound,
                       const std::function<void()>& opened) {
  page_ = js::PageRunner::open(std::move(settings));
  // Called even when opening failed.
  if (opened) opened();
  if (page_) {
    wait_for_timer(*page_);
    first_ = tick_first(*page_, pads, sound);
  }
  done_.store(true, std::memory_order_release);
}

void PageOpening::window_ready() {
  {
    std::lock_guard hold(mutex_);
    window_ready_ = true;
  }
  ready_.notify_all();
}

Result<js::PageRunner> PageOpening::take() {
  if (thread_.joinable()) thread_.join();
  return std::move(page_);
}

void PageOpening::wait_for_timer(js::PageRunner& page) {
  const Result<std::string> due = page.ask("KRHost.clock.nextDue()");
  if (!due) return;
  double at = 0;
  if (std::from_chars(due->data(), due->data() + due->size(), at).ec != std::errc()) return;  // "null": none
  const double wait_ms = at - page.state().now();
  if (!(wait_ms > 0)) return;
  // Due at 250 with the page's clock at 100 waits 150 ms; 5000 ahead waits 1000.
  const auto until = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                        std::chrono::duration<double, std::milli>(std::min(wait_ms, 1000.0)));
  std::unique_lock hold(mutex_);
  ready_.wait_until(hold, until, [this] { return window_ready_; });
}

TimedTick frame_tick(std::optional<FirstTick>& first, js::PageRunner& page, devices::SoundOutput* sound) {
  std::optional<FirstTick> taken = std::exchange(first, std::nullopt);
  return taken ? std::move(taken->tick) : timed_tick(page, sound);
}

}  // namespace player

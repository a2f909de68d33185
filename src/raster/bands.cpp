#include "raster/bands.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <system_error>
#include <thread>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace raster {
namespace {

// Below this many pixels a call is drawn faster alone than handed over (measured: see
// tests/BENCHMARKS.md, "a large 2D canvas call drawn in bands").
constexpr std::int64_t kDefaultThreshold = 2048;

// How long the worker keeps looking for the next call before it sleeps on the futex: about what
// a sleep and a wake cost the two threads, so that a worker that spun for nothing has spent at
// most that again. A frame's calls that come closer than this find it awake; between calls
// further apart (a page's script working between them, the frame's end) it sleeps, and the call
// that wakes it is drawn by its own thread meanwhile, so that sleeping adds nothing to a call.
constexpr std::int64_t kSpinMicroseconds = 25;

// A call's rows are claimed this many chunks at most, so the two threads even out their work.
constexpr std::int64_t kChunks = 16;

inline void pause() {
#if defined(__SSE2__)
  _mm_pause();
#endif
}

std::atomic<std::int64_t> threshold{kDefaultThreshold};
std::atomic<std::int64_t> spin_us{kSpinMicroseconds};
thread_local bool bands_on_this_thread = true;
std::atomic<int> running{0};
std::atomic<bool> waits_for_worker{false};

struct Counts {
  std::atomic<std::int64_t> calls{0}, pixels{0}, split_calls{0}, split_pixels{0}, worker_rows{0}, rows{0}, sleeps{0}, taken{0};
};
Counts counts;

// What the worker is doing: waiting for a call, a call posted for it, a call it is drawing, or
// told to end.
enum State : std::uint32_t { kIdle = 0, kPosted = 1, kTaken = 2, kStop = 3 };

class Worker {
 public:
  Worker() : thread_([this] { run(); }) {}

  ~Worker() {
    state_.store(kStop);
    state_.notify_one();
    thread_.join();
  }

  // Rows y0 <= y < y1 drawn by this thread and the worker.
  void draw(std::int64_t y0, std::int64_t y1, DrawRows rows_drawn, const void* rows) {
    const std::int64_t size = (y1 - y0 + kChunks - 1) / kChunks;
    draw_ = rows_drawn;
    rows_ = rows;
    y0_ = y0;
    y1_ = y1;
    size_ = size;
    claims_.store(pack(0, static_cast<std::uint32_t>((y1 - y0 + size - 1) / size)), std::memory_order_relaxed);
    state_.store(kPosted);
    if (sleeping_.load()) state_.notify_one();
    if (waits_for_worker.load(std::memory_order_relaxed)) {
      while (state_.load(std::memory_order_acquire) == kPosted) pause();
    }
    for (std::int64_t chunk; (chunk = claim(true)) >= 0;) draw_chunk(chunk);
    // Not come for yet: it never will be. Taken: the worker is drawing its last chunks, which it
    // may have been taken off its processor in the middle of: this thread spins as the worker
    // does, then sleeps until the worker's end wakes it.
    std::uint32_t posted = kPosted;
    if (state_.compare_exchange_strong(posted, kIdle)) return;
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(spin_us.load(std::memory_order_relaxed));
    for (int i = 0; state_.load(std::memory_order_acquire) != kIdle; ++i) {
      pause();
      if (i % 16 == 15 && std::chrono::steady_clock::now() > until) {
        // (this thread says it waits, then looks; the worker ends, then looks whether it waits)
        caller_waits_.store(true);
        for (std::uint32_t s; (s = state_.load()) != kIdle;) state_.wait(s);
        caller_waits_.store(false);
        return;
      }
    }
  }

 private:
  static std::uint64_t pack(std::uint32_t top, std::uint32_t bottom) { return std::uint64_t{bottom} << 32 | top; }

  // The next chunk from the top (the calling thread) or from the bottom (the worker); -1 when
  // every chunk is claimed.
  std::int64_t claim(bool from_top) {
    std::uint64_t c = claims_.load(std::memory_order_relaxed);
    for (;;) {
      const auto top = static_cast<std::uint32_t>(c), bottom = static_cast<std::uint32_t>(c >> 32);
      if (top >= bottom) return -1;
      const std::uint64_t next = from_top ? pack(top + 1, bottom) : pack(top, bottom - 1);
      if (claims_.compare_exchange_weak(c, next, std::memory_order_relaxed)) return from_top ? top : bottom - 1;
    }
  }

  std::int64_t draw_chunk(std::int64_t chunk) {
    const std::int64_t from = y0_ + chunk * size_, to = std::min(y1_, from + size_);
    draw_(rows_, from, to);
    return to - from;
  }

  void run() {
    running.fetch_add(1);
    for (;;) {
      std::uint32_t seen = wait_for_call();
      if (seen == kStop) break;
      // The calling thread may have taken every row and closed the call meanwhile.
      if (!state_.compare_exchange_strong(seen, kTaken, std::memory_order_acquire)) continue;
      counts.taken.fetch_add(1, std::memory_order_relaxed);
      std::int64_t drawn = 0;
      for (std::int64_t chunk; (chunk = claim(false)) >= 0;) drawn += draw_chunk(chunk);
      counts.worker_rows.fetch_add(drawn, std::memory_order_relaxed);
      state_.store(kIdle);
      if (caller_waits_.load()) state_.notify_one();
    }
    running.fetch_sub(1);
  }

  // Spins a short while, then sleeps, until a call is posted or the worker is told to end.
  std::uint32_t wait_for_call() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(spin_us.load(std::memory_order_relaxed));
    for (int i = 0;; ++i) {
      const std::uint32_t s = state_.load(std::memory_order_acquire);
      if (s == kPosted || s == kStop) return s;
      pause();
      if (i % 16 == 15 && std::chrono::steady_clock::now() > until) break;
    }
    for (;;) {
      // (the calling thread posts, then looks whether the worker sleeps; the worker says it sleeps,
      // then looks for a post: one of them sees the other)
      sleeping_.store(true);
      std::uint32_t s = state_.load();
      if (s == kIdle) {
        counts.sleeps.fetch_add(1, std::memory_order_relaxed);
        state_.wait(kIdle);
        s = state_.load(std::memory_order_acquire);
      }
      sleeping_.store(false);
      if (s == kPosted || s == kStop) return s;
    }
  }

  std::atomic<std::uint32_t> state_{kIdle};
  std::atomic<bool> sleeping_{false};
  std::atomic<bool> caller_waits_{false};
  std::atomic<std::uint64_t> claims_{0};
  // the call, written before it is posted
  DrawRows draw_ = nullptr;
  const void* rows_ = nullptr;
  std::int64_t y0_ = 0, y1_ = 0, size_ = 1;
  std::thread thread_;
};

// The worker and the holds that keep it; `use` is held by the call drawing with it, so a second
// page's thread draws alone, and the worker isn't stopped under a call.
std::mutex use;
std::int64_t holds = 0;
Worker* worker = nullptr;

}  // namespace

BandsHold::BandsHold() {
  const std::scoped_lock lock(use);
  if (holds++ != 0 || std::thread::hardware_concurrency() < 2) return;
  // (a thread the system won't make leaves every call on one)
  try {
    worker = new Worker;
  } catch (const std::system_error&) {
    worker = nullptr;
  }
}

BandsHold::~BandsHold() {
  Worker* ending = nullptr;
  {
    const std::scoped_lock lock(use);
    if (--holds == 0) std::swap(ending, worker);
  }
  delete ending;
}

void set_band_threshold(std::int64_t pixels) { threshold.store(std::max<std::int64_t>(pixels, 0)); }

std::int64_t band_threshold() { return threshold.load(); }

void set_band_spin(std::int64_t microseconds) { spin_us.store(std::max<std::int64_t>(microseconds, 0)); }

void set_bands_on_this_thread(bool on) { bands_on_this_thread = on; }

void set_band_waits_for_worker(bool waits) { waits_for_worker.store(waits); }

int band_workers() { return running.load(); }

BandCounts band_counts() {
  return {counts.calls.load(),       counts.pixels.load(),      counts.split_calls.load(),
          counts.split_pixels.load(), counts.worker_rows.load(), counts.rows.load(), counts.sleeps.load(), counts.taken.load()};
}

bool draw_rows_in_bands(std::int64_t y0, std::int64_t y1, std::int64_t pixels, DrawRows draw, const void* rows) {
  counts.calls.fetch_add(1, std::memory_order_relaxed);
  counts.pixels.fetch_add(pixels, std::memory_order_relaxed);
  if (pixels < threshold.load(std::memory_order_relaxed) || !bands_on_this_thread) return false;
  const std::unique_lock lock(use, std::try_to_lock);
  if (!lock.owns_lock() || worker == nullptr) return false;
  counts.split_calls.fetch_add(1, std::memory_order_relaxed);
  counts.split_pixels.fetch_add(pixels, std::memory_order_relaxed);
  counts.rows.fetch_add(y1 - y0, std::memory_order_relaxed);
  worker->draw(y0, y1, draw, rows);
  return true;
}

}  // namespace raster

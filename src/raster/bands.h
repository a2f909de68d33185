// A large drawing call of the raster whose rows don't depend on each other drawn in bands on two
// cores (the raster's own files split their calls; a canvas context holds the worker). One worker thread is kept while any canvas
// context lives; a call hands it rows from the bottom while the calling thread takes rows from the
// top, a few at a time, until they meet, and returns once both are done. So the calls keep their
// order and every pixel is the one a single thread makes: the split only decides which thread
// writes which rows.
//
// The worker spins a short while after a call (about what a sleep and a wake cost), so that the
// next call of a burst finds it awake, then sleeps on a futex until one comes. A call that finds it
// asleep doesn't wait for it: its thread takes the rows the worker hasn't come for.
#pragma once

#include <cstdint>

namespace raster {

// Keeps the worker running while held: every canvas context holds one. The first hold starts it
// (on a machine with more than one core), the last one let go stops it and waits for it to end.
class BandsHold {
 public:
  BandsHold();
  ~BandsHold();
  BandsHold(const BandsHold&) = delete;
  BandsHold& operator=(const BandsHold&) = delete;
};

// Calls of fewer pixels than this are drawn on one thread (see tests/BENCHMARKS.md for what a
// hand-over costs); tests and benchmarks set it, 0 to hand over every call of two rows or more.
void set_band_threshold(std::int64_t pixels);
std::int64_t band_threshold();

// How long the worker spins after a call before it sleeps, in microseconds (25 unless set):
// benchmarks set it.
void set_band_spin(std::int64_t microseconds);

// Whether this thread's calls may be handed to the worker at all (so they may unless set): a
// page's thread sets it by its BandChoice.
void set_bands_on_this_thread(bool on);

// For tests: each call handed over waits for the worker to take it before its thread draws, so
// that both draw some of every call however quick.
void set_band_waits_for_worker(bool waits);

// The worker threads running now (0 or 1).
int band_workers();

// What the calls that could be split did since the program began.
struct BandCounts {
  std::int64_t calls = 0, pixels = 0;              // every call of two rows or more
  std::int64_t split_calls = 0, split_pixels = 0;  // those handed to the worker
  std::int64_t worker_rows = 0, rows = 0;          // the rows of those the worker drew, of all
  std::int64_t sleeps = 0, taken = 0;              // the times the worker slept; the calls it drew in
};
BandCounts band_counts();

using DrawRows = void (*)(const void* rows, std::int64_t from, std::int64_t to);

// Hands rows y0 <= y < y1 to the worker when it is free, drawing them with it; false when it
// isn't (none running, or another thread's call has it), and nothing was drawn.
bool draw_rows_in_bands(std::int64_t y0, std::int64_t y1, std::int64_t pixels, DrawRows draw, const void* rows);

// Rows y0 <= y < y1 of a call of about `pixels` pixels drawn by `rows(from, to)` for ranges that
// cover them once each: on this thread alone, or, for a call of at least band_threshold() pixels,
// on this thread and the worker at once (never for a negative count). `rows` must write only the
// pixels of its rows and read none that another row's writing changes; what it works out once
// for all rows is made before.
template <class Rows>
void in_bands(std::int64_t y0, std::int64_t y1, std::int64_t pixels, const Rows& rows) {
  const DrawRows draw = [](const void* r, std::int64_t from, std::int64_t to) { (*static_cast<const Rows*>(r))(from, to); };
  if (y1 - y0 >= 2 && draw_rows_in_bands(y0, y1, pixels, draw, &rows)) return;
  rows(y0, y1);
}

}  // namespace raster

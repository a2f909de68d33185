// A game that redraws its whole 1280 x 720 2D canvas every frame (fixtures/canvas_frame/full), in
// the page host: the page's work a frame (the tick with its take, which carries the changed canvas)
// and the drawing alone, over many frames of a 60 Hz clock, ticked back to back. Prints, for each
// mix of calls the fixture's hash can pick (mix=…, see the fixture), the median and the fastest
// tick, the page's own mean drawing time and the processor time a frame (every thread), one line
// a mix. A mix written folder/game#hash runs that fixture page instead (mur2d_scenes/busy#tier=full:
// the busy Mur2D game), the same figures but its own drawing time.
// RUNS_ALIKE=1 seeds the page's Math.random and stops its performance.now, so that runs of two
// builds draw alike (compared by their instructions under callgrind); CANVAS_SUM=1 does so too and
// prints a sum of the canvas's bytes after the last frame (a sum that costs what the bytes are).
//   [BAND_THRESHOLD=pixels] [RUNS_ALIKE=1 | CANVAS_SUM=1] tools/in-root build/tests/js/bench_canvas_frame [frames [mix…]]
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "common/format.h"
#include "js/big_stack.h"
#include "js/page_host.h"
#include "raster/bands.h"

namespace {

// The processor time of the whole process (every thread), in ms.
double process_ms() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The page's own drawing time so far (FrameStats.drawMs), 0 on a page that keeps none.
double drawn_ms(js::PageHost& host) { return std::strtod(host.ask("FrameStats.drawMs").value_or("0").c_str(), nullptr); }

// One mix's figures; false when the page could not be opened or ticked.
bool measure(const std::string& mix, int frames) {
  const std::size_t slash = mix.find('/'), hash = mix.find('#');
  const bool other_page = slash != std::string::npos && hash != std::string::npos && slash < hash;
  js::HostSettings settings =
      other_page ? js::HostSettings::make(std::string(KESTRUNE_FIXTURES) + "/" + mix.substr(0, slash),
                                          mix.substr(slash + 1, hash - slash - 1))
                 : js::HostSettings::make(std::string(KESTRUNE_FIXTURES) + "/canvas_frame", "full");
  if (other_page) settings.hash = mix.substr(hash + 1);
  else if (mix != "fixture") settings.hash = "mix=" + mix;
  auto host = js::PageHost::open(std::move(settings));
  if (!host) {
    common::println(stderr, "{}", host.error());
    return false;
  }
  // (in runs alike, a page's random numbers the same in every run, and the clock it times its own
  // work by stopped, so that no page changes what it draws by how long it took)
  if (std::getenv("CANVAS_SUM") != nullptr || std::getenv("RUNS_ALIKE") != nullptr) {
    (void)host->ask("(() => { let s = 1; Math.random = () => (s = (s * 16807) % 2147483647) / 2147483647; "
                    "performance.now = () => 0; })()");
  }
  using Clock = std::chrono::steady_clock;
  std::vector<double> times;
  // A few frames first, so the page's first pictures and tables are made before measuring.
  const int warm = 20;
  double drawn_before = 0, processor_before = 0;
  raster::BandCounts bands_before;
  for (int t = 1; t <= frames + warm; ++t) {
    if (t == warm + 1) {
      drawn_before = drawn_ms(*host);
      bands_before = raster::band_counts();
      processor_before = process_ms();
    }
    const auto start = Clock::now();
    auto taken = host->tick(1000 + t * (1000.0 / 60));
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (!taken) {
      common::println(stderr, "{}", taken.error());
      return false;
    }
    if (t > warm) times.push_back(ms);
  }
  for (const js::ConsoleLine& line : host->state().log) {
    if (line.kind == "error") common::println(stderr, "{}", line.text);
  }
  const double processor = process_ms() - processor_before;
  const double drawn = drawn_ms(*host) - drawn_before;
  const raster::BandCounts bands = raster::band_counts();
  std::ranges::sort(times);
  const auto share = [](std::int64_t part, std::int64_t whole) { return whole > 0 ? 100.0 * static_cast<double>(part) / static_cast<double>(whole) : 0.0; };
  common::println("{}: calls that could be split {:.0f} a frame, {:.1f}% of their pixels drawn in bands, the worker drew {:.1f}% "
               "of those calls' rows, took part in {:.0f} a frame and slept {:.1f} times a frame",
               mix, static_cast<double>(bands.calls - bands_before.calls) / frames,
               share(bands.split_pixels - bands_before.split_pixels, bands.pixels - bands_before.pixels),
               share(bands.worker_rows - bands_before.worker_rows, bands.rows - bands_before.rows),
               static_cast<double>(bands.taken - bands_before.taken) / frames,
               static_cast<double>(bands.sleeps - bands_before.sleeps) / frames);
  common::println("{}: {}: page work {:.2f} ms a frame median, {:.2f} ms at best; "
               "the drawing alone {:.2f} ms on average; processor time {:.2f} ms a frame; over {} frames",
               mix, other_page ? "its frames" : "1280x720 canvas redrawn every frame", times[times.size() / 2], times.front(), drawn / frames, processor / frames, frames);
  // (the page's first canvas's bytes, for telling whether two builds draw alike)
  if (std::getenv("CANVAS_SUM") != nullptr) {
    common::println("{}: the canvas's bytes summed {}", mix,
                    host->ask("(() => { const p = document.querySelector('canvas').getContext('2d').px; let h = 0; "
                              "for (let i = 0; i < p.length; i++) h = (Math.imul(h, 31) + p[i]) | 0; return h; })()")
                        .value_or("?"));
  }
  std::fflush(stdout);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::max(10, std::atoi(argv[1])) : 300;
  std::vector<std::string> mixes(argv + std::min(argc, 2), argv + argc);
  if (mixes.empty()) mixes = {"fixture", "other", "layers", "paths"};
  // BAND_THRESHOLD=n sets the pixels from which a call is drawn in bands (a huge n: never).
  if (const char* threshold = std::getenv("BAND_THRESHOLD")) raster::set_band_threshold(std::atoll(threshold));
  int code = 0;
  js::run_on_big_stack([&] {
    for (const std::string& mix : mixes) {
      if (!measure(mix, frames)) code = 1;
    }
  });
  return code;
}

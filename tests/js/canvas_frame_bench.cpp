// A game that redraws its whole 1280 x 720 2D canvas every frame (fixtures/canvas_frame/full), in
// the page host: the page's work a frame (the tick with its take, which carries the changed canvas)
// and the drawing alone, over many frames of a 60 Hz clock, ticked back to back. Prints the median
// and the fastest tick and the page's own mean drawing time.
//   tools/in-root build/tests/js/bench_canvas_frame [frames]
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <print>
#include <string>
#include <vector>

#include "js/big_stack.h"
#include "js/page_host.h"

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::max(10, std::atoi(argv[1])) : 300;
  int code = 0;
  js::run_on_big_stack([&] {
    auto host = js::PageHost::open(js::HostSettings::make(std::string(KESTRUNE_FIXTURES) + "/canvas_frame", "full"));
    if (!host) {
      std::println(stderr, "{}", host.error());
      code = 1;
      return;
    }
    using Clock = std::chrono::steady_clock;
    std::vector<double> times;
    // A few frames first, so the page's first pictures and tables are made before measuring.
    const int warm = 20;
    double drawn_before = 0;
    for (int t = 1; t <= frames + warm; ++t) {
      if (t == warm + 1) drawn_before = std::stod(host->ask("FrameStats.drawMs").value_or("0"));
      const auto start = Clock::now();
      auto taken = host->tick(1000 + t * (1000.0 / 60));
      const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      if (!taken) {
        std::println(stderr, "{}", taken.error());
        code = 1;
        return;
      }
      if (t > warm) times.push_back(ms);
    }
    for (const js::ConsoleLine& line : host->state().log) {
      if (line.kind == "error") std::println(stderr, "{}", line.text);
    }
    const double drawn = std::stod(host->ask("FrameStats.drawMs").value_or("0")) - drawn_before;
    std::ranges::sort(times);
    std::println("1280x720 canvas redrawn every frame: page work {:.2f} ms a frame median, {:.2f} ms at best; "
                 "the drawing alone {:.2f} ms on average; over {} frames",
                 times[times.size() / 2], times.front(), drawn / frames, frames);
  });
  return code;
}

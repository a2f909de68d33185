// What one tick of a page costs: an empty page, and a page running 1,000 timers (500 intervals
// of 0 ms, due every tick, and 500 timeouts that set themselves again). Prints the mean and
// the fastest tick of each over many ticks with a fixed clock.
//   tools/in-root build/tests/js/bench_page_tick [ticks]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <print>
#include <string>

#include "js/big_stack.h"
#include "js/page_host.h"
#include "js/test_page.h"

namespace {

constexpr const char* thousand_timers =
    "<script>var calls = 0;"
    "for (var i = 0; i < 500; i++) setInterval(function () { calls++; }, 0);"
    "for (var j = 0; j < 500; j++) setTimeout(function again() { calls++; setTimeout(again, 0); }, 0);"
    "</script>";

void measure(const char* what, const std::string& html, int ticks) {
  auto host = js::PageHost::open(test_page::html_settings(std::string(test_page::empty_tap) + html));
  if (!host) {
    std::println(stderr, "{}: {}", what, host.error());
    std::exit(1);
  }
  using clock = std::chrono::steady_clock;
  double total = 0, fastest = 1e300;
  for (int t = 1; t <= ticks; ++t) {
    auto start = clock::now();
    auto taken = host->tick(1000 + t * 16.0);
    double us = std::chrono::duration<double, std::micro>(clock::now() - start).count();
    if (!taken) {
      std::println(stderr, "{}: {}", what, taken.error());
      std::exit(1);
    }
    total += us;
    fastest = std::min(fastest, us);
  }
  std::println("{}: {:.1f} us a tick on average, {:.1f} us at best, over {} ticks", what, total / ticks, fastest, ticks);
}

}  // namespace

int main(int argc, char** argv) {
  int ticks = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;
  js::run_on_big_stack([&] {
    measure("an empty page", "", ticks);
    measure("a page running 1,000 timers", thousand_timers, ticks);
  });
}

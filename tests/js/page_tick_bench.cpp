// What one tick of a page costs: an empty page, a page running 1,000 timers (500 intervals of
// 0 ms, due every tick, and 500 timeouts that set themselves again), and pages with a
// 400-item HTML menu over Mur3D whose text and highlight change every frame (fixtures/menus: a
// list styled as the 3D template's menus, most of it below the screen, a 20 x 20 grid that fits
// the screen, and small items wrapping in rows, all on the screen), and a list of 1,600; then the
// fixture's other shapes (a flex row that wraps, one that doesn't, a grid of auto columns, items
// among words, a table) and every shape with the changed text alternately short and long, so an
// item changes size every frame, and with every item's class changed every frame (its colours, and
// its colours and padding); then 150 labels placed absolutely and moved every frame (damage
// numbers whose text changes every frame and nameplates written again as they were), their texts
// written every frame, one in ten a frame and never, moved by a translate, by a translate3d and by
// their right and bottom, their texts written by innerHTML, and framed in a placed box.
// Prints the first tick, and the mean, the median and the fastest tick of each over many ticks
// with a fixed clock, the minor page faults the first tick took (memory the system handed the page
// then, a page at a time) and the time the page took to open. Given a hash of the menu fixture
// (`shape=...`, see fixtures/menus/menu) in place of the words, runs that page alone, ticks / 10
// ticks, to try other shapes and proportions.
//   tools/in-root build/tests/js/bench_page_tick [ticks [words of the cases to run | a hash]]
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/format.h"
#include "js/big_stack.h"
#include "js/page_host.h"
#include "js/test_page.h"

namespace {

constexpr const char* kThousandTimers =
    "<script>var calls = 0;"
    "for (var i = 0; i < 500; i++) setInterval(function () { calls++; }, 0);"
    "for (var j = 0; j < 500; j++) setTimeout(function again() { calls++; setTimeout(again, 0); }, 0);"
    "</script>";

// The menu page (fixtures/menus/menu) at a shape and a number of items; its frame callback moves
// the highlight one item on and counts in the text of another.
js::HostSettings menu_page(const char* shape, int items, const char* more = "") {
  js::HostSettings settings = js::HostSettings::make(std::filesystem::path(KESTRUNE_FIXTURES) / "menus", "menu");
  settings.hash = common::format("shape={}&items={}{}", shape, items, more);
  settings.real_clock = false;
  return settings;
}

const char* only = nullptr;  // runs only the cases whose name holds this text

long minor_faults_of_this_thread() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return usage.ru_minflt;
}

void measure(const char* what, js::HostSettings settings, int ticks) {
  if (only != nullptr && std::string_view(what).find(only) == std::string_view::npos) return;
  using clock = std::chrono::steady_clock;
  const auto opening = clock::now();
  auto host = js::PageHost::open(std::move(settings));
  const double opened_us = std::chrono::duration<double, std::micro>(clock::now() - opening).count();
  if (!host) {
    common::println(stderr, "{}: {}", what, host.error());
    std::exit(1);
  }
  std::vector<double> times;
  times.reserve(static_cast<size_t>(ticks));
  long first_faults = 0;
  for (int t = 1; t <= ticks; ++t) {
    const long faults = minor_faults_of_this_thread();
    auto start = clock::now();
    auto taken = host->tick(1000 + t * 16.0);
    times.push_back(std::chrono::duration<double, std::micro>(clock::now() - start).count());
    if (t == 1) first_faults = minor_faults_of_this_thread() - faults;
    if (!taken) {
      common::println(stderr, "{}: {}", what, taken.error());
      std::exit(1);
    }
  }
  for (const js::ConsoleLine& line : host->state().log) {
    if (line.kind == "error") common::println(stderr, "{}: {}", what, line.text);
  }
  double total = 0;
  for (double us : times) total += us;
  std::vector<double> sorted = times;
  std::ranges::sort(sorted);
  common::println("{}: {:.1f} us a tick on average, {:.1f} us median, {:.1f} us at best, over {} ticks; the first {:.1f} us, "
               "{} faults; opened in {:.1f} us",
               what, total / ticks, sorted[sorted.size() / 2], sorted.front(), ticks, times.front(), first_faults,
               opened_us);
}

}  // namespace

int main(int argc, char** argv) {
  int ticks = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;
  if (argc > 2) only = argv[2];
  js::run_on_big_stack([&] {
    if (only != nullptr && std::string_view(only).starts_with("shape=")) {
      js::HostSettings settings = menu_page("menu", 400);
      settings.hash = only;
      measure(only, std::move(settings), std::max(1, ticks / 10));
      return;
    }
    measure("an empty page", test_page::html_settings(test_page::kEmptyTap), ticks);
    measure("a page running 1,000 timers", test_page::html_settings(std::string(test_page::kEmptyTap) + kThousandTimers), ticks);
    int menu_ticks = std::max(1, ticks / 10);
    measure("a 400-item menu list, a text and a class changed a frame", menu_page("menu", 400), menu_ticks);
    measure("a 400-cell menu grid, a text and a class changed a frame", menu_page("grid", 400), menu_ticks);
    measure("400 menu items wrapping in rows, a text and a class changed a frame", menu_page("rows", 400), menu_ticks);
    measure("a 1600-item menu list, a text and a class changed a frame", menu_page("menu", 1600), menu_ticks);
    for (const char* shape : {"menu", "grid", "rows", "wrap", "line", "auto", "words", "table"}) {
      measure(common::format("400 items, shape {}, a size and a class changed a frame", shape).c_str(),
              menu_page(shape, 400, "&grow=1"), menu_ticks);
    }
    for (auto [more, what] : {std::pair{"", "every text written"}, std::pair{"&text=some", "a text in ten written"},
                              std::pair{"&text=none", "no text written"},
                              std::pair{"&by=tf", "every text written, moved by a translate"},
                              std::pair{"&by=t3d", "every text written, moved by a translate3d"},
                              std::pair{"&by=rb", "every text written, moved by their right and bottom"},
                              std::pair{"&set=html", "every text written by innerHTML"},
                              std::pair{"&in=box&framed=1", "every text written, framed, in a placed box"}}) {
      measure(common::format("150 labels moved a frame, {}", what).c_str(), menu_page("labels", 150, more), menu_ticks);
    }
    for (auto [more, what] : {std::pair{"&all=1", "every class changed a frame"},
                              std::pair{"&all=wide", "every class changed a frame and every item's size with it"}}) {
      for (const char* shape : {"menu", "grid", "rows", "wrap", "line", "auto", "words", "table"}) {
        measure(common::format("400 items, shape {}, {}", shape, what).c_str(), menu_page(shape, 400, more), menu_ticks);
      }
    }
  });
}

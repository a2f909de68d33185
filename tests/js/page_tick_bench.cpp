// What one tick of a page costs: an empty page, a page running 1,000 timers (500 intervals of
// 0 ms, due every tick, and 500 timeouts that set themselves again), and two pages with a
// 400-item HTML menu over Mur3D whose text and highlight change every frame (a list styled as
// the 3D template's menus, most of it below the screen, and a 20 x 20 grid that fits the screen).
// Prints the mean, the median and the fastest tick of each over many ticks with a fixed clock.
//   tools/in-root build/tests/js/bench_page_tick [ticks [words of the cases to run]]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <print>
#include <string>
#include <string_view>
#include <vector>

#include "js/big_stack.h"
#include "js/page_host.h"
#include "js/test_page.h"

namespace {

constexpr const char* thousand_timers =
    "<script>var calls = 0;"
    "for (var i = 0; i < 500; i++) setInterval(function () { calls++; }, 0);"
    "for (var j = 0; j < 500; j++) setTimeout(function again() { calls++; setTimeout(again, 0); }, 0);"
    "</script>";

// The menu pages' shared part: the 3D template's page styles, a view sized as Mur3D sizes it, and
// a frame callback that moves the highlight one item on and counts in the text of another.
constexpr const char* menu_style =
    "html, body { margin: 0; height: 100%; background: #000; color: #e9ede8; overflow: hidden; }"
    "#view { position: absolute; overflow: hidden; }"
    ".world { position: absolute; inset: 0; width: 100%; height: 100%; }"
    ".hidden { display: none !important; }"
    ".screen { position: absolute; inset: 0; display: flex; flex-direction: column; align-items: center;"
    " justify-content: center; gap: calc(var(--u) * 4); }"
    ".screen h1 { margin: 0; font-size: calc(var(--u) * 9); letter-spacing: .04em; }"
    ".menu { display: flex; flex-direction: column; gap: calc(var(--u) * 1.5); }"
    ".item { font-size: calc(var(--u) * 4.5); padding: calc(var(--u)) calc(var(--u) * 4);"
    " border: 2px solid transparent; text-align: center; }"
    ".grid { display: grid; grid-template-columns: repeat(20, 1fr); gap: calc(var(--u) * 0.5); width: 90%; }"
    ".grid .item { font-size: calc(var(--u) * 2); padding: calc(var(--u) * 0.5); background: rgba(40, 60, 45, 0.8); }"
    ".item.on, .item.focus { border-color: #39ff88; color: #39ff88; }";

std::string menu_page(const char* menu_class) {
  return std::string("<html><head><style>") + menu_style +
         "</style></head><body><div id=\"view\"><canvas id=\"gl\" class=\"world\"></canvas>"
         "<div id=\"title\" class=\"screen\"><h1>Four hundred</h1><div id=\"menu\" class=\"" +
         menu_class +
         "\"></div></div></div>"
         "<script src=\"../mur3d.js\"></script><script>"
         "var view = document.getElementById('view');"
         "document.getElementById('gl').getContext('webgl');"
         "view.style.width = '1280px'; view.style.height = '720px'; view.style.left = '0px'; view.style.top = '0px';"
         "view.style.setProperty('--u', '7.2px');"
         "var menu = document.getElementById('menu'), items = [];"
         "for (var i = 0; i < 400; i++) {"
         "  var d = document.createElement('div'); d.className = 'item';"
         "  d.textContent = (menu.className === 'grid' ? '' : 'Level ') + (i + 1);"
         "  menu.appendChild(d); items.push(d);"
         "}"
         "var at = 0, counted = 0;"
         "function step() {"
         "  items[at].classList.remove('on'); at = (at + 1) % items.length; items[at].classList.add('on');"
         "  items[(at + 7) % items.length].textContent = String(++counted);"
         "  requestAnimationFrame(step);"
         "}"
         "requestAnimationFrame(step);"
         "</script></body></html>";
}

const char* only = nullptr;  // runs only the cases whose name holds this text

void measure(const char* what, const std::string& html, int ticks) {
  if (only != nullptr && std::string_view(what).find(only) == std::string_view::npos) return;
  auto host = js::PageHost::open(test_page::html_settings(html));
  if (!host) {
    std::println(stderr, "{}: {}", what, host.error());
    std::exit(1);
  }
  using clock = std::chrono::steady_clock;
  std::vector<double> times;
  times.reserve(static_cast<size_t>(ticks));
  for (int t = 1; t <= ticks; ++t) {
    auto start = clock::now();
    auto taken = host->tick(1000 + t * 16.0);
    times.push_back(std::chrono::duration<double, std::micro>(clock::now() - start).count());
    if (!taken) {
      std::println(stderr, "{}: {}", what, taken.error());
      std::exit(1);
    }
  }
  for (const js::ConsoleLine& line : host->state().log) {
    if (line.kind == "error") std::println(stderr, "{}: {}", what, line.text);
  }
  double total = 0;
  for (double us : times) total += us;
  std::vector<double> sorted = times;
  std::ranges::sort(sorted);
  std::println("{}: {:.1f} us a tick on average, {:.1f} us median, {:.1f} us at best, over {} ticks", what,
               total / ticks, sorted[sorted.size() / 2], sorted.front(), ticks);
}

}  // namespace

int main(int argc, char** argv) {
  int ticks = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;
  if (argc > 2) only = argv[2];
  js::run_on_big_stack([&] {
    measure("an empty page", std::string(test_page::empty_tap), ticks);
    measure("a page running 1,000 timers", std::string(test_page::empty_tap) + thousand_timers, ticks);
    int menu_ticks = std::max(1, ticks / 10);
    measure("a 400-item menu list, a text and a class changed a frame", menu_page("menu"), menu_ticks);
    measure("a 400-cell menu grid, a text and a class changed a frame", menu_page("grid"), menu_ticks);
  });
}

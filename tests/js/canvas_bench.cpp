// The page's 2D canvas measured where it runs: tests/host/bench.js in a page with the real clock.
// Prints a line a case. Other scripts of the tree may be named to run in bench.js's place.
//   tools/in-root build/tests/js/bench_canvas [script…]
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/format.h"
#include "js/binding.h"
#include "js/big_stack.h"
#include "js/page_host.h"
#include "js/test_page.h"
#include "support/files.h"

namespace {

}  // namespace

int main(int argc, char** argv) {
  int code = 0;
  js::run_on_big_stack([&] {
    js::HostSettings settings = test_page::html_settings(test_page::kEmptyTap);
    settings.real_clock = true;
    auto host = js::PageHost::open(std::move(settings));
    if (!host) {
      common::println(stderr, "{}", host.error());
      code = 1;
      return;
    }
    JSContext* ctx = host->context();
    auto print = js::make_native(ctx, "print", 1, [](js::Args& args) -> JSValue {
      auto text = args.text(0);
      if (!text) return JS_EXCEPTION;
      common::println("{}", *text);
      std::fflush(stdout);
      return JS_UNDEFINED;
    });
    js::Value global(ctx, JS_GetGlobalObject(ctx));
    if (!print || !js::set_member(ctx, global.get(), "print", std::move(*print))) {
      code = 1;
      return;
    }
    // HOST marks a page host to host_page.js, which then hands out the page's own canvases.
    if (auto marked = js::eval_named(ctx, "globalThis.HOST = {};", "runner"); !marked) {
      common::println(stderr, "{}", marked.error());
      code = 1;
      return;
    }
    std::vector<std::string> files = {"tests/host/host_page.js"};
    for (int i = 1; i < argc; ++i) files.emplace_back(argv[i]);
    if (argc < 2) files.emplace_back("tests/host/bench.js");
    for (const std::string& file : files) {
      if (auto ran = js::eval_named(ctx, read_file_text(std::filesystem::path(KESTRUNE_SOURCE_DIR) / file), file); !ran) {
        common::println(stderr, "{}", ran.error());
        code = 1;
        return;
      }
    }
  });
  return code;
}

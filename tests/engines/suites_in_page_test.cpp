// Mur3D's script suites (js/*_test.js) in the real page host: the page's own window and document,
// its null WebGL context (host/nullgl.js) and 2D canvases, and the engine as pages are served it.
// Each suite's files are evaluated into a fresh page in order, after the harness
// (tests/support/check.js) and the stand-in canvases of js/stub_document.js; then Check.done()
// judges, and the suite's own lines (console.log and print) are the failure message. The suites that use the page's clock
// get js/page_host_env.js in place of the stand-ins of js/page_env.js. Suites that read the
// recording WebGL context stay in qjs only (see CMakeLists.txt); Mur2D's suites, which draw into the
// page's own canvases, run only here.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "engines/engines.h"
#include "js/binding.h"
#include "js/test_page.h"
#include "support/files.h"

namespace {

const std::filesystem::path suite_folder = std::filesystem::path(KESTRUNE_SOURCE_DIR) / "tests/engines/js";

struct Suite {
  std::string name;
  std::vector<std::string> files;  // in order; "mur3d.js" is the carried engine
};

void PrintTo(const Suite& suite, std::ostream* out) { *out << suite.name; }

// Runs a suite in a fresh page: its lines, or the first error with the lines before it.
Result<std::string> run_suite(const Suite& suite) {
  Result<std::string> result = fail("not run");
  test_page::on_page_thread([&] {
    auto host = js::PageHost::open(test_page::html_settings("<canvas id=\"c\"></canvas>"));
    if (!host) {
      result = fail("open: {}", host.error());
      return;
    }
    JSContext* ctx = host->context();
    std::string lines;
    // The page's console lines and the suite's print lines, in the order they came.
    auto said = [&] {
      for (const auto& line : host->state().log) lines += line.kind + ": " + line.text + "\n";
      host->state().log.clear();
    };
    auto print = js::make_native(ctx, "print", 1, [&](js::Args& args) -> JSValue {
      auto text = args.text(0);
      if (!text) return JS_EXCEPTION;
      said();
      lines += *text + "\n";
      return JS_UNDEFINED;
    });
    // Moves the fixed page clock, as a tick would.
    auto set_now = js::make_native(ctx, "setNow", 1, [&](js::Args& args) -> JSValue {
      auto now = args.number(0);
      if (!now) return JS_EXCEPTION;
      host->state().last_now = *now;
      return JS_UNDEFINED;
    });
    // Sets the page's CSS size and pixel ratio, as the window does.
    auto set_screen = js::make_native(ctx, "setScreen", 3, [&](js::Args& args) -> JSValue {
      for (int i = 0; i < 3; ++i) {
        auto number = args.number(i);
        if (!number) return JS_EXCEPTION;
        host->state().screen[static_cast<std::size_t>(i)] = *number;
      }
      return JS_UNDEFINED;
    });
    js::Value global(ctx, JS_GetGlobalObject(ctx));
    if (!print || !set_now || !set_screen || !js::set_member(ctx, global.get(), "print", std::move(*print)) ||
        !js::set_member(ctx, global.get(), "setNow", std::move(*set_now)) ||
        !js::set_member(ctx, global.get(), "setScreen", std::move(*set_screen))) {
      result = fail("no print, setNow or setScreen function");
      return;
    }
    std::vector<std::string> files = {"../../support/check.js", "stub_document.js"};
    files.insert(files.end(), suite.files.begin(), suite.files.end());
    for (const std::string& file : files) {
      // The engines are the carried ones, as pages are served them.
      const auto engine = engines::builtin_engine(file);
      Result<std::string> text = engine ? Result<std::string>(std::string(*engine)) : read_file(suite_folder / file);
      if (!text) {
        result = fail("{}", text.error());
        return;
      }
      auto ran = js::eval_named(ctx, *text, file);
      host->run_jobs();
      said();
      if (!ran) {
        result = fail("{}{}", lines, ran.error());
        return;
      }
    }
    auto done = js::eval_named(ctx, "Check.done()", "done");
    said();
    result = done ? Result<std::string>(lines) : fail("{}{}", lines, done.error());
  });
  return result;
}

class SuiteInPage : public testing::TestWithParam<Suite> {};

TEST_P(SuiteInPage, Passes) {
  auto lines = run_suite(GetParam());
  ASSERT_TRUE(lines) << lines.error();
  EXPECT_NE(lines->find(" passed, 0 failed"), std::string::npos) << *lines;
}

INSTANTIATE_TEST_SUITE_P(
    Mur3D, SuiteInPage,
    testing::Values(Suite{"m4", {"mur3d.js", "m4_reference.js", "m4_test.js"}},
                    Suite{"mesh", {"mur3d.js", "mesh_test.js"}},
                    Suite{"letters", {"mur3d.js", "letters_test.js"}},
                    Suite{"flat", {"mur3d.js", "flat_test.js"}},
                    Suite{"plan", {"mur3d.js", "plan_test.js"}},
                    Suite{"menu", {"page_host_env.js", "mur3d.js", "menu_test.js"}},
                    Suite{"sound", {"page_host_env.js", "mur3d.js", "sound_test.js"}},
                    Suite{"rig", {"mur3d.js", "rig_test.js"}},
                    Suite{"kit", {"mur3d.js", "world_refs.js", "kit_lines.js", "kit_test.js"}},
                    Suite{"world", {"mur3d.js", "world_refs.js", "world_test.js"}},
                    Suite{"grid", {"mur3d.js", "grid_test.js"}},
                    Suite{"streets", {"mur3d.js", "streets_test.js"}},
                    Suite{"ray", {"mur3d.js", "ray_world.js", "ray_test.js"}},
                    Suite{"moments", {"mur3d.js", "moments_test.js"}},
                    Suite{"pictures", {"mur3d.js", "world_pictures_page.js", "world_pictures.js", "pictures_test.js"}},
                    Suite{"guard", {"mur3d.js", "keep_first.js", "mur3d.js", "guard_test.js"}},
                    Suite{"mur2d_game", {"page_host_env.js", "pad.js", "mur3d.js", "mur2d.js", "mur2d_game_test.js"}},
                    Suite{"mur2d_tiles", {"page_host_env.js", "pad.js", "mur3d.js", "mur2d.js", "mur2d_tiles_test.js"}},
                    Suite{"mur2d_effects", {"page_host_env.js", "pad.js", "mur3d.js", "mur2d.js", "mur2d_effects_test.js"}}),
    [](const testing::TestParamInfo<Suite>& param) { return param.param.name; });

}  // namespace

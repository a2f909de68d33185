// The host scripts' and the controller library's script suites, run inside a real page host:
// KR, the page clock, the document, the contexts, the engines and the capture are the page's own,
// loaded by the real loader; only what the window loop would feed (clock, screen, controllers,
// files) is fed through the runner's HOST. The capture's word-by-word checks keep a stand-in Mur3D
// (and its contexts) whose methods write known values. Each suite fails with the lines its checks
// said.
#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <vector>

#include "js/test_page.h"
#include "page_host_suites/suite_host.h"

namespace {

namespace fs = std::filesystem;
using suite_host::Report;

enum class Kind {
  page,     // the page's document and window, with the empty take
  pad,      // the controller library served as "../pad.js" from the carried engines
  overlay,  // the capture and the overlay, loaded after a src ending in mur3d.js (a stand-in Mur3D)
  scene,    // the capture and the overlay after the carried Mur3D, served as "../mur3d.js"
  host,     // host script suites that build a page global of their own
};

struct Suite {
  const char* name;
  Kind kind;
  std::vector<std::string> files;
};

void PrintTo(const Suite& suite, std::ostream* out) { *out << suite.name; }

const std::vector<Suite>& suites() {
  static const std::vector<Suite> kAll = {
      {"page_document", Kind::page, {"tests/page/document_test.js"}},
      {"page_browser", Kind::page,
       {"tests/page/browser_cases.js", "tests/page/browser_answers.js", "tests/page/browser_test.js"}},
      {"page_window", Kind::page, {"tests/page/window_test.js"}},
      {"page_menu", Kind::page, {"tests/page/menu_test.js"}},
      {"pad_load", Kind::pad, {"tests/pad/load_test.js"}},
      {"pad_read", Kind::pad, {"tests/pad/read_test.js"}},
      {"pad_players", Kind::pad, {"tests/pad/players_test.js"}},
      {"pad_touch", Kind::pad, {"tests/pad/touch_test.js"}},
      {"pad_browser", Kind::pad,
       {"tests/pad/browser_cases.js", "tests/pad/browser_answers.js", "tests/pad/browser_test.js"}},
      {"overlay_tap", Kind::overlay, {"tests/overlay/tap_test.js"}},
      {"overlay_browser", Kind::scene,
       {"tests/overlay/quads.js", "tests/overlay/browser_cases.js", "tests/overlay/browser_boxes.js",
        "tests/overlay/browser_test.js"}},
      {"overlay_styles", Kind::scene, {"tests/overlay/styles_test.js"}},
      {"overlay_layout", Kind::scene, {"tests/overlay/quads.js", "tests/overlay/layout_test.js"}},
      {"overlay_incremental", Kind::scene, {"tests/overlay/quads.js", "tests/overlay/incremental_test.js"}},
      {"overlay_incremental_plain", Kind::scene,
       {"tests/overlay/quads.js", "tests/overlay/without_child_rules.js", "tests/overlay/incremental_test.js"}},
      {"host_audio", Kind::host, {"tests/host/audio_test.js"}},
      {"host_canvas2d", Kind::host, {"tests/host/canvas2d_test.js"}},
      {"host_nullgl", Kind::host, {"tests/host/nullgl_test.js"}},
  };
  return kAll;
}

// The page a suite runs on, and the files evaluated before the suite's own.
struct SuitePage {
  std::string html;
  std::vector<std::string> before;
  std::string finish;
};

SuitePage setup_for(const Suite& suite, const fs::path& page_folder) {
  const std::string finish = "Check.run(" + val::quote(suite.name) + ")";
  std::vector<std::string> before = {"tests/support/check.js", "tests/page_host_suites/page_standins.js"};
  switch (suite.kind) {
    case Kind::page:
      return {test_page::kEmptyTap, before, finish};
    case Kind::pad:
      before.push_back("tests/pad/feed.js");
      return {std::string("<script src=\"../pad.js\"></script>") + test_page::kEmptyTap, before, finish};
    case Kind::overlay:
      // The stand-in Mur3D is the page's own script; its name makes the loader add the capture
      // and the overlay after it, as after the real engine.
      fs::copy_file(suite_host::source_dir() / "tests/overlay/standins.js", page_folder / "standin-mur3d.js");
      return {"<script src=\"standin-mur3d.js\"></script>", before, finish};
    case Kind::scene:
      return {"<script src=\"../mur3d.js\"></script>", before, finish};
    case Kind::host:
      break;
  }
  return {test_page::kEmptyTap, {"tests/support/check.js", "tests/host/host_page.js"}, finish};
}

class Suites : public ::testing::TestWithParam<Suite> {};

TEST_P(Suites, PassInThePageHost) {
  const Suite& suite = GetParam();
  suite_host::TempFolder games(suite.name);
  // The page is named "menu", the name the window suite finds in the page's location.
  const fs::path page_folder = games.path() / "menu";
  fs::create_directories(page_folder);
  SuitePage setup = setup_for(suite, page_folder);

  Report report;  // outlives the page, whose SAY writes into it
  test_page::on_page_thread([&] {
    js::HostSettings settings = js::HostSettings::make(games.path(), "menu");
    settings.html = setup.html;
    settings.real_clock = false;
    Result<js::PageHost> host = js::PageHost::open(std::move(settings));
    ASSERT_TRUE(host) << host.error();
    Result<void> given = suite_host::add_runner_globals(*host, report, page_folder);
    ASSERT_TRUE(given) << given.error();
    given = js::eval_named(host->context(), "globalThis.print = SAY;", "runner");
    ASSERT_TRUE(given) << given.error();
    std::vector<std::string> files = setup.before;
    files.insert(files.end(), suite.files.begin(), suite.files.end());
    Result<void> loaded = suite_host::load_files(*host, files);
    ASSERT_TRUE(loaded) << loaded.error();
    Result<int> failures = suite_host::settle_failures(*host, setup.finish, report);
    ASSERT_TRUE(failures) << failures.error();
    EXPECT_EQ(*failures, 0) << report.text();
    // The runner's last line tells how many checks ran, so a suite that ran nothing shows.
    ASSERT_FALSE(report.lines.empty());
    std::cout << report.lines.back() << "\n";
  });
}

std::string suite_name(const ::testing::TestParamInfo<Suite>& suite) { return suite.param.name; }

INSTANTIATE_TEST_SUITE_P(Scripts, Suites, ::testing::ValuesIn(suites()), suite_name);

}  // namespace

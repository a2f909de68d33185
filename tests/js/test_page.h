// Opening a page host on given HTML in tests, on a thread with the stack page runtimes need.
//
//   test_page::on_page_thread([] {
//     auto host = js::PageHost::open(test_page::html_settings("<script>x = 2</script>"));
//     ASSERT_TRUE(host) << host.error();
//     EXPECT_EQ(host->ask("x + 1").value_or(""), "3");
//   });
//
// or, for one question: test_page::ask_html(html, "x + 1") gives the answer or the error text.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "common/result.h"
#include "js/big_stack.h"
#include "js/kept_saver.h"
#include "js/page_host.h"
#include "support/files.h"

namespace test_page {

// The games folder of the fixture pages.
inline std::filesystem::path games() { return std::filesystem::path(KESTRUNE_FIXTURES) / "pages"; }

// A script that gives the page an empty take, so ticks succeed without the capture script.
inline constexpr const char* kEmptyTap =
    "<script>KRTap = { take: function () { return { n: 0, i: new Int32Array(0), data: [], frame: false }; } };"
    "</script>";

// Settings for a page named "page" in the fixture games folder, holding `html`, with the page
// clock fixed (it is what the ticks give it, 1000 at first).
inline js::HostSettings html_settings(std::string html, std::string page = "page") {
  js::HostSettings settings = js::HostSettings::make(games(), std::move(page));
  settings.html = std::move(html);
  settings.real_clock = false;
  return settings;
}

// The store's text once what its pages handed over to be saved is written (empty when there is
// no store).
inline std::string saved_text(const std::filesystem::path& store) {
  if (!js::wait_for_kept_saves(store, std::chrono::seconds(10))) return "(still being written)";
  return read_file_text(store);
}

// Runs `work` on a thread with a big stack and waits for it; every use of a page host (open,
// tick, ask, dropping it) belongs inside.
inline void on_page_thread(const std::function<void()>& work) { js::run_on_big_stack(work); }

// Opens a page on `html`, runs `ticks` ticks 16 ms apart from 1016, and asks it `expression`:
// the answer, or the first error text (of the open, a tick or the question).
inline Result<std::string> ask_html(std::string html, std::string expression, int ticks = 0) {
  Result<std::string> answer = fail("not asked");
  on_page_thread([&] {
    Result<js::PageHost> host = js::PageHost::open(html_settings(std::move(html)));
    if (!host) {
      answer = std::unexpected(host.error());
      return;
    }
    for (int t = 1; t <= ticks; ++t) {
      if (auto take = host->tick(1000 + 16 * t); !take) {
        answer = std::unexpected(take.error());
        return;
      }
    }
    answer = host->ask(expression);
  });
  return answer;
}

}  // namespace test_page

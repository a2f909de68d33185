// A page's inline script reports the file's own lines and columns, wherever in the file it starts
// and whenever its error comes (at load, in a tick, in an event), as a browser does.
#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "js/page_host.h"
#include "js/test_page.h"

namespace {

using Place = std::pair<int, int>;  // line, column

// The places of index.html in an error's stack, frame by frame.
std::vector<Place> places_in(const std::string& error) {
  static const std::regex kFrame(R"(lines/index\.html:(\d+):(\d+))");
  std::vector<Place> places;
  for (auto at = std::sregex_iterator(error.begin(), error.end(), kFrame); at != std::sregex_iterator(); ++at) {
    places.emplace_back(std::stoi((*at)[1].str()), std::stoi((*at)[2].str()));
  }
  return places;
}

struct Way {
  const char* hash;
  // Chromium 156's answers for tests/fixtures/pages/lines (tests/js/make_browser_lines.sh),
  // less the frame of the browser's own recorder that dispatched the key.
  std::vector<Place> browser;
  // The call after the open, giving what its failure said; none: the open itself fails.
  std::function<std::string(js::PageHost&)> after_open;
};

TEST(ScriptLines, AnInlineScriptsErrorsNameTheFilesPlacesAsABrowserDoes) {
  const Way ways[] = {
      {"load", {{32, 9}, {29, 133}}, nullptr},
      {"frame", {{32, 9}, {35, 5}, {41, 60}}, [](js::PageHost& page) { return page.tick(1016).error_or(""); }},
      {"key", {{32, 9}, {39, 7}, {42, 64}},
       [](js::PageHost& page) { return page.key("keydown", "a", "KeyA", false).error_or(""); }},
  };
  for (const Way& way : ways) {
    test_page::on_page_thread([&] {
      js::HostSettings settings = js::HostSettings::make(test_page::games(), "lines");
      settings.hash = way.hash;
      settings.real_clock = false;
      Result<js::PageHost> page = js::PageHost::open(settings);
      // What the page said of its error: the open's failure, else the call's and the error lines
      // (a frame's error is reported, as a browser reports it, and the page goes on).
      std::string said;
      if (!way.after_open) {
        ASSERT_FALSE(page) << way.hash;
        said = page.error();
      } else {
        ASSERT_TRUE(page) << way.hash << ": " << page.error();
        said = way.after_open(*page) + "\n";
        for (const js::ConsoleLine& line : page->state().log) {
          if (line.kind == "error") said += line.text + "\n";
        }
      }
      EXPECT_EQ(places_in(said), way.browser) << way.hash << "\n" << said;
    });
  }
}

}  // namespace

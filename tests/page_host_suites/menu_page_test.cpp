// The small game menu of tests/page/menu played through the page host as the window plays it:
// its DOM menu, styles, keys and a controller, kept values and its own levels.json, read back
// with questions to the page; the kept-values file checked on disk across two openings.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "js/kept_saver.h"
#include "js/test_page.h"
#include "page_host_suites/suite_host.h"

namespace {

namespace fs = std::filesystem;

std::string ask(js::PageHost& host, std::string_view expression) {
  Result<std::string> answer = host.ask(expression);
  return answer ? *answer : "error: " + answer.error();
}

// The store once what was handed over to be saved is written.
std::string file_or_none(const fs::path& path) {
  EXPECT_TRUE(js::wait_for_kept_saves(path, std::chrono::seconds(10)));
  if (!fs::exists(path)) return "(none)";
  return read_file(path).value_or("(unreadable)");
}

void tick(js::PageHost& host, double now) {
  Result<js::PageTake> take = host.tick(now);
  ASSERT_TRUE(take) << take.error();
}

// The menu page's own HTML with a take that is always empty: the page draws no Mur3D frames, and
// a page without a take fails every tick (and so never writes its kept values).
js::HostSettings menu_settings(const fs::path& store) {
  js::HostSettings settings = js::HostSettings::make(suite_host::source_dir() / "tests/page", "menu");
  std::string html = read_file(suite_host::source_dir() / "tests/page/menu/index.html").value();
  html.insert(html.rfind("</body>"), test_page::kEmptyTap);
  settings.html = std::move(html);
  settings.store = store;
  settings.real_clock = false;
  return settings;
}

TEST(MenuPage, BuildsReactsKeepsAndFetchesThroughThePageHost) {
  suite_host::TempFolder scratch("menu-page");
  const fs::path store = scratch.path() / "not yet made" / "menu.kept";

  test_page::on_page_thread([&] {
    Result<js::PageHost> host = js::PageHost::open(menu_settings(store));
    ASSERT_TRUE(host) << host.error();
    EXPECT_EQ(ask(*host, "document.title"), "\"Menu & More\"");
    EXPECT_EQ(ask(*host, "document.head.querySelector('style').textContent.includes('#menu .item.on')"), "true");
    EXPECT_EQ(ask(*host, "[...document.querySelectorAll('#menu button')].map((b) => [b.textContent, "
                         "b.dataset.index, b.style.padding])"),
              R"([["Play","0","4px 8px"],["Options","1","4px 8px"],["Quit","2","4px 8px"]])");
    EXPECT_EQ(ask(*host, "document.querySelector('.item.on').textContent"), "\"Play\"");
    EXPECT_EQ(ask(*host, "[0, 1, 2].map((i) => [document.getElementById('view').width, document.getElementById('view').height, document.getElementById('view').getContext('2d') instanceof KRCanvas2D][i])"), "[320,180,true]");
    // The level list came from the game's own file while the page opened; nothing was kept yet.
    EXPECT_EQ(ask(*host, "[game.levels, document.getElementById('status').textContent, game.plays, game.chosen]"),
              R"([["Meadow","Cave"],"ready",0,null])");

    // Keys: the arrows and Enter are the page's, others are not.
    std::string version = ask(*host, "KRHost.version");
    EXPECT_EQ(host->key("keydown", "ArrowDown", "ArrowDown", false), true);
    EXPECT_EQ(host->key("keydown", "x", "KeyX", false), false);
    EXPECT_EQ(ask(*host, "document.querySelector('.item.on').textContent"), "\"Options\"");
    EXPECT_NE(ask(*host, "KRHost.version"), version) << "the overlay must see the change";
    EXPECT_EQ(host->key("keydown", "ArrowUp", "ArrowUp", false), true);
    EXPECT_EQ(host->key("keydown", "Enter", "Enter", false), true);
    EXPECT_EQ(ask(*host, "[game.chosen, localStorage.getItem('last'), localStorage.getItem('plays')]"),
              R"(["Play","Play","1"])");
    EXPECT_EQ(ask(*host, "document.getElementById('status').innerHTML"), "\"chose Play\"");
    EXPECT_EQ(file_or_none(store), "(none)") << "kept values are written by the next tick";
    tick(*host, 1016);
    EXPECT_EQ(file_or_none(store), "last\tPlay\nplays\t1\n");

    // A controller: the d-pad moves down once per press, the first button chooses.
    devices::PadState pad;
    pad.name = "Test Pad";
    std::vector<std::optional<devices::PadState>> places = {pad};
    ASSERT_TRUE(host->sync_pads(places));
    EXPECT_EQ(ask(*host, "game.pad"), "\"Test Pad\"");
    places[0]->buttons[13] = 1;
    ASSERT_TRUE(host->sync_pads(places));
    tick(*host, 1032);
    tick(*host, 1040);
    places[0]->buttons[13] = 0;
    ASSERT_TRUE(host->sync_pads(places));
    tick(*host, 1048);
    places[0]->buttons[0] = 1;
    ASSERT_TRUE(host->sync_pads(places));
    tick(*host, 1064);
    tick(*host, 1080);
    EXPECT_EQ(ask(*host, "[game.chosen, game.frames, game.at]"), R"(["Options",6,1])");
    EXPECT_EQ(file_or_none(store), "last\tOptions\nplays\t1\n");
    places.clear();
    ASSERT_TRUE(host->sync_pads(places));
    EXPECT_EQ(ask(*host, "[game.pad, navigator.getGamepads().length, navigator.getGamepads()[0]]"), "[null,1,null]");
  });

  // A second opening on the same store reads what the first kept.
  test_page::on_page_thread([&] {
    Result<js::PageHost> host = js::PageHost::open(menu_settings(store));
    ASSERT_TRUE(host) << host.error();
    EXPECT_EQ(ask(*host, "[game.chosen, game.plays, localStorage.getItem('plays')]"), R"(["Options",1,"1"])");
    EXPECT_EQ(host->key("keydown", "Enter", "Enter", false), true);
    tick(*host, 1016);
    EXPECT_EQ(file_or_none(store), "last\tPlay\nplays\t2\n");
    // A key that is kept and then taken out again leaves the file without it after the next tick.
    ASSERT_TRUE(js::eval_named(host->context(), "localStorage.removeItem('last')", "test"));
    tick(*host, 1032);
    EXPECT_EQ(file_or_none(store), "plays\t2\n");
  });
}

}  // namespace

// A games folder whose page draws a small Mur3D scene each frame with an HTML menu over it, the
// engines served from the carried ones: the takes carry the frame's commands, every command's
// length holds, and an overlay comes when the menu changes and only then.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "js/test_page.h"
#include "page_host_suites/suite_host.h"

namespace {

namespace fs = std::filesystem;

// The capture's command numbers the test looks for.
constexpr uint32_t kOpFrame = 1, kOpBegin = 2, kOpStill = 5, kOpMoved = 7, kOpMesh = 17, kOpOverlay = 22;

// The commands of a take, each a header word (op + length × 256) and its length in words; none
// when a length runs past the end.
std::optional<std::vector<uint32_t>> commands(std::span<const uint32_t> words) {
  std::vector<uint32_t> ops;
  size_t at = 0;
  while (at < words.size()) {
    uint32_t op = words[at] & 255u;
    size_t length = words[at] >> 8;
    if (length > words.size() - at - 1) return std::nullopt;
    ops.push_back(op);
    at += 1 + length;
  }
  return ops;
}

bool has(const std::vector<uint32_t>& ops, uint32_t op) { return std::ranges::find(ops, op) != ops.end(); }

TEST(ScenePage, TakesCarryTheSceneAndTheMenuOverlayWhenItChanges) {
  test_page::on_page_thread([&] {
    js::HostSettings settings = js::HostSettings::make(fs::path(KESTRUNE_FIXTURES) / "scene_games", "scene");
    settings.hash = "gl";
    settings.real_clock = false;
    Result<js::PageHost> host = js::PageHost::open(std::move(settings));
    ASSERT_TRUE(host) << host.error();

    auto tick = [&](double now) -> std::vector<uint32_t> {
      Result<js::PageTake> take = host->tick(now);
      EXPECT_TRUE(take) << take.error();
      if (!take) return {};
      EXPECT_FALSE(take->words.empty()) << "at " << now;
      EXPECT_TRUE(take->frame) << "at " << now;
      std::optional<std::vector<uint32_t>> ops = commands(take->words);
      EXPECT_TRUE(ops) << "a command runs past the take's end at " << now;
      return ops.value_or(std::vector<uint32_t>{});
    };

    // The first frame: the meshes, the frame and what it drew, and the first overlay.
    std::vector<uint32_t> first = tick(1016);
    for (uint32_t op : {kOpMesh, kOpFrame, kOpBegin, kOpStill, kOpMoved, kOpOverlay}) {
      EXPECT_TRUE(has(first, op)) << "op " << op;
    }
    EXPECT_EQ(std::ranges::count(first, kOpFrame), 1);
    // Nothing changed in the menu: the frame again, no overlay.
    std::vector<uint32_t> second = tick(1032);
    EXPECT_TRUE(has(second, kOpMoved));
    EXPECT_FALSE(has(second, kOpMesh)) << "meshes are sent once";
    EXPECT_FALSE(has(second, kOpOverlay));

    // A key moves the menu: the next take carries a new overlay, the one after none.
    EXPECT_EQ(host->key("keydown", "ArrowDown", "ArrowDown", false), true);
    EXPECT_TRUE(has(tick(1048), kOpOverlay));
    EXPECT_FALSE(has(tick(1064), kOpOverlay));

    // A controller's d-pad moves it too, through the controller library.
    devices::PadState pad;
    pad.name = "Test Pad";
    std::vector<std::optional<devices::PadState>> places = {pad};
    ASSERT_TRUE(host->sync_pads(places));
    tick(1080);
    places[0]->buttons[13] = 1;
    ASSERT_TRUE(host->sync_pads(places));
    bool moved_overlay = false;
    for (double now : {1096.0, 1112.0}) moved_overlay = has(tick(now), kOpOverlay) || moved_overlay;
    EXPECT_TRUE(moved_overlay);
    EXPECT_EQ(host->ask("[game.at, game.frames, document.querySelector('.item.on').textContent]").value_or(""),
              R"([2,7,"Quit"])");

    // The capture's length check never fired, and the page said no error.
    for (const js::ConsoleLine& line : host->state().log) {
      EXPECT_EQ(line.text.find("KRTap"), std::string::npos) << line.text;
      EXPECT_NE(line.kind, "error") << line.text;
    }
  });
}

// A page with text to show has its style sheet read (and its letters drawn) as it loads, and its
// first tick reads the sheet again only where a change made it stale, arranging as from nothing;
// a page of a canvas alone does none of it until its first tick.
TEST(ScenePage, APageWithTextReadsItsStyleSheetAsItLoads) {
  struct Case {
    const char* what;
    const char* body;
    const char* reads_after_load;
    const char* reads_after_tick;
  };
  const Case cases[] = {
      {"text", R"(<div class="m">Play</div>)", "1", "1"},
      {"text, a style element put in by the first frame",
       R"(<div class="m">Play</div><script>requestAnimationFrame(() => {
          const s = document.createElement("style"); s.textContent = ".m { padding: 3px }";
          document.head.appendChild(s); });</script>)",
       "1", "2"},
      {"a canvas alone", "<canvas></canvas>", "0", "1"},
  };
  for (const Case& c : cases) {
    test_page::on_page_thread([&] {
      std::string html = std::string(R"(<html><head><style>.m { padding: 9px; color: #0f0 }</style></head><body>)") +
                         R"(<script src="../mur3d.js"></script>)" + c.body + "</body></html>";
      js::HostSettings settings = test_page::html_settings(std::move(html));
      Result<js::PageHost> host = js::PageHost::open(std::move(settings));
      ASSERT_TRUE(host) << c.what << ": " << host.error();
      EXPECT_EQ(host->ask("KRMenus.sheetReads").value_or(""), c.reads_after_load) << c.what;
      Result<js::PageTake> take = host->tick(1000);
      ASSERT_TRUE(take) << c.what << ": " << take.error();
      EXPECT_EQ(host->ask("KRMenus.sheetReads").value_or(""), c.reads_after_tick) << c.what;
      EXPECT_EQ(host->ask("(() => { const shown = JSON.stringify(KRMenus.dump()); KRMenus.layout();"
                          " return shown === JSON.stringify(KRMenus.dump()); })()")
                    .value_or(""),
                "true")
          << c.what;
    });
  }
}

}  // namespace

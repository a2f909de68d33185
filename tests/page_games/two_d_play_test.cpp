// A game made from the 2D template, played in the page host as the player plays it: its canvas
// reaches the stream, the title menu takes Enter, the arrows move the block, and it reports a tier.
#include <gtest/gtest.h>

#include <optional>

#include "page_games/new_game_run.h"
#include "stream/decode.h"

namespace {

using namespace new_game_run;

struct Seen {
  int block_x = -1;         // the leftmost column of the green block, or -1
  std::uint8_t panel = 0;   // the red of a pixel inside the title menu's panel
};

// What the carried picture of a take shows, when it carries one.
std::optional<Seen> seen(const js::PageTake& take) {
  auto records = stream::decode(take.words, take.blobs, take.buffer);
  if (!records) return std::nullopt;
  for (const auto& r : *records) {
    const auto* p = std::get_if<stream::Picture>(&r);
    if (!p || p->name == "t1073741824" || p->width != 480 || p->height != 270) continue;
    Seen s;
    for (std::uint32_t y = 0; y < 270 && s.block_x < 0; ++y)
      for (std::uint32_t x = 0; x < 480; ++x) {
        const std::size_t i = (std::size_t{y} * 480 + x) * 4;
        if (p->pixels[i] == 0x39 && p->pixels[i + 1] == 0xff && p->pixels[i + 2] == 0x88) {
          s.block_x = static_cast<int>(x);
          break;
        }
      }
    s.panel = p->pixels[(std::size_t{120} * 480 + 130) * 4];
    return s;
  }
  return std::nullopt;
}

TEST(TwoDGame, PlaysItsMenuAndMovesItsBlock) {
  const Template t = templates().back();
  ASSERT_EQ(t.name, "2d");
  TempFolder games;
  auto folder = maker::list_games(games.path());
  ASSERT_TRUE(folder) << folder.error();
  const text::NewPage page{"two-d", "Two & Dee", val::JsonValue(val::JsonValue::Object{{"type", "platformer"}}),
                           val::JsonValue(val::JsonValue::Object{{"way", "side"}})};
  ASSERT_TRUE(maker::new_game(*folder, page.id, t.make(page)));

  test_page::on_page_thread([&] {
    js::HostSettings settings = settings_with_hash("");
    settings.games = games.path();
    settings.page = page.id;
    settings.real_clock = false;
    auto host = js::PageHost::open(std::move(settings));
    ASSERT_TRUE(host) << host.error();
    double now = 1000;
    std::optional<Seen> last;
    const auto run = [&](int ticks) {
      for (int i = 0; i < ticks; ++i) {
        auto take = host->tick(now += 1000.0 / 60);
        ASSERT_TRUE(take) << take.error();
        if (auto s = seen(*take)) last = s;
      }
    };
    run(60);
    ASSERT_TRUE(last) << "the canvas never reached the stream";
    const Seen title = *last;
    EXPECT_EQ(title.block_x, -1) << "the block under the menu's panel";
    EXPECT_NE(title.panel, 0x0b) << "the menu's panel over the stage";
    EXPECT_EQ(host->ask("TumbleStats.ready"), "true");
    EXPECT_TRUE(host->ask("TumbleStats.tier").value_or("").starts_with("\"2D ")) << host->ask("TumbleStats.tier").value_or("");

    // Enter chooses PLAY: the menu goes; the right arrow held for half a second moves the block
    // 140 pixels a second.
    ASSERT_TRUE(host->key("keydown", "Enter", "Enter", false));
    ASSERT_TRUE(host->key("keyup", "Enter", "Enter", false));
    run(5);
    EXPECT_EQ(last->panel, 0x0b) << "the stage without the menu";
    EXPECT_EQ(last->block_x, 234) << "the block in the middle";
    ASSERT_TRUE(host->key("keydown", "ArrowRight", "ArrowRight", false));
    run(30);
    ASSERT_TRUE(host->key("keyup", "ArrowRight", "ArrowRight", false));
    run(5);
    EXPECT_NEAR(last->block_x, 234 + 70, 3);
    for (const auto& line : host->state().log) EXPECT_NE(line.kind, "error") << line.text;
  });
}

}  // namespace

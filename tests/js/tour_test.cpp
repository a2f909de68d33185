// One fixture game played the way the window plays it: opened twice on one kept store, ticked
// with a fixed clock, given keys, the mouse and a controller, its takes handed over.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "js/page_runner.h"
#include "js/test_page.h"
#include "js/window_input.h"
#include "support/files.h"

namespace {

// Empties the log as it reads it, so each call returns just what was logged since the call before.
// Text is cut at its first newline; with no newline, find gives npos and substr keeps the whole
// text.
std::vector<std::string> drain(js::PageRunner& host) {
  std::vector<std::string> lines;
  for (const auto& line : host.state().log) lines.push_back(line.kind + ": " + line.text.substr(0, line.text.find('\n')));
  host.state().log.clear();
  return lines;
}

TEST(Tour, AGamePlayedTwiceOnOneStore) {
  auto store = std::filesystem::path(KESTRUNE_BINARY_DIR) / "test-scratch" / "tour" / "tour.kept";
  // The visit count starts at 1 only because this folder is gone before the first opening. The
  // second opening must not clear it again.
  std::filesystem::remove_all(store.parent_path());

  // An ASSERT in here returns from this lambda alone, so the second opening further down still
  // runs after a failure in the first.
  test_page::on_page_thread([&] {
    js::HostSettings settings = js::HostSettings::make(test_page::games(), "tour");
    settings.store = store;
    settings.real_clock = false;
    auto host = js::PageRunner::open(settings);
    ASSERT_TRUE(host) << host.error();
    EXPECT_EQ(drain(*host), (std::vector<std::string>{"log: visit 1", "info: level One outside refused", "debug: cores true"}));

    // Two frames, 16 ms apart: each take holds that frame's words and byte block.
    auto first = host->tick(1016);
    ASSERT_TRUE(first) << first.error();
    EXPECT_EQ(std::vector<uint32_t>(first->words.begin(), first->words.end()), (std::vector<uint32_t>{1, 1016}));
    ASSERT_EQ(first->blobs.size(), 1u);
    EXPECT_EQ(std::vector<uint8_t>(first->blobs[0].begin(), first->blobs[0].end()), (std::vector<uint8_t>{1, 255}));
    EXPECT_TRUE(first->frame);
    EXPECT_EQ(test_page::saved_text(store), "visits\t1\n");
    auto second = host->tick(1032);
    ASSERT_TRUE(second) << second.error();
    EXPECT_EQ(std::vector<uint32_t>(second->words.begin(), second->words.end()), (std::vector<uint32_t>{2, 1032}));
    EXPECT_EQ(test_page::saved_text(store), "best\t42\nvisits\t1\n");
    // The tick succeeds although a timer throws: the error ends up in the log, not in the tick's
    // result.
    ASSERT_TRUE(host->tick(1048));
    auto lines = drain(*host);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "error: Error: a timer broke");

    // Keys, the mouse and a controller.
    EXPECT_EQ(host->key("keydown", js::dom_key_text(SDLK_UP), js::dom_code_text(SDL_SCANCODE_UP), false), true);
    EXPECT_EQ(host->key("keydown", js::dom_key_text(SDLK_A, "a"), js::dom_code_text(SDL_SCANCODE_A), false), false);
    js::PointerState pointer;
    SDL_Event event{};
    event.type = SDL_EVENT_MOUSE_MOTION;
    event.motion.x = 300;
    event.motion.y = 150;
    // The last argument divides window positions into page positions: 300 / 1.5 = 200 and 150 /
    // 1.5 = 100, as the log shows.
    js::pointer_from_window_event(pointer, *host, event, 1.5);
    event = {};
    event.type = SDL_EVENT_MOUSE_BUTTON_DOWN;
    event.button.button = SDL_BUTTON_LEFT;
    // The event was reset, so its own position is 0, 0. The logged 200 100 comes from `pointer`,
    // which keeps the place of the motion before.
    js::pointer_from_window_event(pointer, *host, event, 1.5);
    devices::PadState pad;
    pad.name = "Tumble Pad";
    std::vector<std::optional<devices::PadState>> places = {pad};
    ASSERT_TRUE(host->sync_pads(places));
    // The list keeps its length and empties place 0, which is how the page learns which pad has
    // gone.
    places = {std::nullopt};
    ASSERT_TRUE(host->sync_pads(places));
    EXPECT_EQ(drain(*host), (std::vector<std::string>{"log: key ArrowUp ArrowUp", "log: key a KeyA",
                                                      "log: pointer 200 100 1", "log: pad 0 Tumble Pad",
                                                      "warn: pad gone 0"}));
  });

  // The second opening finds what the first kept.
  test_page::on_page_thread([&] {
    js::HostSettings settings = js::HostSettings::make(test_page::games(), "tour");
    settings.store = store;
    settings.real_clock = false;
    auto host = js::PageRunner::open(settings);
    ASSERT_TRUE(host) << host.error();
    EXPECT_EQ(drain(*host).at(0), "log: visit 2");
    ASSERT_TRUE(host->tick(1016));
    // One tick is enough here: best is still 42 from the first opening, and only visits has moved
    // on.
    EXPECT_EQ(test_page::saved_text(store), "best\t42\nvisits\t2\n");
  });
}

}  // namespace

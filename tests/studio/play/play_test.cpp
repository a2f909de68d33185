#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "../driver.h"
#include "../games_folder.h"
#include "bin/studio_input.h"
#include "common/files.h"
#include "common/format.h"
#include "js/job_thread.h"
#include "maker/games.h"
#include "player/play_steps.h"
#include "render/gpu_context.h"
#include "studio/studio.h"
#include "support/temp_folder.h"

namespace {

using studio::StudioScreen;
using studio_test::Driver;
namespace fs = std::filesystem;

std::shared_ptr<render::GpuContext> shared_gpu() {
  static std::shared_ptr<render::GpuContext> gpu = [] {
    auto made = render::GpuContext::create_offscreen(render::Backends::any);
    EXPECT_TRUE(made.has_value()) << (made ? "" : made.error());
    return made ? std::make_shared<render::GpuContext>(std::move(*made)) : nullptr;
  }();
  return gpu;
}

// A studio on the off-screen GPU with one games folder of the given games open, its clock the
// test's to move.
struct PlayStudio {
  TempFolder temp;
  studio::Studio studio;
  studio::Clock::time_point clock = studio::Clock::now();

  explicit PlayStudio(std::string_view script, std::string_view title = "Rolling Box") : studio(made()) {
    ::setenv("SDL_AUDIO_DRIVER", "dummy", 0);
    temp.write("games/box/index.html",
               common::format("<!doctype html>\n<html><head><title>{}</title></head><body>\n"
                           "<script src=\"../mur3d.js\"></script>\n<script>\n{}</script>\n</body></html>\n",
                           title, script));
    EXPECT_TRUE(maker::write_engines(temp.path() / "games").has_value());
    studio.now = [this] { return clock; };
    studio.kept_store = temp.path() / "app/k.kept";
    auto opened = studio.open_games_folder(temp.path() / "games");
    EXPECT_TRUE(opened.has_value()) << (opened ? "" : opened.error());
  }
  studio::Studio made() {
    auto made = studio::Studio::create(shared_gpu(), temp.path() / "app");
    EXPECT_TRUE(made.has_value()) << (made ? "" : made.error());
    return std::move(*made);
  }
  // Plays the open game, its page waited for as a later frame would find it opened.
  Result<void> play() { return studio.play().and_then([this] { return studio.finish_play(true); }); }
  std::string ask(std::string_view expression) {
    auto answer = studio.play_run->page.ask(expression);
    return answer ? *answer : "error: " + answer.error();
  }
};

TEST(StudioPlay, PlaysTheUnsavedChangesAndLeavesTheFileAsItIs) {
  PlayStudio play(studio_test::block("profile", "var speed = 1;"));
  const fs::path page = play.temp.path() / "games/box/index.html";
  const std::string before = *common::read_utf8_file(page);
  play.studio.set_change("profile", "var speed = 7;");
  ASSERT_TRUE(play.play().has_value());
  EXPECT_EQ(play.studio.screen, StudioScreen::play);
  EXPECT_EQ(play.ask("speed"), "7");
  EXPECT_EQ(*common::read_utf8_file(page), before);
}

TEST(StudioPlay, StoppingGoesBackWhencePlayCameButNeverToTheFoldersScreen) {
  struct Case {
    StudioScreen from, back;
  };
  for (const Case c : {Case{StudioScreen::folders, StudioScreen::setup}, Case{StudioScreen::kit, StudioScreen::kit},
                       Case{StudioScreen::scene, StudioScreen::scene}}) {
    PlayStudio play("addEventListener('pagehide', () => localStorage.setItem('left', 'yes'));");
    play.studio.screen = c.from;
    ASSERT_TRUE(play.play().has_value());
    play.studio.stop_play();
    EXPECT_EQ(play.studio.screen, c.back) << studio::screen_name(c.from);
    EXPECT_FALSE(play.studio.play_run.has_value());
    // The page heard it was left, and kept a value on it.
    EXPECT_NE(common::read_utf8_file(play.temp.path() / "app/k.kept").value_or("").find("left"), std::string::npos);
  }
}

// The user's stop ends a game whose farewell never ends within moments on the clock, where the
// farewell once had a whole call's limit (a minute while the game opens), and the farewell's
// script left running alone is stopped soon after: its thread ends.
TEST(StudioPlay, AStopEndsAGameWhoseFarewellNeverEnds) {
  using namespace std::chrono_literals;
  PlayStudio play("addEventListener('pagehide', function () { for (;;) {} });");
  ASSERT_TRUE(play.play().has_value());
  const int left_before = js::left_behind_threads();
  const auto asked = std::chrono::steady_clock::now();
  play.studio.stop_play();
  EXPECT_LT(std::chrono::steady_clock::now() - asked, 10s);
  EXPECT_FALSE(play.studio.play_run.has_value());
  const auto give_up = std::chrono::steady_clock::now() + 10s;
  while (js::left_behind_threads() > left_before && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_EQ(js::left_behind_threads(), left_before);
}

// The studio draws its scene view with Mur3D's WebGL on its adapter; the game it plays gets the
// same: on a CPU adapter (where Mur3D would pick its 2D renderer, which leaves a scene's things
// out) the page's hash says "gl", as the engine reads it; on a real GPU the page is left to choose.
TEST(StudioPlay, AThreeDGameDrawsWithWebGLAsTheStudiosViewsDo) {
  PlayStudio play("var asked = String(location.hash).replace(/^#/, '');");
  ASSERT_TRUE(play.play().has_value());
  EXPECT_EQ(play.ask("asked"), render::on_a_cpu(*shared_gpu()) ? "\"gl\"" : "\"\"");
}

TEST(StudioPlay, RefusesWithoutAGame) {
  TempFolder temp;
  auto made = studio::Studio::create(shared_gpu(), temp.path() / "app");
  ASSERT_TRUE(made.has_value());
  const auto played = made->play();
  ASSERT_FALSE(played.has_value());
  EXPECT_EQ(played.error(), "open a game first");
}

// The page opens on a thread of its own: the studio draws the screen it is on meanwhile, and the
// play screen comes with the page's first tick; a page that can't open is said in the status.
TEST(StudioPlay, ThePageOpensWhileTheStudioDrawsOnAndAFailureIsSaid) {
  struct Case {
    const char* script;
    const char* why;  // none: the game plays
  };
  const Case cases[] = {
      {"const t = Date.now(); while (Date.now() - t < 1000) {}\nvar ticks = 0; requestAnimationFrame(() => ticks++);",
       nullptr},
      {"throw new Error('no wheels');", "no wheels"},
  };
  for (const Case& c : cases) {
    PlayStudio play(c.script);
    play.studio.screen = StudioScreen::kit;
    ASSERT_TRUE(play.studio.play().has_value());
    Driver driver(play.studio, 1);
    if (!c.why) {
      driver.frame();  // the page is still loading
      EXPECT_EQ(play.studio.screen, StudioScreen::kit);
      EXPECT_TRUE(driver.rect("header.play").has_value());
      EXPECT_TRUE(play.studio.play_opening.has_value());
    }
    while (!play.studio.play_opening->page->done()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    driver.frame();
    EXPECT_FALSE(play.studio.play_opening.has_value());
    if (c.why) {
      EXPECT_EQ(play.studio.screen, StudioScreen::kit);
      EXPECT_FALSE(play.studio.play_run.has_value());
      ASSERT_TRUE(play.studio.status.has_value());
      EXPECT_TRUE(play.studio.status->starts_with("Couldn't play it: ")) << *play.studio.status;
      EXPECT_NE(play.studio.status->find(c.why), std::string::npos) << *play.studio.status;
      EXPECT_TRUE(play.studio.status_warning);
    } else {
      EXPECT_EQ(play.studio.screen, StudioScreen::play);
      ASSERT_TRUE(play.studio.play_run.has_value());
      EXPECT_EQ(play.ask("ticks"), "1");  // the tick run as it opened drew this frame
    }
  }
}

// A game that fails in its frame stops on the first one, says why, and the screen it came from
// is drawn in that same frame, with the game's unsaved changes as they were.
TEST(StudioPlay, AFailingFrameStopsTheGameAndSaysWhy) {
  struct Case {
    const char* script;
    const char* why;
  };
  // (A frame callback that throws is the page's own error, logged as a browser would; a take of
  // the frame that throws fails the tick.)
  const Case cases[] = {
      {"KRTap.take = () => { throw new Error('the wheels came off'); };", "the wheels came off"},
      {"KRTap.take = () => ({ n: 1, i: new Int32Array([255]), data: [], frame: true });", "command 255 unknown"},
      // 200 new 256 × 256 canvases a frame, kept, past the page's memory (the first frame has them all).
      {"const kept = []; requestAnimationFrame(function f() { for (let k = 0; k < 200; k++) {"
       " const c = document.createElement('canvas'); c.width = c.height = 256; c.getContext('2d').fillRect(0, 0, 256, 256);"
       " kept.push(c); } requestAnimationFrame(f); });",
       "the page took more than 32 MiB of memory"},
  };
  for (const Case& c : cases) {
    PlayStudio play(std::string(c.script) + "\n" + studio_test::block("profile", "var speed = 1;"));
    play.studio.screen = StudioScreen::kit;
    play.studio.page_memory_bound = std::size_t{32} << 20;
    play.studio.set_change("profile", "var speed = 7;");
    ASSERT_TRUE(play.play().has_value());
    Driver driver(play.studio, 1);
    driver.frame();
    EXPECT_EQ(play.studio.screen, StudioScreen::kit);
    EXPECT_FALSE(play.studio.play_run.has_value());
    ASSERT_TRUE(play.studio.status.has_value());
    EXPECT_TRUE(play.studio.status->starts_with("The game stopped: ")) << *play.studio.status;
    EXPECT_NE(play.studio.status->find(c.why), std::string::npos) << *play.studio.status;
    EXPECT_TRUE(play.studio.status_warning);
    EXPECT_TRUE(driver.rect("header.play").has_value());  // the kit screen's header, this frame
    ASSERT_TRUE(play.studio.game.has_value());
    ASSERT_EQ(play.studio.game->changes.size(), 1u);
    EXPECT_EQ(play.studio.game->changes[0].text, "var speed = 7;");
  }
}

TEST(StudioPlay, OnlyWarningsAndErrorsOfThePageAreWritten) {
  PlayStudio play(
      "requestAnimationFrame(() => { console.log('a log'); console.info('an info'); console.warn('a warning'); "
      "console.error('an error'); });");
  ASSERT_TRUE(play.play().has_value());
  Driver driver(play.studio, 1);
  testing::internal::CaptureStderr();
  driver.frame();
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(said, "[Rolling Box warn] a warning\n[Rolling Box error] an error\n");
}

// A key pressed just before play stops (as --press and --shot may in one frame) and the page's
// farewell are still written.
TEST(StudioPlay, WhatThePageSaysAsItStopsIsWritten) {
  PlayStudio play(
      "addEventListener('keydown', (e) => console.warn(`key ${e.key}`));\n"
      "addEventListener('pagehide', () => console.error('left'));");
  ASSERT_TRUE(play.play().has_value());
  testing::internal::CaptureStderr();
  play.studio.play_key("keydown", "ArrowRight", "ArrowRight", false);
  play.studio.stop_play();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[Rolling Box warn] key ArrowRight\n[Rolling Box error] left\n");
}

TEST(StudioPlay, TheBarShowsForFiveSecondsThenOnlyNearTheTop) {
  struct Case {
    double seconds;
    float mouse_y, scale;
    bool shown;
  };
  const Case cases[] = {
      {0, 500, 1, true},  {4.9, 500, 1, true}, {5, 500, 1, false},
      {6, 29, 1, true},   {6, 30, 1, false},   {6, 59, 2, true}, {6, 60, 2, false},
  };
  PlayStudio play("", "Rolling Box");
  ASSERT_TRUE(play.play().has_value());
  const studio::Clock::time_point began = play.clock;
  for (const Case& c : cases) {
    play.clock = began + std::chrono::duration_cast<studio::Clock::duration>(std::chrono::duration<double>(c.seconds));
    Driver driver(play.studio, c.scale);
    driver.frame(Driver::at({400, c.mouse_y}));
    EXPECT_EQ(play.studio.play_bar.has_value(), c.shown) << c.seconds << " s, y " << c.mouse_y << ", scale " << c.scale;
    EXPECT_EQ(driver.rect("play.back").has_value(), c.shown) << c.seconds << " s, y " << c.mouse_y;
  }
}

TEST(StudioPlay, TheBarLiesWhereItsTextNeedsAndItsButtonStopsPlay) {
  PlayStudio play("", "Box");
  play.studio.screen = StudioScreen::folders;
  ASSERT_TRUE(play.play().has_value());
  Driver driver(play.studio, 2);
  driver.frame();
  // At (8s, 8s), 21s high, with its button 4s inside its right edge.
  ASSERT_TRUE(play.studio.play_bar.has_value());
  const ui::Rect bar = *play.studio.play_bar;
  EXPECT_EQ(bar.x, 16);
  EXPECT_EQ(bar.y, 16);
  EXPECT_EQ(bar.height, 42);
  const ui::Rect back = *driver.rect("play.back");
  EXPECT_EQ(back.x + back.width, bar.x + bar.width - 8);
  EXPECT_EQ(back.width, 218);
  driver.click("play.back");
  EXPECT_FALSE(play.studio.play_run.has_value());
  EXPECT_EQ(play.studio.screen, StudioScreen::setup);
}

// Presses on the bar stay the studio's, judged in window pixels (points times the density); one
// beside it reaches the game in its CSS pixels.
TEST(StudioPlay, AClickOnTheBarNeverReachesTheGame) {
  PlayStudio play("var downs = [];\naddEventListener('pointerdown', (e) => downs.push(`${e.clientX},${e.clientY}`));");
  play.studio.window_scale = 2;
  ASSERT_TRUE(play.play().has_value());
  Driver driver(play.studio, 2);
  driver.frame();
  ASSERT_TRUE(play.studio.play_bar.has_value());  // 16,16 onwards in window pixels
  js::PointerState pointer;
  const auto click = [&](float x, float y) {
    SDL_Event moved{};
    moved.type = SDL_EVENT_MOUSE_MOTION;
    moved.motion.x = x;
    moved.motion.y = y;
    kestrune::offer_pointer_to_game(play.studio, pointer, moved, {0, 0}, 2);
    for (const bool down : {true, false}) {
      SDL_Event event{};
      event.type = down ? SDL_EVENT_MOUSE_BUTTON_DOWN : SDL_EVENT_MOUSE_BUTTON_UP;
      event.button.button = SDL_BUTTON_LEFT;
      event.button.down = down;
      event.button.x = x;
      event.button.y = y;
      kestrune::offer_pointer_to_game(play.studio, pointer, event, {0, 0}, 2);
    }
  };
  click(12, 12);  // points: on the bar once doubled
  click(20, 15);
  click(300, 200);
  EXPECT_EQ(play.ask("downs.join(' ')"), "\"300,200\"");
}

TEST(StudioPlay, ThePagesSoundIsTakenFromItsQueueWhetherOrNotThereIsAnOutput) {
  PlayStudio play(
      "const sound = new AudioContext(); const tone = sound.createOscillator(); tone.connect(sound.destination);"
      "tone.start();");
  ASSERT_TRUE(play.play().has_value());
  ASSERT_TRUE(play.studio.sound_tried);
  js::PageRunner& page = play.studio.play_run->page;
  if (play.studio.sound) {
    EXPECT_FALSE(page.state().sound.empty());  // queued at load, waiting for the first pump
  }
  player::feed_sound(page, nullptr);
  EXPECT_TRUE(page.state().sound.empty());
  (void)page.ask("tone.stop()");
  play.studio.pump_play_sound();
  EXPECT_TRUE(page.state().sound.empty());
}

}  // namespace

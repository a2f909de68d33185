// What the player window and the studio's play screen share about a played page: the settings it
// opens with, and the steps of its frame, so both open it and carry its sound, controllers,
// console and picture the same way.
#pragma once

#include <cstddef>
#include <memory>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "devices/pad_state.h"
#include "js/host_settings.h"
#include "js/page_runner.h"

namespace render {
struct GpuContext;
}

namespace devices {
class Pads;
class SoundOutput;
}  // namespace devices

namespace player {

class FrameRenderer;

// Where a played page comes from and what it is told of the window it plays in.
struct PlayedPage {
  std::filesystem::path games;        // the games folder
  std::string game;                   // the game's folder in it
  std::optional<std::string> html;    // the page's text instead of its index.html
  std::string hash;                   // the page address's text after the #
  std::filesystem::path store;        // the kept-values file
  double width = 0, height = 0;       // the window's inner size in pixels
  double scale = 1;                   // the window's scale factor
  // The page's own close, besides the program's (js/leaving.h): the studio's, which stops its
  // played game alone; none in the player.
  std::shared_ptr<const js::Closing> closing;
  std::size_t memory_bound = 0;  // the most the page's memory may take (0: the machine's bound)
};

// The settings a played page opens with: the window's size in points, "Kestrune ({adapter},
// {back end})" as its GPU, the sound output's rate when there is one, and the real clock.
js::HostSettings played_page_settings(const PlayedPage& played, const render::GpuContext& gpu,
                                      devices::SoundOutput* sound);

// One tick of a played page, timed: the sound clock brought in step, the page clock read, the
// tick, and how long it took in milliseconds (the page's thread's work; the take's canvas
// picture is copied after, by draw_take).
struct TimedTick {
  Result<js::PageTake> take = std::unexpected(std::string("the page was not ticked"));
  double work_ms = 0;
};
TimedTick timed_tick(js::PageRunner& page, devices::SoundOutput* sound);

// The page's sound clock from the mixer's; nothing without a sound output.
void sync_sound_clock(js::PageRunner& page, devices::SoundOutput* sound);

// Empties the page's queue of sound commands and applies them to the mixer in one lock; without
// a sound output they are dropped.
void feed_sound(js::PageRunner& page, devices::SoundOutput* sound);

// Polls the controllers and brings the page's controller places in step; gives the states polled.
Result<std::vector<std::optional<devices::PadState>>> sync_pads(js::PageRunner& page, devices::Pads& pads);

// Carries out the rumbles the page asked for and stops those whose time is up; without
// controllers the requests are dropped.
void rumble(js::PageRunner& page, devices::Pads* pads);

// Writes the page's warnings and errors to standard error as "[{label} {kind}] {text}" and drops
// its other lines.
void write_console(js::PageRunner& page, std::string_view label);

// Says an error of the page's that doesn't end its play (a call into it that failed, a picture
// the renderer refused) on standard error, as "[page error] {}", fit for a terminal.
void say_page_error(std::string_view error);

// Says on standard error, as "no sound: {}", why the sound output couldn't be opened; the game
// plays on without sound.
void say_no_sound(std::string_view error);

// Fills a tick's take, decodes its draw stream and draws it into the renderer. What the renderer
// refused the page (pictures past what a game may keep) is said as a page error, and the frame
// goes on.
Result<void> draw_take(const js::PageTake& take, FrameRenderer& renderer);

// The tick time a second of ticks reports: the element at n / 2 of the sorted times, 0 for none
// (with an even count, the upper of the two middle ones).
double work_figure(std::vector<double> times);

}  // namespace player

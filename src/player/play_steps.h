// The steps of a played page's frame that the player window and the studio's play screen share,
// so both carry a game's sound, controllers, console and picture the same way.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "devices/pad_state.h"
#include "js/page_host.h"

namespace devices {
class Pads;
class SoundOutput;
}  // namespace devices

namespace player {

class FrameRenderer;

// The page's sound clock from the mixer's; nothing without a sound output.
void sync_sound_clock(js::PageHost& page, devices::SoundOutput* sound);

// Empties the page's queue of sound commands and applies them to the mixer in one lock; without
// a sound output they are dropped.
void feed_sound(js::PageHost& page, devices::SoundOutput* sound);

// Polls the controllers and brings the page's controller places in step; gives the states polled.
Result<std::vector<std::optional<devices::PadState>>> sync_pads(js::PageHost& page, devices::Pads& pads);

// Carries out the rumbles the page asked for and stops those whose time is up; without
// controllers the requests are dropped.
void rumble(js::PageHost& page, devices::Pads* pads);

// Writes the page's warnings and errors to standard error as "[{label} {kind}] {text}" and drops
// its other lines.
void write_console(js::PageHost& page, std::string_view label);

// Decodes a tick's draw stream and draws it into the renderer.
Result<void> draw_take(const js::PageTake& take, FrameRenderer& renderer);

// The tick time a second of ticks reports: the element at n / 2 of the sorted times, 0 for none
// (with an even count, the upper of the two middle ones).
double work_figure(std::vector<double> times);

}  // namespace player

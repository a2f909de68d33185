// The played game's frame inside the studio, its bar, and its picture put into the window.
#include <chrono>
#include <optional>
#include <string>
#include <utility>

#include "common/format.h"
#include "common/terminal_text.h"
#include "unicode_text/unicode.h"
#include "player/play_steps.h"
#include "studio/commands.h"
#include "studio/look.h"
#include "studio/draw_frame.h"
#include "studio/screens.h"
#include "studio/studio.h"
#include "ui/paint/painter.h"
#include "ui/ui.h"

namespace studio {
namespace {

constexpr ui::palette::Colour kBarBackground = 0xdc060705;  // translucent: the game shows through

// The frame's steps up to the counters; the first failure stops the rest.
Result<void> game_steps(Studio& studio, PlayRun& run) {
  js::PageRunner& page = run.page;
  devices::SoundOutput* sound = studio.sound ? &*studio.sound : nullptr;
  devices::Pads* pads = studio.pads ? &*studio.pads : nullptr;
  // The first frame's controllers, clock and tick were taken as the page opened.
  if (pads != nullptr && !run.first_tick) TRY(player::sync_pads(page, *pads));
  player::TimedTick ticked = player::frame_tick(run.first_tick, page, sound);
  // A failed tick returns here, before its work time is recorded and before rumble, console and
  // drawing.
  const js::PageTake take = TRY(std::move(ticked.take));
  run.work_times.push_back(ticked.work_ms);
  player::rumble(page, pads);
  player::write_console(page, run.title);
  return player::draw_take(take, run.renderer);
}

// Counts a frame, and once at least a second has passed publishes the figures and starts a new
// count. The rate is the plain count, not divided by the time: 61 frames over 1.01 seconds read as
// 61 fps.
void count_frame(Studio& studio, PlayRun& run) {
  ++run.frames;
  const Clock::time_point now = studio.now();
  if (now - run.second_began < std::chrono::seconds(1)) return;
  run.work = player::work_figure(std::exchange(run.work_times, {}));
  run.fps = std::exchange(run.frames, 0);
  run.second_began = now;
}

void play_bar(Studio& studio, ui::Ui& ui) {
  const PlayRun& run = *studio.play_run;
  const float s = ui.scale;
  // The bar shows for a run's first five seconds, and after that only while the mouse is in the
  // top 30 scaled units.
  const bool early = studio.now() - run.started < std::chrono::seconds(5);
  if (!early && !(ui.input.mouse.y < 30 * s)) {
    // studio.play_bar holds a rectangle only while the bar is drawn, so it is cleared as the bar
    // hides.
    studio.play_bar.reset();
    return;
  }
  const std::string text = common::format("▶ {} · {} fps · Ctrl+{} back to the maker", unicode_text::upper(run.title),
                                          run.fps, kStopKey);
  // The 20 units are 6 before the text, 10 between it and the button, and 4 after the button,
  // which is 109 wide.
  const ui::Rect bar{8 * s, 8 * s, 20 * s + text_width(text, s) + 109 * s, 21 * s};
  studio.play_bar = bar;
  ui.fill(bar, kBarBackground);
  ui.outline(bar, kLine);
  ui.text(14 * s, 13 * s, text, kAccent);
  const ui::Rect back{bar.x + bar.width - 4 * s - 109 * s, 11 * s, 109 * s, 15 * s};
  if (ui.button("play.back", back, "back to the maker", ui::ButtonStyle::plain, false)) stop_command(studio);
}

}  // namespace

// Runs one frame of the game. True means that a step failed and the run was ended here; false
// means that the frame went through or that there was no run.
bool play_screen(Studio& studio, ui::Ui& ui) {
  if (!studio.play_run) return false;
  PlayRun& run = *studio.play_run;
  if (auto stepped = game_steps(studio, run); !stepped) {
    // Both answers are read before stop_play(), which destroys the run that `run` refers to and
    // itself asks the run to stop.
    const bool stopped_by_user = run.stop->asked();
    // A step nothing could stop goes on alone: where the user can act on it.
    const bool left = run.page.left_behind().has_value();
    studio.stop_play();
    // A step that failed because a stop was asked for is no error, so no status is set.
    if (stopped_by_user) return true;
    studio.set_status(common::format("The game stopped: {}{}", stepped.error(),
                                     left ? " (its page's step goes on alone until it ends; closing Kestrune ends it)" : ""),
                      true);
    common::println(stderr, "{}", common::terminal_text(*studio.status));
    return true;
  }
  count_frame(studio, run);
  studio.pump_play_sound();
  play_bar(studio, ui);
  return false;
}

bool draw_played_game(Studio& studio, ui::paint::UiPainter& painter, const ui::DrawList& list,
                      const wgpu::CommandEncoder& encoder, const wgpu::Texture& texture, const wgpu::TextureView& view,
                      std::uint32_t width, std::uint32_t height) {
  if (studio.screen != StudioScreen::play || !studio.play_run) return false;
  // The game's picture goes into the texture first and the interface list over it; the other way
  // round, the picture would cover the bar.
  studio.play_run->renderer.present(encoder, texture, texture.GetFormat(), width, height);
  painter.draw(*studio.gpu, encoder, view, texture.GetFormat(), width, height, list, {}, std::nullopt);
  return true;
}

}  // namespace studio

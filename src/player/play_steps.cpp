/*
 * The steps of playing a page: making its settings, giving it the sound's clock and the
 * controllers' states, ticking it, passing on what it asked for, and drawing its take. The page's
 * state is the meeting point: inputs are written into it before a tick, and the sound, rumble and
 * console queues are emptied from it, so that each entry is handled once.
 */
#include "player/play_steps.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <utility>

#include "common/format.h"
#include "common/terminal_text.h"
#include "devices/pads.h"
#include "devices/sound_output.h"
#include "player/frame_renderer.h"
#include "render/gpu_context.h"
#include "stream/decode.h"

namespace player {

js::HostSettings played_page_settings(const PlayedPage& played, const render::GpuContext& gpu,
                                      devices::SoundOutput* sound) {
  js::HostSettings settings = js::HostSettings::make(played.games, played.game);
  if (sound != nullptr) settings.audio_rate = sound->rate();
  settings.html = played.html;
  settings.hash = played.hash;
  settings.gpu = common::format("Kestrune ({}, {})", gpu.adapter_name, gpu.backend_name);
  settings.store = played.store;
  // The page is laid out in its own pixels: a width of 1920 at scale 2 gives it 960.
  settings.width = played.width / played.scale;
  settings.height = played.height / played.scale;
  settings.scale = played.scale;
  settings.real_clock = true;
  settings.closing = played.closing;
  settings.memory_bound = played.memory_bound;
  return settings;
}

TimedTick timed_tick(js::PageRunner& page, devices::SoundOutput* sound) {
  // Set before the tick, so that the page's scripts run against the sound's current time. The
  // stopwatch starts only after this and the page's clock have been read.
  sync_sound_clock(page, sound);
  const double now = page.state().now();
  const auto ticked = std::chrono::steady_clock::now();
  // The take's canvas picture is left to draw_take, so what is timed is the page's thread's work.
  TimedTick timed{.take = page.tick(now, false)};
  timed.work_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - ticked).count();
  return timed;
}

void sync_sound_clock(js::PageRunner& page, devices::SoundOutput* sound) {
  if (sound != nullptr) page.state().audio_time = sound->clock();
}

void feed_sound(js::PageRunner& page, devices::SoundOutput* sound) {
  // Taken even without an output, so that commands don't pile up in the page's state.
  const std::vector<audio::SoundCommand> commands = std::exchange(page.state().sound, {});
  if (sound != nullptr) sound->feed(commands);
}

Result<std::vector<std::optional<devices::PadState>>> sync_pads(js::PageRunner& page, devices::Pads& pads) {
  std::vector<std::optional<devices::PadState>> states = pads.poll();
  // A failure returns here; otherwise the caller gets the same states the page took, from a single
  // poll.
  TRY(page.sync_pads(states));
  return states;
}

void rumble(js::PageRunner& page, devices::Pads* pads) {
  const std::vector<shake::RumbleRequest> requests = std::exchange(page.state().rumble, {});
  if (pads == nullptr) return;
  for (const shake::RumbleRequest& request : requests) pads->rumble(request);
  // Reached whether or not the page made a request this time.
  if (pads->has_rumble_devices()) pads->rumbles().stop_expired();
}

void write_console(js::PageRunner& page, std::string_view label) {
  for (const js::ConsoleLine& line : std::exchange(page.state().log, {})) {
    if (line.kind == "warn" || line.kind == "error") {
      common::println(stderr, "[{} {}] {}", label, line.kind, common::terminal_text(line.text));
    }
  }
}

Result<void> draw_take(const js::PageTake& take, FrameRenderer& renderer) {
  // The canvas's picture is copied here, beside the renderer, while the page's thread is idle, in
  // the byte order its texture keeps (unless the page's runner filled it first).
  take.fill(renderer.keeps_host_pictures_blue_first() ? js::PictureOrder::bgra : js::PictureOrder::rgba);
  // Asked after the fill, because a picture the runner filled earlier may be in the other order
  // than the one requested above.
  const std::vector<std::size_t> blue_first = take.blue_first_blocks();
  const std::vector<stream::DrawRecord> records =
      TRY(stream::decode(take.words, take.blobs, take.buffer, blue_first));
  // The result is held back so that the page's errors are printed even when the drawing failed.
  Result<void> drawn = renderer.draw_frame(records);
  for (const std::string& error : renderer.take_page_errors()) say_page_error(error);
  return drawn;
}

void say_page_error(std::string_view error) {
  common::println(stderr, "[page error] {}", common::terminal_text(error));
}

void say_no_sound(std::string_view error) { common::println(stderr, "no sound: {}", error); }

// The median, which one slow frame hardly moves; for an even count it is the upper of the middle
// two, so 1, 2, 3 and 4 give 3. The times are sorted in a copy.
double work_figure(std::vector<double> times) {
  if (times.empty()) return 0;
  std::ranges::sort(times);
  return times[times.size() / 2];
}

}  // namespace player

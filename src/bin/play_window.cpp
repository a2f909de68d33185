#include "bin/play_window.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <thread>
#include <utility>

#include "bin/close_signals.h"
#include "bin/command_line.h"
#include "bin/driver_memory.h"
#include "bin/heard_while_waiting.h"
#include "bin/step_times.h"
#include "bin/video_thread.h"
#include "bin/window_surface.h"
#include "common/files.h"
#include "common/format.h"
#include "common/invariant.h"
#include "common/terminal_text.h"
#include "icon/icon.h"
#include "js/leaving.h"
#include "player/play_steps.h"
#include "png/png.h"
#include "studio/kept_path.h"

namespace kestrune {
namespace {

render::Backends backends_of(GpuBackEnds back_ends) {
  switch (back_ends) {
    case GpuBackEnds::dx12: return render::Backends::dx12;
    case GpuBackEnds::vulkan: return render::Backends::vulkan;
    case GpuBackEnds::metal: return render::Backends::metal;
    case GpuBackEnds::every: break;
  }
  return render::Backends::any;
}

// A logical side for SDL: the command line refuses non-finite and negative sizes; this keeps what
// is left within what a window can be.
int window_side(double side) { return static_cast<int>(std::clamp(std::round(side), 1.0, 16384.0)); }

std::pair<uint32_t, uint32_t> pixel_size(SDL_Window* window) {
  int width = 0, height = 0;
  if (!SDL_GetWindowSizeInPixels(window, &width, &height)) return {1, 1};
  return {static_cast<uint32_t>(std::max(width, 1)), static_cast<uint32_t>(std::max(height, 1))};
}

double scale_of(SDL_Window* window) {
  const float scale = SDL_GetWindowDisplayScale(window);
  return std::isfinite(scale) && scale > 0 ? static_cast<double>(scale) : 1.0;
}

// Mouse positions come in window coordinates; the page's pixels are physical pixels over the
// scale factor.
double pointer_scale(SDL_Window* window, double scale) {
  const float density = SDL_GetWindowPixelDensity(window);
  return std::isfinite(density) && density > 0 ? scale / static_cast<double>(density) : scale;
}

void set_icon(SDL_Window* window, std::string_view name) {
  icon::Picture picture = icon::from_name(64, name);
  SDL_Surface* surface = SDL_CreateSurfaceFrom(64, 64, SDL_PIXELFORMAT_RGBA32, picture.rgba.data(), 64 * 4);
  if (surface == nullptr) return;  // an icon the shell refuses is left out
  SDL_SetWindowIcon(window, surface);
  SDL_DestroySurface(surface);
}

// The recording written whole, however long the disk takes, and said (flushed at once: after a
// closing signal the close watch may end the program without the streams' flush).
Result<void> write_recording(const devices::HeardRecording& heard, const std::filesystem::path& path) {
  const UserFileWrite writing(path);
  auto written = heard.write(path, std::cout);
  std::fflush(stdout);
  return written;
}

// A pointer or key call the page failed: said, and the frames go on. A call stopped because the
// program is closing is no error of the page's.
void say_page_error(std::string_view error) {
  if (js::program_closing().leaving()) return;
  player::say_page_error(error);
}

}  // namespace

Result<void> play(const PlayOptions& options, AfterRoad after) {
  // The signals that end a program close the window instead, even while a script runs.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  catch_close_signals();
  // The GPU layer starts while SDL starts its video and the window is made.
  render::GpuLayerStart gpu_start(backends_of(options.back_ends));
  return run_on_video_thread(after, [&] {
    PlayWindow window(options, &gpu_start);
    window.run();
    // However the run ended (a close, a shot, an error), the window is let go of from here on,
    // which may hang: the watch ends the program then. What was heard is written by now.
    window_closes();
    keep_at_close_signal({});
    std::optional<std::string> error = window.error();
    if (after == AfterRoad::process_ends) window.leave_to_exit();
    return error;
  });
}

void PlayWindow::WindowDeleter::operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }

PlayWindow::PlayWindow(PlayOptions options, render::GpuLayerStart* gpu_start)
    : options_(std::move(options)), gpu_start_(gpu_start) {}

PlayWindow::~PlayWindow() = default;

void PlayWindow::leave_to_exit() {
  if (!running_) return;
  leave_screen();
  running_->sound.reset();  // the device stops at a buffer's end, not cut off by the exit
  static_cast<void>(running_.release());
}

void PlayWindow::leave_screen() {
  Running& run = *running_;
  if (!run.window) return;
  // The window goes now, before what the run writes at its end (which waits on the disk): the
  // display's connection goes only with the process's last thread, and a page left behind may sit
  // in the kernel (a frozen disk) long after the exit. Its surface is let go of first, as the
  // window must outlive it.
  wait_as_a_stuck_let_go_for_tests();
  run.gpu.surface.Unconfigure();
  run.gpu.surface = nullptr;
  run.window.reset();
  mark_step("window-gone");
  run.pads.reset();
  run.stopping_sound.reset();
  // What was heard stays for the recording.
  if (run.sound) run.sound->stop_playing();
}

void PlayWindow::end(std::string text) {
  error_ = std::move(text);
  exit_ = true;
}

Result<void> PlayWindow::set_up() {
  auto run = std::make_unique<Running>();
  run->title_fixed = options_.app_name.has_value();
  run->title = options_.app_name.value_or(options_.game);
  const std::string window_title = run->title_fixed ? run->title : common::format("{} · Kestrune", run->title);

  SDL_Window* window = SDL_CreateWindow(window_title.c_str(), window_side(options_.width),
                                        window_side(options_.height), SDL_WINDOW_RESIZABLE);
  if (window == nullptr) return no_window();
  mark_step("window");
  run->window.reset(window);
  if (run->title_fixed) set_icon(window, run->title);

  // The page needs of the GPU only the adapter's name, so it opens (and ticks once) on a thread
  // of its own once the adapter is found, while the device and the renderer are made; the sound
  // output opens first, as the page takes its rate, and the controllers are polled for its first
  // tick. Failures still come out in the order of the steps: the GPU's and the renderer's before
  // the page's, and a controller failure after the start line.
  const auto [width, height] = pixel_size(window);
  run->scale = scale_of(window);
  const std::filesystem::path kept = options_.store.value_or(studio::kept_path(options_.game));
  const std::filesystem::path games = played_games_folder(options_);
  std::optional<std::string> no_sound;
  std::ostringstream no_pads;
  std::optional<player::PageOpening> opening;
  const auto open_page = [&](const render::GpuContext& found) {
    mark_step("adapter");
    if (!options_.mute) {
      auto sound = devices::SoundOutput::open(options_.hear.has_value());
      if (sound) {
        run->sound = std::move(*sound);
        // A closing signal writes the recording at once, from the close watch: the window thread
        // may be stuck where it can't take the close (a driver or a display that doesn't answer).
        if (options_.hear) {
          keep_at_close_signal([heard = run->sound->heard(), path = *options_.hear] {
            if (auto written = write_recording(heard, path); !written) {
              common::println(stderr, "kestrune: {}", common::terminal_text(written.error()));
            }
          });
        }
      } else {
        no_sound = sound.error();
      }
    }
    devices::SoundOutput* sound = run->sound ? &*run->sound : nullptr;
    js::HostSettings settings = player::played_page_settings({.games = games,
                                                              .game = options_.game,
                                                              .html = std::nullopt,
                                                              .hash = options_.hash,
                                                              .store = kept,
                                                              .width = static_cast<double>(width),
                                                              .height = static_cast<double>(height),
                                                              .scale = run->scale,
                                                              .closing = nullptr,
                                                              .memory_bound = options_.page_memory},
                                                             found, sound);
    // A failure to open them is said after the start line; once open, they write nothing before
    // the first frame.
    run->pads = devices::Pads::open(no_pads);
    if (run->pads) run->pads->report_to(std::cerr);
    player::FirstTickPads polled;
    if (run->pads) polled = run->first_pads = run->pads->poll();
    opening.emplace(std::move(settings), std::move(polled), sound, [] { mark_step("page-opened"); });
  };
  // What the GPU layer compiles is kept in the application folder: the next start reads it.
  run->gpu = TRY(render::GpuContext::create(window, backends_of(options_.back_ends), open_page,
                                            studio::app_folder() / "gpu-cache", gpu_start_));
  mark_step("device");
  keep_driver_memory(render::on_a_cpu(run->gpu));
  run->surface = render::surface_configuration(run->gpu, width, height);
  run->gpu.surface.Configure(&run->surface);

  player::RendererOptions drawing = player::options_for_rung(options_.upper_rung ? 1 : 0);
  drawing.pipelines_ahead = true;
  drawing.present_format = run->surface.format;
  run->renderer = TRY(player::FrameRenderer::create(run->gpu, drawing));
  if (render::on_a_cpu(run->gpu)) run->framebuffer = WindowFramebuffer::open(window);
  mark_step("renderer");
  if (opening) opening->window_ready();

  if (no_sound) player::say_no_sound(*no_sound);
  if (!opening) common::broken_invariant("a GPU context made without finding its adapter");
  // A page may take long to open (a game building its world); the window goes on meanwhile.
  while (!opening->done()) {
    while_page_runs(*run);
    std::this_thread::sleep_for(js::JobThread::kWaitingEvery);
  }
  run->page = TRY(opening->take());
  run->page->while_waiting([this, &run = *run] { while_page_runs(run); });
  run->first_tick = opening->take_first_tick();
  mark_step("page");

  common::println("{}", start_line({.title = run->title,
                                 .adapter = run->gpu.adapter_name,
                                 .backend = run->gpu.backend_name,
                                 .width = width,
                                 .height = height,
                                 .scale = run->scale,
                                 .kept = kept.string()}));
  std::fflush(stdout);

  run->start = run->last_report = run->pacing.deadline = Clock::now();
  std::cerr << no_pads.str();
  SDL_StartTextInput(window);
  running_ = std::move(run);
  redraw_ = true;
  return {};
}

void PlayWindow::run() {
  if (auto made = set_up(); !made) {
    // Asked to close before the game started: nothing failed.
    if (!js::program_closing().take()) end(made.error());
    return;
  }
  while (!exit_) {
    window_answers();
    if (js::program_closing().take()) {
      close_requested();
      break;
    }
    SDL_Event event;
    while (!exit_ && SDL_PollEvent(&event)) handle_event(event);
    if (!exit_) flush_key();
    if (exit_) break;
    if (redraw_) {
      redraw_ = false;
      frame();
    }
  }
}

void PlayWindow::sync_clock() {
  Running& run = *running_;
  player::sync_sound_clock(*run.page, run.sound ? &*run.sound : nullptr);
}

void PlayWindow::feed_mixer() {
  Running& run = *running_;
  player::feed_sound(*run.page, run.sound ? &*run.sound : nullptr);
}

Result<void> PlayWindow::write_heard(const std::filesystem::path& path) {
  if (!running_ || !running_->sound) return {};
  return write_recording(running_->sound->heard(), path);
}

void PlayWindow::handle_event(const SDL_Event& event) {
  if (!running_) return;
  Running& run = *running_;
  // A key press is held back until the next event, which may bring the text it typed.
  if (event.type == SDL_EVENT_TEXT_INPUT) {
    if (pending_key_) {
      const SDL_KeyboardEvent key_event = pending_key_->key;
      pending_key_.reset();
      key(key_event, event.text.text != nullptr ? event.text.text : "");
    }
    return;
  }
  flush_key();

  const double scale = pointer_scale(run.window.get(), run.scale);
  if (auto pointed = js::pointer_from_window_event(run.pointer, *run.page, event, scale); pointed && !*pointed) {
    say_page_error(pointed->error());
  }
  switch (event.type) {
    case SDL_EVENT_WINDOW_PIXEL_SIZE_CHANGED:
    case SDL_EVENT_WINDOW_DISPLAY_SCALE_CHANGED:
      resized();
      break;
    case SDL_EVENT_WINDOW_EXPOSED:
    case SDL_EVENT_WINDOW_SHOWN:
    case SDL_EVENT_WINDOW_RESTORED:
      run.window_current = false;
      break;
    case SDL_EVENT_WINDOW_CLOSE_REQUESTED:
    case SDL_EVENT_QUIT:
      close_requested();
      break;
    case SDL_EVENT_WINDOW_FOCUS_LOST:
      (void)run.page->event("blur");
      break;
    case SDL_EVENT_KEY_DOWN:
      pending_key_ = PendingKey{event.key};
      break;
    case SDL_EVENT_KEY_UP:
      key(event.key, "");
      break;
    default:
      break;
  }
}

void PlayWindow::flush_key() {
  if (!pending_key_) return;
  const SDL_KeyboardEvent key_event = pending_key_->key;
  pending_key_.reset();
  key(key_event, "");
}

void PlayWindow::key(const SDL_KeyboardEvent& key_event, std::string_view typed) {
  Running& run = *running_;
  const std::string_view type = key_event.down ? "keydown" : "keyup";
  const std::string key_text = js::dom_key_text(key_event.key, typed);
  const std::string code_text = js::dom_code_text(key_event.scancode);
  sync_clock();
  const Result<bool> taken = run.page->key(type, key_text, code_text, key_event.repeat);
  if (!taken) {
    say_page_error(taken.error());
  } else if (options_.keylog) {
    common::println("{}", key_line(type, key_text, code_text, key_event.repeat, *taken));
  }
  feed_mixer();
}

void PlayWindow::resized() {
  Running& run = *running_;
  const auto [width, height] = pixel_size(run.window.get());
  run.surface.width = width;
  run.surface.height = height;
  run.gpu.surface.Configure(&run.surface);
  run.window_current = false;
  run.scale = scale_of(run.window.get());
  run.page->state().screen = {width / run.scale, height / run.scale, run.scale};
  (void)run.page->event("resize");
}

void PlayWindow::close_requested() {
  // The page's farewell may not hold the close: a call that doesn't let go is left behind.
  js::program_closing().leave();
  window_closes();
  (void)running_->page->event("pagehide");
  // The game has ended for the user once the window and the sound have gone; the recording is
  // written after, however long the disk takes.
  leave_screen();
  if (options_.hear) {
    if (auto written = write_heard(*options_.hear); !written) error_ = written.error();
  }
  exit_ = true;
}

void PlayWindow::frame() {
  Running& run = *running_;
  run.pacing.frame_started(Clock::now());
  if (shot_due()) begin_stopping_sound();
  if (auto stepped = frame_steps(); !stepped) {
    // A tick stopped by a close ends the run as a close does, not as an error.
    if (js::program_closing().take()) {
      close_requested();
    } else {
      end(stepped.error());
    }
    return;
  }
  present();
  if (exit_) return;
  if (!run.presented_once) mark_step("presented");
  run.presented_once = true;
  if (shot_due()) {
    take_shot();
    mark_step("shot");
    exit_ = true;
    return;
  }
  redraw_ = true;
}

Result<void> PlayWindow::frame_steps() {
  Running& run = *running_;
  js::PageRunner& page = *run.page;
  // The first frame's controllers, clock and tick were taken as the page opened.
  const std::optional<player::FirstTick>& first = run.first_tick;
  if (run.pads && (!first || first->pads_synced)) {
    const std::vector<std::optional<devices::PadState>> states =
        first ? std::exchange(run.first_pads, {}) : TRY(player::sync_pads(page, *run.pads));
    std::vector<ControllerSummary> summaries;
    summaries.reserve(states.size());
    for (const auto& place : states) summaries.push_back(summarise(place));
    for (const std::string& line : controller_lines(run.last_controllers, summaries)) {
      common::println("{}", line);
      std::fflush(stdout);
    }
    run.last_controllers = std::move(summaries);
  }

  player::TimedTick ticked = player::frame_tick(run.first_tick, page, run.sound ? &*run.sound : nullptr);
  const js::PageTake take = TRY(std::move(ticked.take));
  run.work_times.push_back(ticked.work_ms);
  feed_mixer();

  player::rumble(page, run.pads ? &*run.pads : nullptr);
  player::write_console(page, "page");
  if (!run.presented_once) mark_step("ticked");
  TRY(player::draw_take(take, *run.renderer));
  if (!run.presented_once) mark_step("drawn");

  ++run.frames;
  if (Clock::now() - run.last_report >= std::chrono::seconds(1)) report_status();
  return {};
}

void PlayWindow::report_status() {
  Running& run = *running_;
  const double work = player::work_figure(std::exchange(run.work_times, {}));
  const std::string tier = tier_text(run.page->ask(tier_question()));
  const std::string line = status_line(run.title, run.frames, work, tier);
  common::println("{}", line);
  if (options_.keylog) {
    if (auto answer = run.page->ask(position_question())) common::println("{}", position_line(*answer));
  }
  std::fflush(stdout);
  if (!run.title_fixed) SDL_SetWindowTitle(run.window.get(), line.c_str());
  run.frames = 0;
  run.last_report = Clock::now();
}

bool PlayWindow::window_shows_page(const Running& run) {
  return run.window_current &&
         run.renderer->shows_as_last_present(run.surface.format, run.surface.width, run.surface.height);
}

void PlayWindow::present() {
  Running& run = *running_;
  // A software driver spends a frame's time drawing and handing over a window's picture; a page
  // that changed nothing is left as the window shows it, as a browser does.
  if (!window_shows_page(run)) {
    if (const Result<void> presented = present_page(run); !presented) {
      end(presented.error());
      return;
    }
  }
  if (std::optional<std::string> error = picture_error(run.gpu)) {
    end(std::move(*error));
    return;
  }
  // Presenting may not wait on a virtual display, so frames always keep to the deadline; it
  // lags now by at most one period, so a slow frame is caught up once, not many times over.
  std::this_thread::sleep_until(run.pacing.frame_ended());
}

Result<void> PlayWindow::present_page(Running& run) {
  if (run.framebuffer) {
    const std::optional<player::ProcessorWindow> picture = run.framebuffer->picture();
    if (picture && run.renderer->present_on_processor(*picture) && run.framebuffer->show()) {
      run.window_current = true;
      return {};
    }
  }
  const Presented presented = TRY(present_to_surface(
      run.gpu, run.surface, "",
      [&run](const wgpu::CommandEncoder& encoder, const wgpu::Texture& texture, const wgpu::TextureView&) {
        run.renderer->present(encoder, texture, run.surface.format, run.surface.width, run.surface.height);
      }));
  if (presented == Presented::shown) run.window_current = true;
  if (presented == Presented::surface_remade) run.window_current = false;
  return {};
}

void PlayWindow::while_page_runs(Running& run) {
  const HeardWhileWaiting heard = hear_while_waiting();
  if (heard.quit || heard.close) js::program_closing().ask();
  if (heard.exposed) run.window_current = false;
  // A surface that fails here fails again at the frame's own present, which ends the run; a window
  // that has gone shows nothing.
  if (run.window && !window_shows_page(run)) static_cast<void>(present_page(run));
  run.gpu.instance.ProcessEvents();
}

bool PlayWindow::shot_due() const {
  return options_.shot && std::chrono::duration<double>(Clock::now() - running_->start).count() >= options_.after;
}

void PlayWindow::begin_stopping_sound() {
  Running& run = *running_;
  if (run.sound && !run.stopping_sound)
    run.stopping_sound.emplace([&sound = *run.sound] { sound.stop_playing(); });
}

void PlayWindow::take_shot() {
  Running& run = *running_;
  begin_stopping_sound();
  const auto shoot = [&]() -> Result<void> {
    const auto image = TRY(run.renderer->read_frame());
    const std::vector<std::uint8_t> bytes = TRY(png::encode_rgb(image.width, image.height, image.pixels));
    // The run has ended for the user once the picture is taken; it is written after, however long
    // the disk takes.
    leave_screen();
    const UserFileWrite writing(*options_.shot);
    TRY(common::write_file_atomically(*options_.shot, bytes));
    common::println("saved {} ({}×{})", options_.shot->string(), image.width, image.height);
    std::fflush(stdout);
    return {};
  };
  if (auto shot = shoot(); !shot) error_ = shot.error();
  leave_screen();
  if (options_.hear) {
    if (auto written = write_heard(*options_.hear); !written) error_ = written.error();
  }
}

}  // namespace kestrune

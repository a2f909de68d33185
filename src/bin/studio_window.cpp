#include "bin/studio_window.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <thread>
#include <utility>

#include "bin/close_signals.h"
#include "bin/heard_while_waiting.h"
#include "bin/step_times.h"
#include "bin/studio_placement.h"
#include "bin/video_thread.h"
#include "bin/window_surface.h"
#include "common/format.h"
#include "common/path_error.h"
#include "common/terminal_text.h"
#include "js/leaving.h"
#include "site/client.h"
#include "studio/bench_opening.h"
#include "studio/clipboard.h"
#include "studio/commands.h"
#include "studio/draw_frame.h"
#include "studio/folder_dialog.h"
#include "studio/kept_path.h"

namespace kestrune {
namespace {

// One line on standard output, flushed at once: scripts read the studio line by line.
template <class... Args>
void say(std::format_string<Args...> text, Args&&... args) {
  common::println(text, std::forward<Args>(args)...);
  std::fflush(stdout);
}

// The primary monitor as SDL measures it; none when it can't.
std::optional<Monitor> primary_monitor() {
  const SDL_DisplayID display = SDL_GetPrimaryDisplay();
  SDL_Rect bounds{};
  if (display == 0 || !SDL_GetDisplayBounds(display, &bounds)) return std::nullopt;
  const float scale = SDL_GetDisplayContentScale(display);
  return Monitor{static_cast<double>(bounds.x), static_cast<double>(bounds.y), static_cast<double>(bounds.w),
                 static_cast<double>(bounds.h), std::isfinite(scale) && scale > 0 ? scale : 1.0};
}

// SDL's window coordinates are pixels on X11 and points elsewhere (where the compositor scales).
double units_a_point(double monitor_scale) {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver != nullptr && std::string_view(driver) == "x11" ? monitor_scale : 1.0;
}

int whole(double units) { return static_cast<int>(std::clamp(std::round(units), -65535.0, 65535.0)); }

std::pair<std::uint32_t, std::uint32_t> inner_pixels(SDL_Window* window) {
  int width = 0, height = 0;
  if (!SDL_GetWindowSizeInPixels(window, &width, &height)) return {0, 0};
  return {static_cast<std::uint32_t>(std::max(width, 0)), static_cast<std::uint32_t>(std::max(height, 0))};
}

float pixel_density(SDL_Window* window) {
  const float density = SDL_GetWindowPixelDensity(window);
  return std::isfinite(density) && density > 0 ? density : 1.0f;
}

// The folder that holds recent.json: --store's folder when it names one (the working folder for
// a bare file name), else the application folder.
std::filesystem::path app_folder_for(const StudioOptions& options) {
  if (!options.store) return studio::app_folder();
  const std::filesystem::path parent = options.store->parent_path();
  if (!parent.empty()) return parent;
  std::error_code error;
  std::filesystem::path here = std::filesystem::current_path(error);
  return error ? std::filesystem::path(".") : here;
}

std::optional<studio::StudioScreen> screen_named(std::string_view name) {
  for (const auto screen : {studio::StudioScreen::scene, studio::StudioScreen::setup, studio::StudioScreen::poses,
                            studio::StudioScreen::kit}) {
    if (studio::screen_name(screen) == name) return screen;
  }
  return std::nullopt;
}

// At a closing signal, on the close watch's thread (bin/close_signals.h): the changes not saved as
// the window thread last recorded them, written into a copy of the page, whole however long the
// disk takes (the window goes meanwhile, and the program ends once it is written); the terminal
// is told where they are.
void keep_unsaved_aside(const studio::UnsavedSnapshot& unsaved, const std::filesystem::path& app_folder) {
  const std::optional<studio::UnsavedGame> game = unsaved.recorded();
  if (!game) return;
  Result<std::filesystem::path> kept = std::unexpected(std::string());
  {
    const UserFileWrite writing(studio::unsaved_folder(app_folder));
    kept = studio::write_unsaved_copy(app_folder, *game, std::chrono::system_clock::now());
  }
  common::println(stderr, "kestrune: {}", common::terminal_text(studio::kept_aside_line(*game, kept)));
}

}  // namespace

Result<void> run_studio(StudioOptions options) {
  // The close button asks the leave guard first; only a quit (or a closing signal, caught here
  // rather than by SDL so that a page's script that runs at that moment is stopped too) ends the
  // studio at once.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // A check or send under way ends with the studio, however it ends: its curl is killed and the
  // pack's copy removed at the signal, or once the window has gone (the process then ends with
  // _Exit, which runs no destructor).
  catch_close_signals(site::end_asks_under_way);
  // The GPU layer starts while SDL starts its video and the window is made.
  render::GpuLayerStart gpu_start(render::Backends::any);
  return run_on_video_thread(AfterRoad::caller_goes_on, [&] {
    options.start = std::chrono::steady_clock::now();
    const std::filesystem::path app_folder = app_folder_for(options);
    StudioWindow window(std::move(options), &gpu_start);
    // A signal can't wait for an answer: what isn't saved is kept aside, never written into the page.
    keep_at_close_signal([unsaved = window.unsaved(), app_folder] { keep_unsaved_aside(*unsaved, app_folder); });
    window.run();
    // However the run ended, the window is let go of from here on, which may hang: the watch
    // ends the program then.
    window_closes();
    site::end_asks_under_way();
    wait_as_a_stuck_let_go_for_tests();
    return window.error();
  });
}

void StudioWindow::WindowDeleter::operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }

StudioWindow::StudioWindow(StudioOptions options, render::GpuLayerStart* gpu_start)
    : options_(std::move(options)), gpu_start_(gpu_start) {}

StudioWindow::~StudioWindow() = default;

void StudioWindow::end(std::string text) {
  error_ = std::move(text);
  ending_ = true;
}

double StudioWindow::scale_factor() const {
  const float scale = SDL_GetWindowDisplayScale(window_.get());
  return std::isfinite(scale) && scale > 0 ? static_cast<double>(scale) : 1.0;
}

void StudioWindow::run() {
  resumed();
  while (!ending_) {
    window_answers();
    if (started() && js::program_closing().take()) quit();
    SDL_Event event;
    while (!ending_ && SDL_PollEvent(&event)) handle_event(event);
    flush_key();
    if (ending_) break;
    if (redraw_) {
      redraw_ = false;
      frame();
    }
  }
}

void StudioWindow::quit() {
  // No question asked: the leave guard is for the close button. A page that doesn't let go is
  // left behind.
  js::program_closing().leave();
  window_closes();
  studio_->close_begins();
  studio_->stop_play();
  ending_ = true;
}

void StudioWindow::resumed() {
  if (resumed_) return;
  resumed_ = true;
  if (auto started_up = start_up(); !started_up) end(started_up.error());
}

Result<void> StudioWindow::start_up() {
  // The folder's bench (a page with its Mur3D) needs nothing of the window or the GPU: it starts
  // on a thread of its own while they are made.
  std::optional<studio::BenchOpening> bench_ahead;
  if (options_.studio_folder) bench_ahead.emplace(*options_.studio_folder);
  const std::optional<Monitor> monitor = primary_monitor();
  const WindowPlacement place = place_window(monitor);
  const double units = units_a_point(monitor ? monitor->scale : 1.0);
  const SDL_PropertiesID properties = SDL_CreateProperties();
  SDL_SetStringProperty(properties, SDL_PROP_WINDOW_CREATE_TITLE_STRING, "Kestrune");
  SDL_SetNumberProperty(properties, SDL_PROP_WINDOW_CREATE_WIDTH_NUMBER, whole(place.width * units));
  SDL_SetNumberProperty(properties, SDL_PROP_WINDOW_CREATE_HEIGHT_NUMBER, whole(place.height * units));
  SDL_SetNumberProperty(properties, SDL_PROP_WINDOW_CREATE_X_NUMBER,
                        place.x ? whole(*place.x * units) : SDL_WINDOWPOS_CENTERED);
  SDL_SetNumberProperty(properties, SDL_PROP_WINDOW_CREATE_Y_NUMBER,
                        place.y ? whole(*place.y * units) : SDL_WINDOWPOS_CENTERED);
  SDL_SetBooleanProperty(properties, SDL_PROP_WINDOW_CREATE_RESIZABLE_BOOLEAN, true);
  SDL_SetBooleanProperty(properties, SDL_PROP_WINDOW_CREATE_HIGH_PIXEL_DENSITY_BOOLEAN, true);
  window_.reset(SDL_CreateWindowWithProperties(properties));
  SDL_DestroyProperties(properties);
  if (!window_) return no_window();
  mark_step("window");
  SDL_SetWindowMinimumSize(window_.get(), whole(place.min_width * units), whole(place.min_height * units));

  // What the GPU layer compiles is kept in the application folder: the next start reads it.
  gpu_ = std::make_shared<render::GpuContext>(TRY(render::GpuContext::create(
      window_.get(), render::Backends::any, {}, app_folder_for(options_) / "gpu-cache", gpu_start_)));
  if (gpu_->caps.formats.empty()) return fail("no surface for the window: it offers no picture format");
  mark_step("device");
  const auto [width, height] = inner_pixels(window_.get());
  surface_ = render::surface_configuration(*gpu_, width, height);
  gpu_->surface.Configure(&surface_);

  const double scale = scale_factor();
  studio_.emplace(TRY(studio::Studio::create(gpu_, app_folder_for(options_), true)));
  studio_->unsaved = unsaved_;
  studio_->while_game_runs = [this] { while_game_runs(); };
  studio_->while_disk_works = [this] { return while_disk_works(); };
  studio_->resize(width, height, scale);
  mark_step("studio");

  ui_.emplace(starting_scale(options_.interface_scale, scale));
  painter_.emplace(TRY(ui::paint::UiPainter::create(*gpu_, ui_->font)));
  mark_step("painter");

  say("Kestrune, the studio: {} ({}), the window {}×{} at {}×", gpu_->adapter_name, gpu_->backend_name,
      surface_.width, surface_.height, scale);
  // From here, whatever page or block the window waits on, it draws and hears its close.
  waiting_step_.emplace([this] { while_waiting(); });

  if (options_.studio_folder) {
    // Said in the window's status, which the terminal gets as its line too; the reason names the folder.
    if (auto opened = studio_->switch_games_folder(*options_.studio_folder, &*bench_ahead); !opened) {
      studio_->set_status(studio::folder_not_opened(opened.error()), true);
    }
  }
  mark_step("folder");
  if (options_.store) studio_->kept_store = options_.store;
  if (options_.screen == "play") {
    // Nothing is drawn yet: the page is waited for, so the first frame is the game's.
    auto played = studio_->play().and_then([&] { return studio_->finish_play(true); });
    if (!played) common::println(stderr, "couldn't play: {}", common::terminal_text(played.error()));
  } else if (options_.screen) {
    if (const auto screen = screen_named(*options_.screen)) studio_->screen = *screen;
  }

  pacing_.deadline = Clock::now();
  SDL_StartTextInput(window_.get());
  redraw_ = true;
  return {};
}

void StudioWindow::handle_event(const SDL_Event& event) {
  if (!started()) return;
  // A key press waits for the next event, which may be the text it typed.
  if (event.type == SDL_EVENT_TEXT_INPUT) {
    const std::string_view text = event.text.text != nullptr ? event.text.text : "";
    if (pending_key_) {
      const SDL_KeyboardEvent press = *std::exchange(pending_key_, std::nullopt);
      key(press, text);
    } else {
      unpaired_text(text);
    }
    return;
  }
  flush_key();
  offer_to_game(event);

  switch (event.type) {
    case SDL_EVENT_WINDOW_PIXEL_SIZE_CHANGED:
      resized();
      break;
    case SDL_EVENT_WINDOW_DISPLAY_SCALE_CHANGED:
      if (!options_.interface_scale) ui_->scale = starting_scale(std::nullopt, scale_factor());
      resized();
      break;
    case SDL_EVENT_WINDOW_CLOSE_REQUESTED:
      close_requested();
      break;
    case SDL_EVENT_QUIT:
      quit();
      break;
    case SDL_EVENT_WINDOW_FOCUS_LOST:
      if (studio_->play_run) (void)studio_->play_run->page.event("blur");
      break;
    case SDL_EVENT_KEY_DOWN:
      pending_key_ = event.key;
      break;
    case SDL_EVENT_KEY_UP:
      key(event.key, "");
      break;
    default:
      gather_pointer(input_, event, pixel_density(window_.get()));
      break;
  }
}

void StudioWindow::offer_to_game(const SDL_Event& event) {
  offer_pointer_to_game(*studio_, pointer_, event, input_.mouse, pixel_density(window_.get()));
}

void StudioWindow::flush_key() {
  if (!pending_key_) return;
  const SDL_KeyboardEvent press = *std::exchange(pending_key_, std::nullopt);
  key(press, "");
}

void StudioWindow::key(const SDL_KeyboardEvent& event, std::string_view typed) {
  input_.ctrl = (event.mod & SDL_KMOD_CTRL) != 0;
  input_.alt = (event.mod & SDL_KMOD_ALT) != 0;
  input_.shift = (event.mod & SDL_KMOD_SHIFT) != 0;
  const KeyMeaning meaning =
      key_meaning({.key = event.key, .down = event.down, .repeat = event.repeat, .typed = std::string(typed)},
                  {.ctrl = input_.ctrl, .alt = input_.alt, .shift = input_.shift}, studio_->screen);
  switch (meaning.kind) {
    case KeyMeaning::nothing:
      break;
    case KeyMeaning::game_key:
      studio_->play_key(event.down ? "keydown" : "keyup", js::dom_key_text(event.key, typed),
                        js::dom_code_text(event.scancode), event.repeat);
      break;
    case KeyMeaning::stop_game:
      studio::stop_command(*studio_);
      break;
    case KeyMeaning::key_command:
      input_.keys.emplace_back(meaning.key);
      break;
    case KeyMeaning::typed:
      input_.text += meaning.text;
      break;
    case KeyMeaning::shortcut:
      shortcut(meaning.action);
      break;
  }
}

void StudioWindow::unpaired_text(std::string_view text) {
  // Text that came without a key press of its own (an input method's, say) is typed as a key's
  // would be.
  if (studio_->screen == studio::StudioScreen::play || (input_.ctrl && !input_.alt)) return;
  input_.text += text;
}

void StudioWindow::shortcut(Shortcut action) {
  studio::Studio& studio = *studio_;
  switch (action) {
    case Shortcut::scale_up:
    case Shortcut::scale_down:
    case Shortcut::scale_reset:
      ui_->scale = scale_after(action, ui_->scale, scale_factor());
      break;
    case Shortcut::paste:
      if (std::optional<std::string> text = studio::clipboard_text()) input_.keys.push_back(ui::UiKey::paste(*text));
      break;
    case Shortcut::open_folder:
      studio::choose_games_folder_command(studio);
      break;
    case Shortcut::play:
      if (studio.game) mark_step("play");  // the play benchmark times from here
      studio::play_command(studio);
      break;
    case Shortcut::save:
      studio::save_command(studio);
      break;
    case Shortcut::duplicate:
      studio::duplicate_command(studio);
      break;
    case Shortcut::undo:
      studio::undo_command(studio);
      break;
    case Shortcut::redo:
      studio::redo_command(studio);
      break;
  }
}

void StudioWindow::resized() {
  const auto [width, height] = inner_pixels(window_.get());
  render::resize(surface_, width, height);
  gpu_->surface.Configure(&surface_);
  studio_->resize(width, height, scale_factor());
}

void StudioWindow::while_game_runs() {
  const HeardWhileWaiting heard = hear_while_waiting();
  if (heard.quit) close_heard();
  bool stop = heard.close;
  for (const SDL_KeyboardEvent& press : heard.key_downs) {
    const KeyModifiers held{.ctrl = (press.mod & SDL_KMOD_CTRL) != 0,
                            .alt = (press.mod & SDL_KMOD_ALT) != 0,
                            .shift = (press.mod & SDL_KMOD_SHIFT) != 0};
    stop = stop || key_meaning({.key = press.key, .down = true, .repeat = press.repeat, .typed = ""}, held,
                               studio_->screen)
                           .kind == KeyMeaning::stop_game;
  }
  if (!studio_->play_run) return;
  if (stop) studio_->play_run->stop->ask();

  // A surface that fails here fails again at the frame's own present, which ends the run.
  const Result<Presented> presented = present_to_surface(
      *gpu_, surface_, "",
      [this](const wgpu::CommandEncoder& encoder, const wgpu::Texture& texture, const wgpu::TextureView&) {
        studio_->play_run->renderer.present(encoder, texture, texture.GetFormat(), surface_.width, surface_.height);
      });
  if (presented == Presented::shown) mark_step("shown-again");
  gpu_->instance.ProcessEvents();
}

void StudioWindow::while_waiting() {
  if (ending_ || !studio_) return;
  const HeardWhileWaiting heard = hear_while_waiting();
  if (heard.quit || (heard.close && studio_->may_leave_now())) close_heard();
  show_again();
}

void StudioWindow::close_heard() {
  js::program_closing().ask();
  // The close counts from here, for the disk's work as for the page's calls.
  if (!studio_->closed_at) studio_->closed_at = studio::Clock::now();
}

void StudioWindow::show_again() {
  // A surface that fails here fails again at the frame's own present, which ends the run.
  const Result<Presented> presented = present_to_surface(
      *gpu_, surface_, "studio shown again",
      [this](const wgpu::CommandEncoder& encoder, const wgpu::Texture& texture, const wgpu::TextureView& view) {
        studio::draw_frame(*studio_, *painter_, shown_, encoder, texture, view, surface_.width, surface_.height);
      });
  if (presented == Presented::shown) mark_step("shown-again");
  gpu_->instance.ProcessEvents();
}

bool StudioWindow::while_disk_works() {
  const HeardWhileWaiting heard = hear_while_waiting();
  gpu_->instance.ProcessEvents();
  return heard.close || heard.quit;
}

void StudioWindow::close_requested() {
  // Unsaved changes: the first close warns, a second within the guard's time closes. A close
  // the guard holds hasn't begun, even where a wait on the disk heard it.
  if (!studio_->may_leave()) {
    studio_->closed_at.reset();
    return;
  }
  js::program_closing().leave();
  window_closes();
  studio_->close_begins();
  studio_->stop_play();
  ending_ = true;
}

void StudioWindow::frame() {
  ++frames_;
  pacing_.frame_started(Clock::now());
  const std::uint32_t width = surface_.width, height = surface_.height;
  ui_->begin(static_cast<float>(width), static_cast<float>(height), take_frame_input(input_));
  studio_->ui(*ui_);
  if (std::optional<std::string> copied = ui_->end_frame(); copied && !studio::set_clipboard_text(*copied)) {
    common::println(stderr, "couldn't copy to the clipboard");
  }
  for (const studio::StudioRequest& request : std::exchange(studio_->requests, {})) {
    carry_out(request);
    input_.left_down = false;  // the dialog had the mouse: the button counts as up from here
  }
  echo_title_and_status();
  const bool game_shown = studio_->screen == studio::StudioScreen::play && studio_->play_run.has_value();
  present();
  if (ending_) return;
  mark_presented(game_shown);
  after_frame();
  if (!ending_) redraw_ = true;
}

void StudioWindow::mark_presented(bool game_shown) {
  if (frames_ == 1) mark_step("presented");
  mark_step("frame");
  if (game_shown && !game_presented_) mark_step("play-presented");
  game_presented_ = game_shown;
}

void StudioWindow::carry_out(const studio::StudioRequest& request) {
  studio::Studio& studio = *studio_;
  switch (request.kind) {
    case studio::StudioRequest::choose_games_folder:
      if (auto folder = studio::pick_folder(window_.get(), "Choose a games folder: one with a folder for each game",
                                            "Open")) {
        studio::open_games_folder_command(studio, *folder);
      }
      break;
    case studio::StudioRequest::choose_or_make_games_folder:
      if (auto folder = studio::pick_folder(
              window_.get(), "Choose or make a folder for your games: Kestrune puts its engines in it",
              "Use this folder")) {
        if (auto made = studio.make_games_folder(*folder); !made) {
          studio.set_status(common::format("Couldn't make {} a games folder: {}", common::shown_path(*folder), made.error()), true);
        }
      }
      break;
    case studio::StudioRequest::export_game: {
      const std::string title =
          common::format("Choose where the game goes, as {}", request.text == "app" ? "its own app" : "a web folder");
      if (auto folder = studio::pick_folder(window_.get(), title, "Export here")) {
        if (auto exported = studio.export_game(request.text, *folder); !exported) {
          studio.set_status(common::format("Couldn't export it: {}", exported.error()), true);
        }
      }
      break;
    }
    case studio::StudioRequest::copy_text:
      if (!studio::set_clipboard_text(request.text)) common::println(stderr, "couldn't copy to the clipboard");
      break;
  }
}

void StudioWindow::echo_title_and_status() {
  if (std::string title = studio::window_title(*studio_); title != last_title_) {
    SDL_SetWindowTitle(window_.get(), title.c_str());
    say("{}", common::terminal_text(title));
    last_title_ = std::move(title);
  }
  const std::string status = studio_->status.value_or("");
  if (status != last_status_) {
    if (!status.empty()) say("  {}", common::terminal_text(status));
    last_status_ = status;
  }
}

void StudioWindow::present() {
  const Result<Presented> presented = present_to_surface(
      *gpu_, surface_, "studio",
      [this](const wgpu::CommandEncoder& encoder, const wgpu::Texture& texture, const wgpu::TextureView& view) {
        studio::draw_frame(*studio_, *painter_, ui_->draw_list, encoder, texture, view, surface_.width,
                           surface_.height);
      });
  if (!presented) {
    end(presented.error());
    return;
  }
  if (*presented == Presented::shown) shown_ = ui_->draw_list;
  if (*presented == Presented::not_now) std::this_thread::sleep_for(std::chrono::milliseconds(16));
  if (std::optional<std::string> error = picture_error(*gpu_)) {
    end(std::move(*error));
    return;
  }
  // Presenting may not wait on a virtual display, so frames keep to the pacing deadline.
  std::this_thread::sleep_until(pacing_.frame_ended());
}

}  // namespace kestrune

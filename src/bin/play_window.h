// The window a game is played in: set up on SDL's video, then one page frame a redraw (controllers,
// the page's tick, sound, rumble, console lines, drawing, presenting), a status line once a second,
// and the shot and recording that end a run.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <SDL3/SDL_events.h>
#include <webgpu/webgpu_cpp.h>

#include "bin/after_road.h"
#include "bin/frame_pacing.h"
#include "bin/options.h"
#include "bin/play_report.h"
#include "bin/window_framebuffer.h"
#include "common/result.h"
#include "devices/pads.h"
#include "devices/sound_output.h"
#include "js/page_runner.h"
#include "js/window_input.h"
#include "player/frame_renderer.h"
#include "player/page_opening.h"
#include "render/gpu_context.h"

struct SDL_Window;

namespace kestrune {

// Plays the game the options name in a window until it is closed, its shot is taken or it fails.
// Runs the whole loop on a thread of its own with a big stack (SDL's video stays on it). When the
// process ends right after, the page and the GPU are left to its exit (the window is taken off
// the screen first). Fails with the first error that ends the play: "no window: {}", the GPU's,
// the page's ("{path}: {reason}", a script's error), a frame's, or a shot's or recording's
// "{path}: {reason}".
Result<void> play(const PlayOptions& options, AfterRoad after = AfterRoad::caller_goes_on);

class PlayWindow {
 public:
  // With a GPU layer started ahead (for the options' back ends), the window's GPU is made on it.
  explicit PlayWindow(PlayOptions options, render::GpuLayerStart* gpu_start = nullptr);
  PlayWindow(const PlayWindow&) = delete;
  PlayWindow& operator=(const PlayWindow&) = delete;
  ~PlayWindow();

  // Sets up, then runs the loop (polling: frames are paced by the frame deadline) until the
  // window asks it to exit. Video must already be initialised on this thread.
  void run();
  // The failure that ended the window, if any.
  const std::optional<std::string>& error() const { return error_; }
  // Lets the controllers go (none goes on shaking), stops the sound, takes the window off the
  // screen, and leaves everything else the window made unfreed, for a process that ends at once
  // (every file is written by then).
  void leave_to_exit();

  // The page's sound clock from the mixer; the page's queued sound commands into the mixer.
  void sync_clock();
  void feed_mixer();
  // Writes the recording and says "heard …"; nothing without a sound output, or once a closing
  // signal has written it. Fails as devices::HeardRecording::write does.
  Result<void> write_heard(const std::filesystem::path& path);

 private:
  struct WindowDeleter {
    void operator()(SDL_Window* window) const;
  };
  // Everything made at set-up, dropped in reverse order: the window goes last.
  struct Running {
    std::unique_ptr<SDL_Window, WindowDeleter> window;
    render::GpuContext gpu;
    wgpu::SurfaceConfiguration surface{};
    std::optional<player::FrameRenderer> renderer;
    // On a CPU adapter, the window's own picture a carried canvas is presented into.
    std::optional<WindowFramebuffer> framebuffer;
    std::optional<devices::SoundOutput> sound;
    // Stopping the sound output, begun when the frame that will be shot begins (it takes a
    // buffer's time, so it goes on while that frame is made and shot); dropped before the sound.
    std::optional<std::jthread> stopping_sound;
    std::optional<js::PageRunner> page;
    std::optional<devices::Pads> pads;
    // The first frame's controller states and tick, taken as the page opened.
    std::vector<std::optional<devices::PadState>> first_pads;
    std::optional<player::FirstTick> first_tick;
    std::string title;
    bool title_fixed = false;
    double scale = 1;
    std::vector<double> work_times;
    std::vector<ControllerSummary> last_controllers;
    js::PointerState pointer;
    Clock::time_point start, last_report;
    FramePacing pacing;
    uint32_t frames = 0;
    bool presented_once = false;
    // The window shows the last present: nothing since exposed it, resized it or configured its
    // surface again, so an unchanged picture needn't be presented again.
    bool window_current = false;
  };
  // A key press waiting for the text its text-input event may bring.
  struct PendingKey {
    SDL_KeyboardEvent key;
  };

  Result<void> set_up();
  // Whether presenting now would show the window what it shows already (also while the page
  // opens, before running_ is set).
  static bool window_shows_page(const Running& run);
  // Lays the page into the window's own picture where it is a canvas the processor can put there
  // (bin/window_framebuffer.h), else draws it into the surface's texture and presents it
  // (bin/window_surface.h), marking whether the window shows it. Fails as present_to_surface does.
  static Result<void> present_page(Running& run);
  void handle_event(const SDL_Event& event);
  void frame();
  Result<void> frame_steps();
  void present();
  // While the page opens or a call into it runs longer than a frame: the last picture (or the
  // backdrop) shown again, and the window's close or a quit asked of the page at once.
  void while_page_runs(Running& run);
  void report_status();
  // Whether this frame is the one shot: --shot given and its --after reached.
  bool shot_due() const;
  // The run ends with a shot: stops the sound on a thread of its own, once.
  void begin_stopping_sound();
  // The run has ended for the user: takes the window off the screen, lets the controllers go and
  // stops the sound (keeping what was heard), before what it writes at its end. Once; nothing is
  // presented after.
  void leave_screen();
  void take_shot();
  void close_requested();
  void resized();
  void key(const SDL_KeyboardEvent& key, std::string_view typed);
  void flush_key();
  // Ends the window: the text replaces any earlier one and the loop exits.
  void end(std::string text);

  PlayOptions options_;
  render::GpuLayerStart* gpu_start_;
  std::optional<std::string> error_;
  std::unique_ptr<Running> running_;
  std::optional<PendingKey> pending_key_;
  bool exit_ = false;
  bool redraw_ = false;
};

}  // namespace kestrune

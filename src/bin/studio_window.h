// The studio's window: set up on SDL's video when the loop first runs (window, GPU, surface, the
// studio record, the interface and its painter), then window events turned into the interface's
// input and the played game's, and one studio frame a redraw: the interface built, the screens'
// requests carried out (folder dialogs, the clipboard), the title and status echoed on standard
// output, the frame painted and presented.
#pragma once

#include <SDL3/SDL_events.h>
#include <webgpu/webgpu_cpp.h>

#include <chrono>
#include <filesystem>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bin/frame_pacing.h"
#include "bin/options.h"
#include "bin/studio_input.h"
#include "common/result.h"
#include "js/job_thread.h"
#include "js/window_input.h"
#include "render/gpu_context.h"
#include "studio/studio.h"
#include "ui/input.h"
#include "ui/paint/painter.h"
#include "ui/ui.h"

struct SDL_Window;

namespace kestrune {

// Runs the studio until its window closes or fails: SDL's video on a thread of its own with a
// big stack (played pages need it), and the window's loop on it. Fails with "no event loop: {}"
// when SDL's video doesn't start, else with the window's error.
Result<void> run_studio(StudioOptions options);

// A widget's line of --rects: its centre and size in points at the scale factor f.
std::string widget_line(std::string_view id, const ui::Rect& rect, double f);

class StudioWindow {
 public:
  // With a GPU layer started ahead (for any back end), the window's GPU is made on it.
  explicit StudioWindow(StudioOptions options, render::GpuLayerStart* gpu_start = nullptr);
  StudioWindow(const StudioWindow&) = delete;
  StudioWindow& operator=(const StudioWindow&) = delete;
  ~StudioWindow();

  // The first time: builds the studio (window, GPU, surface, studio, interface, the banner, the
  // --studio folder, --store and --screen) and asks for the first frame. Later: nothing.
  void resumed();
  // One event of the window shell. Before start-up every event is dropped.
  void handle_event(const SDL_Event& event);
  // Runs the loop: start-up, then events and frames until the loop ends.
  void run();

  bool started() const { return studio_.has_value(); }
  // Frames run so far.
  std::uint64_t frames() const { return frames_; }
  bool ending() const { return ending_; }
  // The error that ended the studio; none while all is well or after a close.
  const std::optional<std::string>& error() const { return error_; }

  // Whether the header has been arranged in the interface's last frame (its kit tab has a place).
  static bool layout_ready(const ui::Ui& ui);
  // The frame just built, drawn into a texture of its own, as a PNG, and the line that says it was
  // saved into the file.
  struct Shot {
    std::vector<std::uint8_t> png;
    std::string said;
  };
  Result<Shot> shot(const std::filesystem::path& file);

  // Built by start-up.
  studio::Studio& studio() { return *studio_; }
  ui::Ui& interface() { return *ui_; }
  const ui::UiInput& gathered() const { return input_; }
  SDL_Window* window() const { return window_.get(); }
  // The open game's changes not saved as last recorded, for a close by signal to keep aside.
  const std::shared_ptr<studio::UnsavedSnapshot>& unsaved() const { return unsaved_; }

 private:
  struct WindowDeleter {
    void operator()(SDL_Window* window) const;
  };

  Result<void> start_up();
  void frame();
  void carry_out(const studio::StudioRequest& request);
  void echo_title_and_status();
  void present();
  // While a call into the played game runs longer than a frame: its last picture shown again, and
  // a stop (Ctrl+.), the close button or a quit asked of the game's page at once.
  void while_game_runs();
  // While the studio waits on its disk thread: the window's events looked at, and whether a close
  // or a quit came among them.
  bool while_disk_works();
  // A quit, or a close the leave guard lets through, heard while a call runs: asked of every page
  // at once, and counted from now by the studio's disk (Studio::closed_at).
  void close_heard();
  // The window thread's waiting step (js::WaitingStep), while any other page or block it waits on
  // (the bench's calls and its opening, a marked block read) runs longer than a frame: the frame
  // last presented shown again (the backdrop before the first), and a quit, or a close the leave
  // guard would let through, asked of every page at once (the loop then ends the studio). A close
  // the guard would warn about waits in the queue for the loop.
  void while_waiting();
  // Presents the draw list last presented again, the backdrop before any.
  void show_again();
  // The steps bin/step_times.h writes of a frame just presented: the first ("presented"), each
  // ("frame"), and the first to show a played game ("play-presented"; Ctrl+P marks "play").
  void mark_presented(bool game_shown);
  // The automation after each frame: --rects, --press, --shot (studio_automation.cpp).
  void after_frame();
  void resized();
  void close_requested();
  // A quit or a closing signal: ends the studio without asking.
  void quit();
  void offer_to_game(const SDL_Event& event);
  void key(const SDL_KeyboardEvent& key, std::string_view typed);
  void flush_key();
  void unpaired_text(std::string_view text);
  void shortcut(Shortcut action);
  void end(std::string text);
  double scale_factor() const;

  StudioOptions options_;
  render::GpuLayerStart* gpu_start_;
  // Members go in reverse order: the studio and the painter before the GPU, the GPU before the
  // window its surface was made on.
  std::unique_ptr<SDL_Window, WindowDeleter> window_;
  std::shared_ptr<render::GpuContext> gpu_;
  wgpu::SurfaceConfiguration surface_{};
  std::shared_ptr<studio::UnsavedSnapshot> unsaved_ = std::make_shared<studio::UnsavedSnapshot>();
  std::optional<studio::Studio> studio_;
  std::optional<ui::Ui> ui_;
  std::optional<ui::paint::UiPainter> painter_;
  ui::UiInput input_;
  js::PointerState pointer_;
  std::optional<SDL_KeyboardEvent> pending_key_;  // a press waiting for the text it may type
  std::string last_title_;
  std::string last_status_;
  FramePacing pacing_;
  std::uint64_t frames_ = 0;
  std::optional<std::string> error_;
  bool resumed_ = false;
  bool ending_ = false;
  bool redraw_ = false;
  bool game_presented_ = false;  // the last frame presented showed the played game
  ui::DrawList shown_;           // the interface's draw list last presented
  // Last, so that it goes first: what is dropped after it (the bench) waits without it.
  std::optional<js::WaitingStep> waiting_step_;
};

}  // namespace kestrune

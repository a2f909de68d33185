// The studio window's automation after each frame (--rects, --press, --shot) and its shot.
#include <SDL3/SDL.h>
#include <sys/utsname.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

#include "bin/close_signals.h"
#include "bin/studio_window.h"
#include "common/files.h"
#include "common/format.h"
#include "png/png.h"
#include "studio/draw_frame.h"

namespace kestrune {
namespace {

// The header's widgets --rects reports, in its order.
constexpr std::array<std::string_view, 6> kReportedIds = {"tab.setup",   "tab.poses",   "tab.kit",
                                                          "header.play", "header.save", "header.folders"};

// The steady clock doesn't jump when the system's time is set, so the waits for a press or a shot
// keep their length.
double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string machine_name() {
  utsname names{};
  return ::uname(&names) == 0 ? std::string(names.machine) : std::string("unknown");
}

template <typename... Args>
void say(std::format_string<Args...> text, Args&&... args) {
  common::println(text, std::forward<Args>(args)...);
  // Output to a pipe is otherwise held back in blocks, and a script waiting for a line would
  // stall.
  std::fflush(stdout);
}

}  // namespace

// Gives the widget's centre, where a click would go, in points. With f = 2, a rect at 100,40 of
// 80×20 pixels is reported at 70,25 (40×10 points).
std::string widget_line(std::string_view id, const ui::Rect& rect, double f) {
  return common::format("  {} at {:.0f},{:.0f} ({:.0f}×{:.0f} points)", id, (rect.x + rect.width / 2) / f,
                     (rect.y + rect.height / 2) / f, rect.width / f, rect.height / f);
}

bool StudioWindow::layout_ready(const ui::Ui& ui) { return ui.rects.contains(std::string_view("tab.kit")); }

// Each request fires once, because its flag or optional is cleared before the work starts. When
// several fall due in one frame the order counts: the places are reported first, then the key is
// pressed, and the shot comes last because it ends the run.
void StudioWindow::after_frame() {
  studio::Studio& studio = *studio_;
  // The request stays set until a game is open and the header has been laid out, so earlier frames
  // pass it by.
  if (options_.rects && studio.game && layout_ready(*ui_)) {
    options_.rects = false;
    const double f = scale_factor();
    int x = 0, y = 0;
    if (SDL_GetWindowPosition(window_.get(), &x, &y)) {
      const float density = SDL_GetWindowPixelDensity(window_.get());
      // Window coordinates times the density are pixels, and pixels over f are points: with f = 2,
      // an x of 300 is reported as 300 at density 2 and as 150 at density 1.
      const double pixels = std::isfinite(density) && density > 0 ? static_cast<double>(density) : 1.0;
      say("  window at {:.0f},{:.0f} ({}×{} pixels at {}×)", x * pixels / f, y * pixels / f, surface_.width,
          surface_.height, f);
    }
    for (const std::string_view id : kReportedIds) {
      // A widget that isn't laid out gets no line, so a reader can't count on six of them.
      if (const auto found = ui_->rects.find(id); found != ui_->rects.end()) say("{}", widget_line(id, found->second, f));
    }
  }
  if (options_.press && seconds_since(options_.start) >= options_.at) {
    const std::string key = *std::exchange(options_.press, std::nullopt);
    // The option's text serves as both the key and the code, and the release follows in the same
    // call with no frame between.
    studio.play_key("keydown", key, key, false);
    studio.play_key("keyup", key, key, false);
    say("  pressed {} in the game", key);
  }
  if (options_.shot && seconds_since(options_.start) >= options_.after) {
    const std::filesystem::path file = *std::exchange(options_.shot, std::nullopt);
    // Must come before stop_play: the picture and its line are made from the game while it still
    // runs.
    const Result<Shot> taken = shot(file);
    // The studio has ended for the user once the picture is taken: its game stops and its window
    // is hidden, and the picture is written after, however long the disk takes.
    studio.stop_play();
    SDL_HideWindow(window_.get());
    if (!taken) {
      error_ = taken.error();
    } else {
      const UserFileWrite writing(file);
      if (auto written = common::write_file_atomically(file, taken->png); !written) {
        error_ = written.error();
      } else {
        say("{}", taken->said);
      }
    }
    // Set after a failure too, so the run ends either way and error_ carries the reason out.
    ending_ = true;
  }
}

Result<StudioWindow::Shot> StudioWindow::shot(const std::filesystem::path& file) {
  studio::Studio& studio = *studio_;
  const std::uint32_t width = surface_.width, height = surface_.height;
  wgpu::TextureDescriptor described;
  described.label = "shot";
  described.size = {width, height, 1};
  described.format = wgpu::TextureFormat::RGBA8Unorm;
  // RenderAttachment lets the frame be drawn into the texture, and CopySrc lets its pixels be
  // copied out afterwards.
  described.usage = wgpu::TextureUsage::RenderAttachment | wgpu::TextureUsage::CopySrc;
  const wgpu::Texture texture = gpu_->device.CreateTexture(&described);
  const wgpu::TextureView view = texture.CreateView();
  wgpu::CommandEncoderDescriptor encoding;
  encoding.label = "shot";
  const wgpu::CommandEncoder encoder = gpu_->device.CreateCommandEncoder(&encoding);
  // Uses the draw list of the frame just made, so the interface isn't run a second time for the
  // picture.
  studio::draw_frame(studio, *painter_, ui_->draw_list, encoder, texture, view, width, height);
  const wgpu::CommandBuffer commands = encoder.Finish();
  // The drawing has to be submitted before read_back, or there would be no picture in the texture
  // to read.
  gpu_->queue.Submit(1, &commands);

  const std::vector<std::uint8_t> rgb = TRY(ui::paint::read_back(*gpu_, texture, width, height));
  std::vector<std::uint8_t> png = TRY(png::encode_rgb(width, height, rgb));
  std::string game;
  if (studio.screen == studio::StudioScreen::play && studio.play_run) {
    game = common::format(", the game at {} frames a second, its page's work {:.1f} ms a frame", studio.play_run->fps,
                       studio.play_run->work);
  }
  return Shot{.png = std::move(png),
              .said = common::format("saved {} ({}×{}, the {} screen{}; {})", file.string(), width, height,
                                     studio::screen_name(studio.screen), game, machine_name())};
}

}  // namespace kestrune

// Benchmarks of the studio idling in its window (not run by the tests). Run on a 1920 × 1080
// screen: tools/in-root xvfb-run -a -s "-screen 0 1920x1080x24"
//   build/tests/studio/window/test_studio_window --gtest_also_run_disabled_tests
//   --gtest_filter='*StudioBenchmark*'
// KESTRUNE_STUDIO_BENCH_SECONDS sets how long the program idles before its memory is read (600).
#include <gtest/gtest.h>

#include <SDL3/SDL.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "bin/default_game.h"
#include "bin/studio_window.h"
#include "common/format.h"
#include "engines/engines.h"
#include "studio_program.h"
#include "support/temp_folder.h"
#include "ui/paint/painter.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// CPU time, user and system together, in milliseconds that getrusage has charged to `who` so far:
// RUSAGE_THREAD counts the calling thread, RUSAGE_SELF the whole process. It is a running total,
// so a caller reads it before and after the work and subtracts.
double cpu_ms(int who) {
  rusage usage{};
  ::getrusage(who, &usage);
  // A timeval holds whole seconds and the microseconds left over: 2 s and 500000 µs give 2000 +
  // 500 = 2500 ms.
  const auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// A games folder of 40 games, so the header's list is long.
void make_games(const TempFolder& temp) {
  for (int i = 0; i < 40; ++i) {
    // The folder's number is padded to two digits, game-00 to game-39, so sorting by name is
    // sorting by number; the title's number isn't padded.
    temp.write(common::format("games/game-{:02}/index.html", i),
               common::format("<!doctype html><title>Game number {}</title><script>\n</script>\n", i));
  }
  temp.write("games/mur3d.js", engines::builtin_engine("mur3d.js").value_or(""));  // the bench needs a real one
}

// Runs the window's own loop for `seconds`, then asks it to quit; gives frames a second and the
// window thread's and the process's CPU a frame.
struct Idle {
  double fps, thread_ms, process_ms;
};
Idle idle(kestrune::StudioWindow& window, double seconds) {
  // run() keeps this thread until the window quits, so the quit has to come from another one; SDL
  // allows events to be pushed from any thread.
  std::thread quitter([seconds] {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    SDL_Event quit{};
    quit.type = SDL_EVENT_QUIT;
    SDL_PushEvent(&quit);
  });
  // The window's frame count and both CPU totals keep growing over its life, so they are read here
  // and subtracted below, which leaves out what start-up cost.
  const std::uint64_t frames = window.frames();
  const double thread = cpu_ms(RUSAGE_THREAD), process = cpu_ms(RUSAGE_SELF);
  const auto began = Clock::now();
  window.run();
  const double took = std::chrono::duration<double>(Clock::now() - began).count();
  // A thread still joinable when its object is destroyed ends the whole program, so it is joined
  // before the function returns.
  quitter.join();
  // 600 frames in 10 s with 1200 ms of CPU come out as 60 fps and 2 ms a frame.
  const double count = static_cast<double>(window.frames() - frames);
  return {count / took, (cpu_ms(RUSAGE_THREAD) - thread) / count, (cpu_ms(RUSAGE_SELF) - process) / count};
}

// The interface built and painted (recorded and submitted into a texture of the window's size)
// over and over, apart from presenting: CPU a frame of each.
void time_parts(kestrune::StudioWindow& window, ui::paint::UiPainter& painter, const char* name) {
  studio::Studio& studio = window.studio();
  ui::Ui& ui = window.interface();
  const float width = ui.width, height = ui.height;
  constexpr int kRounds = 300;
  double build = 0, paint = 0;
  wgpu::TextureDescriptor described;
  described.size = {static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), 1};
  described.format = wgpu::TextureFormat::BGRA8Unorm;
  described.usage = wgpu::TextureUsage::RenderAttachment;
  const wgpu::Texture target = studio.gpu->device.CreateTexture(&described);
  const wgpu::TextureView view = target.CreateView();
  for (int i = 0; i < kRounds; ++i) {
    // Each round gets a fresh input with the mouse where the window last had it and the button up,
    // so what lies under the pointer stays the same and no round clicks or drags.
    ui::UiInput input;
    input.mouse = ui.input.mouse;
    input.left_down = false;
    // The thread's CPU clock leaves out time spent blocked and work done on other threads.
    double t = cpu_ms(RUSAGE_THREAD);
    ui.begin(width, height, input);
    studio.ui(ui);
    build += cpu_ms(RUSAGE_THREAD) - t;
    t = cpu_ms(RUSAGE_THREAD);
    const wgpu::CommandEncoder encoder = studio.gpu->device.CreateCommandEncoder();
    painter.draw(*studio.gpu, encoder, view, described.format, described.size.width, described.size.height,
                 ui.draw_list, {}, ui::paint::ClearColour{5, 7, 6});
    const wgpu::CommandBuffer commands = encoder.Finish();
    studio.gpu->queue.Submit(1, &commands);
    paint += cpu_ms(RUSAGE_THREAD) - t;
    // Every thirtieth round (29, 59, up to 299) the GPU instance handles its pending events, after
    // the paint time is taken so that it isn't counted.
    if (i % 30 == 29) studio.gpu->instance.ProcessEvents();
  }
  // The times are averages over the rounds; the batches and vertex bytes are what the draw list
  // holds after the last one.
  std::printf("%s: the interface built in %.3f ms, painted (joins, upload, recording, submit) in %.3f ms of CPU a "
              "frame; %zu batches, %zu bytes of vertices\n",
              name, build / kRounds, paint / kRounds, ui.draw_list.layers[0].batches.size() + ui.draw_list.layers[1].batches.size(),
              (ui.draw_list.layers[0].vertices.size() + ui.draw_list.layers[1].vertices.size()) * sizeof(ui::UiVertex));
}

// Clicks the header's game list open through SDL's queue, as the mouse would.
void open_game_list(kestrune::StudioWindow& window) {
  // A second interface at the same scale and size is laid out only to learn where the box is. The
  // studio must already be on a screen with the header, or the box has no rect to look up.
  ui::Ui probe(window.interface().scale);
  probe.begin(static_cast<float>(window.studio().window_width), static_cast<float>(window.studio().window_height), {});
  window.studio().ui(probe);
  const ui::Rect box = probe.rects.at("header.game");
  const float x = box.x + box.width / 2, y = box.y + box.height / 2;
  SDL_Event moved{};
  // SDL_Event is a union whose members all begin with the type, so setting it through `motion`
  // sets the event's own type.
  moved.motion.type = SDL_EVENT_MOUSE_MOTION;
  moved.motion.windowID = SDL_GetWindowID(window.window());
  moved.motion.x = x;
  moved.motion.y = y;
  // The move is queued ahead of the press and release, so the pointer is already on the box when
  // they come. Nothing is handled until the window's loop runs.
  SDL_PushEvent(&moved);
  for (const bool down : {true, false}) {
    SDL_Event clicked{};
    clicked.button.type = down ? SDL_EVENT_MOUSE_BUTTON_DOWN : SDL_EVENT_MOUSE_BUTTON_UP;
    clicked.button.windowID = moved.motion.windowID;
    clicked.button.button = SDL_BUTTON_LEFT;
    clicked.button.down = down;
    clicked.button.x = x;
    clicked.button.y = y;
    SDL_PushEvent(&clicked);
  }
}

TEST(StudioBenchmark, DISABLED_IdleFramesOnTheFoldersScreenAndUnderTheHeaderWithItsListOpen) {
  TempFolder temp;
  make_games(temp);
  // By default SDL can send a quit when the last window closes. Each pass ends with its window
  // going, and a quit left in the queue would cut the next pass's run short.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
  kestrune::StudioOptions options;
  options.store = temp.path() / "app/k.kept";
  options.studio_folder = temp.path() / "games";
  for (const bool header : {false, true}) {
    kestrune::StudioWindow window(options);
    window.resumed();
    ASSERT_TRUE(window.started()) << window.error().value_or("");
    auto painter = ui::paint::UiPainter::create(*window.studio().gpu, window.interface().font);
    ASSERT_TRUE(painter) << painter.error();
    // The whole screen: the window as large as a 1920 × 1080 monitor.
    SDL_SetWindowPosition(window.window(), 0, 0);
    SDL_SetWindowSize(window.window(), 1920, 1080);
    // Moving and resizing are only requests to the window system; this waits for them to take
    // effect before frames are measured.
    SDL_SyncWindow(window.window());
    window.studio().set_status("Couldn't open that folder: a status of one line", true);
    // The folders screen with the status and the recent folder; or the kit screen under the header
    // and the status, the game list open.
    window.studio().screen = header ? studio::StudioScreen::kit : studio::StudioScreen::folders;
    if (header) open_game_list(window);
    // The clicks queued above are taken within these ten seconds, so opening the list is part of
    // the measured time.
    const Idle idled = idle(window, 10);
    // Shows that the queued click really opened the list and that it was still open at the end;
    // the folders screen must have no popup.
    EXPECT_EQ(window.interface().popup.has_value(), header);
    const char* name = header ? "header, status and game list" : "folders screen and status";
    std::printf("%s at %.0f×%.0f, scale %.0f: %.1f fps, %.3f ms of the window thread's CPU a frame (%.3f ms of the "
                "process's)\n",
                name, static_cast<double>(window.interface().width), static_cast<double>(window.interface().height),
                static_cast<double>(window.interface().scale), idled.fps, idled.thread_ms, idled.process_ms);
    // Runs after the idling because it builds with the window's own interface, where the list is
    // open by now.
    time_parts(window, *painter, name);
  }
  SDL_Quit();
}

// The process's resident memory now (VmRSS) and at its peak (VmHWM), as the kernel words them,
// joined into one line. It is empty when the status can't be read, as after the process has ended.
std::string memory_line(pid_t pid) {
  std::ifstream status(common::format("/proc/{}/status", pid));
  std::string line, said;
  while (std::getline(status, line)) {
    if (line.starts_with("VmRSS:") || line.starts_with("VmHWM:")) said += line + "  ";
  }
  return said;
}

TEST(StudioBenchmark, DISABLED_StartToFirstFrameAndMemoryAfterIdling) {
  TempFolder temp;
  ASSERT_TRUE(kestrune::make_default_game(temp.path() / "games"));
  const char* chosen = std::getenv("KESTRUNE_STUDIO_BENCH_SECONDS");
  // atof gives 0 for text that isn't a number, and the second reading then follows the first at
  // once.
  const double seconds = chosen ? std::atof(chosen) : 600;
  // Taken before the program is launched, so the time includes starting the process.
  const auto began = Clock::now();
  studio_window_test::StudioProgram studio({"--studio", (temp.path() / "games").string()}, temp.path(), temp.path(),
                                           temp.path() / "err.txt");
  ASSERT_TRUE(studio.wait_line("Kestrune · First Game · scene")) << studio.all_lines();
  const double first = std::chrono::duration<double>(Clock::now() - began).count();
  const pid_t pid = studio.pid();
  std::this_thread::sleep_for(5s);
  const std::string early = memory_line(pid);
  // Counted from the early reading: by default the late one comes about 605 s after the first
  // frame's line.
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  const std::string late = memory_line(pid);
  studio_window_test::close_window(studio_window_test::find_window("^Kestrune"));
  EXPECT_EQ(studio.wait_exit(), 0);
  std::printf("start to the first frame: %.2f s; memory after 5 s: %s; after %.0f s more: %s\n", first, early.c_str(),
              seconds, late.c_str());
}

}  // namespace

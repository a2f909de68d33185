#include <gtest/gtest.h>

#include <SDL3/SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>

#include "bin/play_window.h"
#include "devices/virtual_pads.h"
#include "js/big_stack.h"

#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// A virtual gamepad plugged in before the window opens and pulled out while it plays: the
// player says each on standard output, in the frame that sees it.
TEST(PlayerControllers, APadPluggedInAndPulledOutIsSaid) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under tests/support/with-display.sh";
  std::string pattern = (fs::temp_directory_path() / "kestrune-pads-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path dir = pattern, out = dir / "out.txt";

  kestrune::PlayOptions options;
  options.games_folder = fs::path(KESTRUNE_SOURCE_DIR) / "tests/bin/games";
  options.game = "box";
  options.store = dir / "box.kept";
  options.width = 320;
  options.height = 180;
  options.mute = true;

  std::fflush(stdout);
  const int saved_stdout = ::dup(1);
  const int file = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(file, 0);
  ::dup2(file, 1);
  ::close(file);

  std::optional<std::string> error;
  js::run_on_big_stack([&] {
    ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMEPAD)) << SDL_GetError();
    {
      virtual_pads::FakeClock clock;
      virtual_pads::Bench bench(clock);
      virtual_pads::Pad& pad = bench.attach({.name = "Test Pad"});
      // Pulled out once the player has said it, from another thread as a real one would be; then
      // the window is closed once that is said too.
      const auto wait_for = [&](const char* text) {
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (read_file_text(out).find(text) == std::string::npos && std::chrono::steady_clock::now() < give_up) {
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
      };
      std::thread puller([&] {
        wait_for("controller 0: Test Pad");
        bench.detach(pad);
        wait_for("controller 0 went away");
        SDL_Event quit{};
        quit.type = SDL_EVENT_QUIT;
        SDL_PushEvent(&quit);
      });
      kestrune::PlayWindow window(options);
      window.run();
      error = window.error();
      puller.join();
    }
    SDL_Quit();
  });

  std::fflush(stdout);
  std::cout.flush();
  ::dup2(saved_stdout, 1);
  ::close(saved_stdout);
  const std::string said = read_file_text(out);
  fs::remove_all(dir);

  EXPECT_FALSE(error) << *error;
  const size_t plugged = said.find("controller 0: Test Pad (it shakes, its triggers too)\n");
  const size_t pulled = said.find("controller 0 went away\n");
  ASSERT_NE(plugged, std::string::npos) << said;
  ASSERT_NE(pulled, std::string::npos) << said;
  EXPECT_LT(plugged, pulled);
  EXPECT_EQ(said.find("controller 0:", plugged + 1), std::string::npos) << "said once: " << said;
}

}  // namespace

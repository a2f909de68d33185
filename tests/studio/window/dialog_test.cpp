// The folder dialog against a stand-in zenity first on PATH, and the clipboard against xclip.
#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "common/format.h"
#include "studio/clipboard.h"
#include "studio/folder_dialog.h"
#include "studio_program.h"
#include "support/scoped_variable.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using studio_window_test::output_of;
using test_support::ScopedVariable;

// SDL's video and one hidden window to own the dialogs.
class StudioDesktop : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
    window_ = SDL_CreateWindow("owner", 64, 64, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window_, nullptr) << SDL_GetError();
  }
  static void TearDownTestSuite() {
    SDL_DestroyWindow(window_);
    SDL_Quit();
  }

  // Runs a shell command while this thread pumps SDL's events, as the studio's window does, so
  // that the clipboard SDL holds for us is served to it.
  static std::string served(const std::string& command) {
    std::atomic<bool> done{false};
    std::string text;
    std::thread asker([&] {
      text = output_of(command);
      done = true;
    });
    while (!done) {
      SDL_PumpEvents();
      SDL_Delay(5);
    }
    asker.join();
    return text;
  }

  static SDL_Window* window_;
  TempFolder temp_;
};
SDL_Window* StudioDesktop::window_ = nullptr;

TEST_F(StudioDesktop, TheDialogIsZenitysFolderChooserWithTheTitleAndNoAcceptLabel) {
  // A zenity that says what it was asked and answers as FAKE_ZENITY says.
  temp_.write("bin/zenity", common::format(R"sh(#!/bin/sh
[ "$1" = --version ] && {{ echo 4.0.0; exit 0; }}
printf '%s\n' "$@" > {}
case "$(cat {})" in
  path) printf '/chosen/g\303\244mes\n'; exit 0 ;;
  cancel) exit 1 ;;
  *) exit 255 ;;
esac
)sh",
                                        (temp_.path() / "asked").string(), (temp_.path() / "answer").string()));
  ::chmod((temp_.path() / "bin/zenity").c_str(), 0755);
  ScopedVariable path("PATH", (temp_.path() / "bin").string() + ":" + std::getenv("PATH"));
  ScopedVariable driver("SDL_FILE_DIALOG_DRIVER", "zenity");
  const struct {
    const char* answer;
    std::optional<std::string> folder;
    const char* said;
  } cases[] = {
      {"path", "/chosen/gämes", ""},
      {"cancel", std::nullopt, ""},
      {"fail", std::nullopt, "no folder panel: "},
  };
  for (const auto& c : cases) {
    temp_.write("answer", c.answer);
    testing::internal::CaptureStderr();
    const std::optional<std::string> folder =
        studio::pick_folder(window_, "Choose a games folder: one with a folder for each game", "Open");
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(folder, c.folder) << c.answer;
    EXPECT_TRUE(said.starts_with(c.said) && (said.empty() == std::string_view(c.said).empty()))
        << c.answer << ": " << said;
    const std::string asked = temp_.read("asked");
    EXPECT_TRUE(asked.contains("--directory")) << asked;
    EXPECT_TRUE(asked.contains("Choose a games folder: one with a folder for each game")) << asked;
    EXPECT_FALSE(asked.contains("--ok-label")) << asked;
  }
  EXPECT_EQ(studio::pick_folder(nullptr, "no window", "Open"), std::nullopt);
}

TEST_F(StudioDesktop, TextGoesBothWaysThroughTheXClipboard) {
  ASSERT_TRUE(studio::set_clipboard_text("copied ✓\nline two"));
  EXPECT_EQ(served("timeout 30 xclip -selection clipboard -o"), "copied ✓\nline two");
  ASSERT_TRUE(studio::set_clipboard_text(""));
  EXPECT_EQ(served("timeout 30 xclip -selection clipboard -o"), "");

  // xclip takes the clipboard from a child of its own: wait until it serves, and until SDL has
  // heard that the clipboard isn't ours any more.
  const auto taken_by_xclip = [](const std::string& target, const std::string& holding) {
    for (int tries = 0; tries < 100 && !served("timeout 30 xclip -selection clipboard -o -t " + target).contains(holding);
         ++tries) {
      SDL_Delay(20);
    }
    for (int i = 0; i < 10; ++i) {
      SDL_PumpEvents();
      SDL_Delay(5);
    }
  };
  output_of("printf 'ab\\377c' | xclip -selection clipboard -i >/dev/null 2>&1");
  taken_by_xclip("UTF8_STRING", "ab");
  EXPECT_EQ(studio::clipboard_text(), "ab\xef\xbf\xbd" "c");
  temp_.write("picture.png", "\x89PNG\r\n");
  output_of(common::format("xclip -selection clipboard -t image/png -i {} >/dev/null 2>&1",
                        (temp_.path() / "picture.png").string()));
  taken_by_xclip("TARGETS", "image/png");
  EXPECT_EQ(studio::clipboard_text(), std::nullopt);
}

}  // namespace

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "common/format.h"
#include "support/command_output.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// The fixture games folder: one page ("box") that draws a turning block with Mur3D, plays a
// tone, sets a tier and writes one warning.
const fs::path kBoxGames = fs::path(KESTRUNE_SOURCE_DIR) / "tests/bin/games";

struct Ran {
  int code = -1;
  std::string out;  // standard output
  std::string err;  // standard error
};

class PlayerWindow : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under tests/support/with-display.sh";
    std::string pattern = (fs::temp_directory_path() / "kestrune-player-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Plays the box with the arguments (paths made here: no shell words in them), the kept values
  // in the test's own folder and SDL's dummy sound driver.
  Ran play(const std::string& arguments) {
    const fs::path out = dir_ / "out.txt", err = dir_ / "err.txt";
    const std::string command =
        common::format("SDL_AUDIO_DRIVER=dummy {}/kestrune --games {} --game box --store {} --size 640x360 {} >{} 2>{}",
                    KESTRUNE_BINARY_DIR, kBoxGames.string(), (dir_ / "box.kept").string(), arguments, out.string(),
                    err.string());
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file_text(out), read_file_text(err)};
  }

  // Both outputs into one file, in the order they were written.
  std::string play_into_one(const std::string& arguments) {
    const fs::path both = dir_ / "both.txt";
    const std::string command =
        common::format("SDL_AUDIO_DRIVER=dummy {}/kestrune --games {} --game box --store {} --size 640x360 {} >{} 2>&1",
                    KESTRUNE_BINARY_DIR, kBoxGames.string(), (dir_ / "box.kept").string(), arguments, both.string());
    EXPECT_EQ(std::system(command.c_str()), 0);
    return read_file_text(both);
  }

  // What python3 prints for a short script given the file.
  static std::string python(const std::string& script, const fs::path& file) {
    return command_output(common::format("python3 -c '{}' {}", script, file.string()));
  }

  fs::path dir_;
};

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return lines;
}

TEST_F(PlayerWindow, PlaysAPageThenSavesItsShotAndWhatItPlayed) {
  const fs::path shot = dir_ / "shot.png", heard = dir_ / "heard.wav";
  const Ran ran = play(common::format("--shot {} --after 3 --hear {}", shot.string(), heard.string()));
  ASSERT_EQ(ran.code, 0) << ran.out << ran.err;

  const std::vector<std::string> lines = lines_of(ran.out);
  const std::regex start(common::format(R"(box in Kestrune: .+ \(.+\), the window 640×360 at 1×, kept in {})",
                                     (dir_ / "box.kept").string()));
  const std::regex status(R"(box · Kestrune · \d+ fps · the page's work \d+\.\d ms · high)");
  const std::regex saved(common::format(R"(saved {} \(640×360\))", shot.string()));
  const std::regex played(common::format(R"(heard {} \(\d+\.\d s at \d+ samples a second\))", heard.string()));
  auto index_of = [&](const std::regex& pattern) {
    for (size_t i = 0; i < lines.size(); ++i) {
      if (std::regex_match(lines[i], pattern)) return static_cast<int>(i);
    }
    return -1;
  };
  size_t statuses = 0;
  for (const std::string& line : lines) statuses += std::regex_match(line, status) ? 1 : 0;
  const int start_at = index_of(start), saved_at = index_of(saved), heard_at = index_of(played);
  ASSERT_GE(start_at, 0) << ran.out;
  EXPECT_GE(statuses, 1u) << ran.out;
  EXPECT_GT(index_of(status), start_at) << ran.out;
  ASSERT_GE(saved_at, 0) << ran.out;
  ASSERT_GE(heard_at, 0) << ran.out;
  EXPECT_LT(saved_at, heard_at) << ran.out;
  EXPECT_EQ(ran.err.find("[page error]"), std::string::npos) << ran.err;
  EXPECT_NE(ran.err.find("[page warn] the box is ready\n"), std::string::npos) << ran.err;

  // The shot read back by PIL: its size, several colours with none filling nine tenths of it, and
  // the green block in the middle, where the camera looks.
  EXPECT_EQ(python("import sys; from PIL import Image; i = Image.open(sys.argv[1]); i.load(); "
                   "c = i.getcolors(1 << 20); r, g, b = i.getpixel((320, 180)); "
                   "print(i.size[0], i.size[1], i.mode, len(c) >= 4, max(c)[0] < 0.9 * 640 * 360, g > r and g > b)",
                   shot),
            "640 360 RGB True True True\n");
  // The recording read back by Python's wave: 16-bit stereo, at least the 2 s before the shot, and the
  // tone in it (a 0.2 gain: peaks near 0.2 of full scale).
  EXPECT_EQ(python("import sys, wave, array; w = wave.open(sys.argv[1]); "
                   "s = array.array(\"h\", w.readframes(w.getnframes())); "
                   "print(w.getnchannels(), w.getsampwidth(), w.getnframes() > 2 * w.getframerate(), "
                   "5000 < max(s) < 8000)",
                   heard),
            "2 2 True True\n");
}

// The page opens and ticks for the first time beside the GPU's making, yet what it wrote meanwhile
// (its warning as it opened) comes out after the start line, as the first frame's.
TEST_F(PlayerWindow, WhatThePageWroteAsItOpenedComesAfterTheStartLine) {
  const std::string both = play_into_one(common::format("--shot {} --after 0", (dir_ / "shot.png").string()));
  const size_t start = both.find("box in Kestrune: "), warned = both.find("[page warn] the box is ready");
  ASSERT_NE(start, std::string::npos) << both;
  ASSERT_NE(warned, std::string::npos) << both;
  EXPECT_LT(start, warned) << both;
  EXPECT_NE(both.find("saved "), std::string::npos) << both;
}

TEST_F(PlayerWindow, AShotIntoAMissingFolderFailsAfterTheRecordingIsWritten) {
  const fs::path shot = dir_ / "missing/shot.png", heard = dir_ / "heard.wav";
  const Ran ran = play(common::format("--shot {} --after 0 --hear {}", shot.string(), heard.string()));
  EXPECT_EQ(ran.code, 1);
  EXPECT_EQ(ran.out.find("saved "), std::string::npos) << ran.out;
  EXPECT_NE(ran.out.find(common::format("heard {} (", heard.string())), std::string::npos) << ran.out;
  EXPECT_TRUE(fs::exists(heard));
  EXPECT_NE(ran.err.find(common::format("kestrune: {}: No such file or directory\n", shot.string())), std::string::npos)
      << ran.err;
  EXPECT_FALSE(fs::exists(dir_ / "missing"));
}

TEST_F(PlayerWindow, MutedTheRecordingIsNeitherWrittenNorSaid) {
  const fs::path shot = dir_ / "shot.png", heard = dir_ / "heard.wav";
  const Ran ran = play(common::format("--mute --shot {} --after 0 --hear {}", shot.string(), heard.string()));
  ASSERT_EQ(ran.code, 0) << ran.err;
  EXPECT_EQ(ran.out.find("heard"), std::string::npos) << ran.out;
  EXPECT_FALSE(fs::exists(heard));
  EXPECT_NE(ran.out.find(common::format("saved {} (640×360)\n", shot.string())), std::string::npos) << ran.out;
}

TEST_F(PlayerWindow, AGameThatIsntThereEndsWithThePagesError) {
  const Ran ran = play("--game nowhere --mute");
  EXPECT_EQ(ran.code, 1);
  EXPECT_NE(ran.err.find(common::format("kestrune: {}: No such file or directory\n", (kBoxGames / "nowhere/index.html").string())),
            std::string::npos)
      << ran.err;
  EXPECT_EQ(ran.out.find("in Kestrune:"), std::string::npos) << ran.out;
}

}  // namespace

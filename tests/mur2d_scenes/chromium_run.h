// Running tests/mur2d_scenes/chromium.cjs: Debian's Chromium draws Mur2D pages and writes their game
// canvas as binary PPM files. Both node and chromium must be on the path (they are in the build root).
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace chromium_run {

struct Picture {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> rgb;  // rows from the top
};

inline bool available() {
  return std::system("command -v node >/dev/null 2>&1 && command -v chromium >/dev/null 2>&1") == 0;
}

// Runs the script with its arguments; true when it ended well.
inline bool run(const std::vector<std::string>& args) {
  std::string command = "node '" KESTRUNE_SOURCE_DIR "/tests/mur2d_scenes/chromium.cjs'";
  for (const std::string& a : args) command += " '" + a + "'";
  return std::system(command.c_str()) == 0;
}

// A binary PPM as the script writes it: "P6\n<w> <h>\n255\n" and the rows top-down.
inline Picture read_ppm(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  unsigned width = 0, height = 0, top = 0;
  in >> magic >> width >> height >> top;
  in.get();
  Picture picture{width, height, std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {})};
  if (magic != "P6" || top != 255 || picture.rgb.size() != std::size_t{width} * height * 3) return {};
  return picture;
}

}  // namespace chromium_run

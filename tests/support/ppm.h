// Binary PPM pictures as the Chromium scripts write them: "P6\n<w> <h>\n255\n" and RGB rows from the top.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

struct RgbPicture {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
};

// The picture, or an empty one when the file is not such a picture.
inline RgbPicture read_ppm(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  unsigned width = 0, height = 0, top = 0;
  in >> magic >> width >> height >> top;
  in.get();
  RgbPicture picture{width, height, std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {})};
  if (magic != "P6" || top != 255 || picture.rgb.size() != std::size_t{width} * height * 3) return {};
  return picture;
}

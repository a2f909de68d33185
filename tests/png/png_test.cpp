/*
 * Tests the PNG encoder from the inside out. A single pixel is compared byte for byte, larger
 * pictures have their zlib stream walked block by block, and bad input must give an error or stop
 * the process. Finally pngcheck and a Python script using PIL read written files back, so both
 * must be installed where the tests run. The same generated pattern feeds the block and decoder
 * tests.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/files.h"
#include "common/format.h"
#include "png/png.h"
#include "support/temp_folder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A picture whose every pixel differs from its neighbours, so a shifted row shows.
Bytes pattern(std::uint32_t width, std::uint32_t height) {
  // The Python script in the last test repeats these three formulas, so change both together. The
  // casts keep the low 8 bits, as the script's & 255 does.
  Bytes rgb;
  rgb.reserve(std::size_t{width} * height * 3);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      rgb.push_back(static_cast<std::uint8_t>(x * 7 + y * 3));
      rgb.push_back(static_cast<std::uint8_t>(x * y));
      rgb.push_back(static_cast<std::uint8_t>(x + y * 11));
    }
  }
  return rgb;
}

// PNG stores its numbers with the high byte first. Widening before the shift matters: a byte of
// 128 or more shifted by 24 would not fit a signed int.
std::uint32_t u32_at(const Bytes& bytes, std::size_t at) {
  return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 | std::uint32_t{bytes[at + 2]} << 8 |
         bytes[at + 3];
}

// The IDAT chunk's data (the zlib stream): signature 8 bytes, IHDR 25, then IDAT.
Bytes idat_of(const Bytes& file) {
  // IHDR's 25 bytes are length 4, type 4, data 13 and CRC 4. This offset is IDAT's length field,
  // so its type is 4 further on and its data 8.
  const std::size_t at = 8 + 25;
  EXPECT_EQ(std::string(file.begin() + at + 4, file.begin() + at + 8), "IDAT");
  const std::uint32_t length = u32_at(file, at);
  return Bytes(file.begin() + static_cast<std::ptrdiff_t>(at + 8),
               file.begin() + static_cast<std::ptrdiff_t>(at + 8 + length));
}

// One uncompressed deflate block: the count of data bytes without the 5-byte header, and whether
// the final flag is set.
struct StoredBlock {
  std::size_t length;
  bool last;
};

// Walks the stored blocks of a zlib stream, checking each NLEN.
std::vector<StoredBlock> blocks_of(const Bytes& zlib) {
  std::vector<StoredBlock> blocks;
  // Skips the two-byte zlib header.
  std::size_t at = 2;
  while (at + 5 <= zlib.size()) {
    // Deflate puts the low byte first, unlike the PNG chunk around it. The second field is the
    // length's bitwise complement, so the two XOR to 0xffff.
    const std::size_t length = zlib[at + 1] | std::size_t{zlib[at + 2]} << 8;
    const std::size_t complement = zlib[at + 3] | std::size_t{zlib[at + 4]} << 8;
    EXPECT_EQ(length ^ complement, 0xffffu);
    blocks.push_back({length, zlib[at] == 1});
    // The header byte holds the final flag in its lowest bit and zeros for the stored type, so 0
    // and 1 are the two possible values.
    EXPECT_TRUE(zlib[at] == 0 || zlib[at] == 1);
    at += 5 + length;
    if (blocks.back().last) break;
  }
  // Also catches a walk that ran off the end through a wrong length, or bytes left after the final
  // block.
  EXPECT_EQ(at + 4, zlib.size());  // the Adler-32 ends the stream
  return blocks;
}

// Gives the command's exit code, or -1 if it didn't exit normally, such as when a signal ended it.
// A program the shell can't find gives 127, which fails the test too.
int run(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Png, OneRedPixel) {
  const Bytes file = png::encode_rgb(1, 1, Bytes{255, 0, 0}).value();
  const Bytes signature = {137, 80, 78, 71, 13, 10, 26, 10};
  EXPECT_TRUE(std::equal(signature.begin(), signature.end(), file.begin()));
  // Adler-32 of 00 FF 00 00: a = 256, b = 769.
  const Bytes zlib = {0x78, 0x01, 0x01, 0x04, 0x00, 0xFB, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0x03, 0x01, 0x01, 0x00};
  // In order: zlib header 78 01, final stored block 01, length 4 and its complement FB FF, the
  // row's filter byte 00, the pixel FF 00 00, and the checksum 769 then 256 as 03 01 01 00.
  EXPECT_EQ(idat_of(file), zlib);
  // IHDR: 13 bytes of width 1, height 1, 8-bit RGB; its CRC as every PNG reader computes it.
  const Bytes ihdr = {0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0, 0, 1, 0, 0, 0, 1, 8, 2, 0, 0, 0, 0x90, 0x77, 0x53, 0xDE};
  EXPECT_TRUE(std::equal(ihdr.begin(), ihdr.end(), file.begin() + 8));
  const Bytes iend = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
  EXPECT_TRUE(std::equal(iend.begin(), iend.end(), file.end() - 12));
  // The two 12s are IDAT's length, type and CRC, and the whole empty IEND chunk.
  EXPECT_EQ(file.size(), 8 + 25 + 12 + zlib.size() + 12);
}

struct BoundaryCase {
  std::uint32_t width, height;
  std::vector<std::size_t> blocks;
};

TEST(Png, StoredBlocksEndAt65535Bytes) {
  // Each row has a filter byte before its pixels, hence the + 1. The first case fills a block
  // exactly and must not be followed by an empty one; the second spills a single byte into a new
  // block.
  const BoundaryCase cases[] = {
      {1456, 15, {65'535}},                                // (1456 × 3 + 1) × 15 = 65,535
      {21'845, 1, {65'535, 1}},                            // 21,845 × 3 + 1 = 65,536
      // 720 × 3,841 = 2,765,520 bytes: 42 whole blocks and 13,050 bytes.
      {1280, 720, [] {
         std::vector<std::size_t> blocks(42, 65'535);
         blocks.push_back(13'050);
         return blocks;
       }()},
  };
  for (const BoundaryCase& c : cases) {
    const Bytes file = png::encode_rgb(c.width, c.height, pattern(c.width, c.height)).value();
    const std::vector<StoredBlock> blocks = blocks_of(idat_of(file));
    std::vector<std::size_t> lengths;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
      lengths.push_back(blocks[i].length);
      // The final flag belongs on the last block alone; a decoder stops at the first one it meets.
      EXPECT_EQ(blocks[i].last, i + 1 == blocks.size());
    }
    EXPECT_EQ(lengths, c.blocks) << c.width << "x" << c.height;
  }
}

TEST(Png, ZeroSideIsAnErrorNotAFile) {
  for (const auto& [width, height] : {std::pair{0u, 0u}, {0u, 5u}, {5u, 0u}}) {
    // No bytes is the right count for a side of 0, so the error comes from the size and not from a
    // wrong count.
    const auto file = png::encode_rgb(width, height, {});
    ASSERT_FALSE(file);
    EXPECT_EQ(file.error(), common::format("a picture of {}×{} pixels has no PNG (a side of 0)", width, height));
  }
}

TEST(PngDeathTest, WrongByteCountStops) {
  const Bytes three(3);
  EXPECT_DEATH((void)png::encode_rgb(2, 1, three), "rgb must be width × height × 3 bytes");
  // The sizes are chosen for overflow: in 32 bits 0xffffffff squared is 1, times 3 is 3, which
  // would match the three bytes given. The count must be checked without wrapping.
  EXPECT_DEATH((void)png::encode_rgb(0xffff'ffffu, 0xffff'ffffu, three), "rgb must be width × height × 3 bytes");
}

// Debian's pngcheck checks the chunks, CRCs and zlib stream; PIL decodes the pixels, which must
// be the ones given.
TEST(Png, RealDecodersReadThePixelsBack) {
  const TempFolder temporary;
  const std::filesystem::path& folder = temporary.path();
  const std::filesystem::path script = folder / "same.py";
  // The stream is a temporary, so the script is flushed and closed at the end of this statement,
  // before Python opens it.
  std::ofstream(script) << R"(import sys
from PIL import Image
path, w, h = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
image = Image.open(path)
assert image.mode == "RGB" and image.size == (w, h), (image.mode, image.size)
want = bytearray()
for y in range(h):
    for x in range(w):
        want += bytes([(x * 7 + y * 3) & 255, (x * y) & 255, (x + y * 11) & 255])
assert image.tobytes() == bytes(want), "pixels differ"
)";
  // Includes the sizes of the block test, so the block boundaries are also read by real decoders.
  const std::pair<std::uint32_t, std::uint32_t> sizes[] = {{1, 1}, {1456, 15}, {21'845, 1}, {1280, 720}, {3, 7}};
  for (const auto& [width, height] : sizes) {
    const std::filesystem::path path = folder / common::format("{}x{}.png", width, height);
    ASSERT_TRUE(common::write_file_atomically(path, png::encode_rgb(width, height, pattern(width, height)).value()));
    EXPECT_EQ(run(common::format("pngcheck -q '{}'", path.string())), 0) << path;
    // A failed assert in the script makes Python exit with a code other than 0.
    EXPECT_EQ(run(common::format("python3 '{}' '{}' {} {}", script.string(), path.string(), width, height)), 0)
        << path;
  }
}

}  // namespace

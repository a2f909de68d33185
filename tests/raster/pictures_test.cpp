// Pictures drawn nearest at whole places (raster::draw_picture): each device pixel inside the
// destination takes the source pixel its centre falls in, laid by source-over or taken out by
// destination-out, worked out here
// plainly in whole numbers, over a table of scales (the rows and columns a source pixel spans),
// places past every edge of the store, clips and sources of opaque, clear and see-through pixels,
// in every instruction set, on one thread and split into bands.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "band_settings.h"
#include "raster/bands.h"
#include "raster/instruction_sets.h"
#include "raster/raster.h"
#include "random_calls.h"

namespace pictures_test {
namespace {

namespace px = raster;
using raster::InstructionSet;

constexpr std::uint32_t kWidth = 71, kHeight = 53;
constexpr std::int64_t kSheetWidth = 40, kSheetHeight = 14;

// A sheet of opaque pixels but for row 9 (one clear pixel at column 21), row 10 (one see-through
// pixel at column 3), row 11 (all see-through) and row 13 (clear but its last pixel, opaque).
std::vector<std::uint8_t> sheet() {
  random_calls::Maker make(5);
  std::vector<std::uint8_t> bytes = make.pixels(kSheetWidth, kSheetHeight, true);
  const auto at = [&](std::int64_t x, std::int64_t y) { return bytes.data() + (y * kSheetWidth + x) * 4; };
  std::fill_n(at(21, 9), 4, 0);
  const std::uint8_t see_through[4] = {40, 10, 60, 90};
  std::copy_n(see_through, 4, at(3, 10));
  for (std::int64_t x = 0; x < kSheetWidth; ++x) std::copy_n(see_through, 4, at(x, 11));
  std::fill_n(at(0, 13), (kSheetWidth - 1) * 4, 0);
  return bytes;
}

// A source byte s of a pixel of alpha a laid over the byte d: s + d (255 - a) / 255 rounded (never
// a half), at most 255.
std::uint8_t over_byte(unsigned s, unsigned d, unsigned a) {
  return static_cast<std::uint8_t>(std::min(255u, s + (2 * d * (255 - a) + 255) / 510));
}

// A nearest picture: the source's sw × sh pixels from (sx, sy) drawn dw × dh at (dx, dy), all
// whole, under a clip (none: the whole store).
struct Drawn {
  std::string name;
  std::int64_t sx, sy, sw, sh, dx, dy, dw, dh;
};

// The store as the picture leaves it, pixel by pixel: a pixel whose centre x + 1/2 lies inside
// takes source column sx + floor((x + 1/2 - dx) sw / dw), and row alike.
std::vector<std::uint8_t> drawn_plainly(std::vector<std::uint8_t> store, const std::vector<std::uint8_t>& source,
                                        const Drawn& d, const px::Clip* clip, bool opaque, px::Op op) {
  for (std::int64_t y = std::max<std::int64_t>(d.dy, 0); y < std::min<std::int64_t>(d.dy + d.dh, kHeight); ++y) {
    for (std::int64_t x = std::max<std::int64_t>(d.dx, 0); x < std::min<std::int64_t>(d.dx + d.dw, kWidth); ++x) {
      if (clip != nullptr && (x < clip->x0 || x >= clip->x1 || y < clip->y0 || y >= clip->y1 ||
                              (!clip->mask.empty() && clip->shares(y)[x - clip->x0] == 0))) {
        continue;
      }
      const std::int64_t column = d.sx + (2 * (x - d.dx) + 1) * d.sw / (2 * d.dw);
      const std::int64_t row = d.sy + (2 * (y - d.dy) + 1) * d.sh / (2 * d.dh);
      const std::uint8_t* s = source.data() + (row * kSheetWidth + column) * 4;
      std::uint8_t* p = store.data() + (y * kWidth + x) * 4;
      // (destination-out leaves each byte what source-over leaves of it under a black pixel)
      for (int c = 0; c < 3; ++c) p[c] = over_byte(op == px::Op::out ? 0 : s[c], p[c], s[3]);
      p[3] = opaque ? 255 : over_byte(op == px::Op::out ? 0 : s[3], p[3], s[3]);
    }
  }
  return store;
}

// Where two stores first differ ("" where they are alike).
std::string first_unlike(const std::vector<std::uint8_t>& got, const std::vector<std::uint8_t>& want) {
  for (std::size_t i = 0; i < got.size(); ++i) {
    if (got[i] != want[i]) {
      return testing::PrintToString(i / 4 % kWidth) + ", " + testing::PrintToString(i / 4 / kWidth) + " channel " +
             testing::PrintToString(i % 4) + ": " + testing::PrintToString(+got[i]) + " where " +
             testing::PrintToString(+want[i]) + " is due";
    }
  }
  return "";
}

std::vector<InstructionSet> every_set() {
  std::vector<InstructionSet> sets;
  for (int t = 0; t <= static_cast<int>(raster::best_instruction_set()); ++t) sets.push_back(static_cast<InstructionSet>(t));
  return sets;
}

TEST(RasterPictures, NearestPicturesAtWholePlacesLayEachPixelsNearestSourcePixel) {
  const std::vector<std::uint8_t> source = sheet();
  // Scales whose places the doubles find exactly: a source pixel over 1, 2, 3, 4 and 5 device
  // pixels, and two source pixels over one.
  const Drawn kDrawn[] = {
      {"a tile twice its size", 16, 0, 16, 8, 5, 3, 32, 16},
      {"a tile twice its size past the left and top", 0, 0, 16, 14, -7, -9, 32, 28},
      {"a tile twice its size past the right and bottom", 24, 0, 16, 14, 50, 30, 32, 28},
      {"the sheet three times as tall", 0, 0, 40, 14, 2, 1, 40, 42},
      {"the sheet twice as wide", 0, 0, 40, 14, -3, 4, 80, 14},
      {"rows of see-through pixels three times their size", 0, 8, 20, 6, 1, 2, 60, 18},
      {"the see-through row and those by it five times their size", 0, 10, 14, 3, 3, 1, 70, 15},
      {"a tile four times its size", 20, 2, 16, 12, -5, 0, 64, 48},
      {"a tile whose last column holds the clear pixel, twice its size", 6, 7, 16, 4, 9, 8, 32, 8},
      {"fifteen columns, the last holding the clear pixel, twice their size", 7, 7, 15, 4, 9, 8, 30, 8},
      {"a tile whose first column holds the see-through pixel, three times its size", 3, 8, 16, 4, 0, 0, 48, 12},
      {"the last rows, clear but a pixel, twice their size", 30, 12, 10, 2, 40, 40, 20, 4},
      {"the sheet twice as wide and half as tall", 0, 0, 40, 14, 0, 20, 80, 7},
      {"a tile 1:1", 4, 4, 8, 8, 10, 10, 8, 8},
  };
  const auto box = [](std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1) {
    px::Clip c;
    c.x0 = x0, c.y0 = y0, c.x1 = x1, c.y1 = y1;
    return c;
  };
  const px::Clip rectangle = box(6, 5, 60, 31);
  // a mask sharing every pixel whole or not at all, in columns and rows of both
  px::Clip mask = box(3, 2, 66, 50);
  for (std::int64_t y = mask.y0; y < mask.y1; ++y) {
    for (std::int64_t x = mask.x0; x < mask.x1; ++x) mask.mask.push_back((x / 3 + y / 5) % 2 ? 255 : 0);
  }
  const px::Clip* const kClips[] = {nullptr, &rectangle, &mask};
  px::BandsHold hold;
  px::set_band_waits_for_worker(true);
  for (const InstructionSet set : every_set()) {
    const px::InstructionSetForced forced(set);
    for (const px::Op op : {px::Op::over, px::Op::out})
    for (const bool opaque : {false, true}) {
      random_calls::Maker make(opaque ? 3 : 4);
      const std::vector<std::uint8_t> under = make.pixels(kWidth, kHeight, opaque);
      for (const Drawn& d : kDrawn) {
        for (const px::Clip* clip : kClips) {
          for (const std::int64_t threshold : {band_settings::kNever, std::int64_t{0}}) {
            SCOPED_TRACE(testing::Message() << d.name << (clip == &rectangle ? ", clipped" : clip == &mask ? ", masked" : "")
                                            << (op == px::Op::out ? ", destination-out" : "") << (opaque ? ", opaque" : "")
                                            << (threshold == 0 ? ", in bands" : "")
                                            << ", instruction set " << static_cast<int>(set));
            const band_settings::Threshold bands(threshold);
            std::vector<std::uint8_t> bytes = under;
            const auto dd = [](std::int64_t v) { return static_cast<double>(v); };
            const px::Picture pic{.sx = dd(d.sx), .sy = dd(d.sy), .sw = dd(d.sw), .sh = dd(d.sh), .dx = dd(d.dx),
                                  .dy = dd(d.dy), .dw = dd(d.dw), .dh = dd(d.dh), .m = {1, 0, 0, 1, 0, 0},
                                  .inv = {1, 0, 0, 1, 0, 0}, .smooth = false};
            px::draw_picture({bytes, kWidth, kHeight, opaque, clip}, source, kSheetWidth, kSheetHeight, pic, {op, 1});
            ASSERT_EQ(first_unlike(bytes, drawn_plainly(under, source, d, clip, opaque, op)), "");
          }
        }
      }
    }
  }
  px::set_band_waits_for_worker(false);
}

}  // namespace
}  // namespace pictures_test

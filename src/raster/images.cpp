// Pixels read and written whole: getImageData, putImageData and the picture the GPU is given.
#include "raster/raster.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "raster/avx2.h"
#include "raster/bands.h"
#include "raster/steps.h"
#include "raster/instruction_sets.h"

namespace raster {
namespace {

// Every byte the pixel readers and writers can make, worked out once by the same arithmetic:
// indexed by alpha × 256 + colour byte.
struct Tables {
  std::array<std::uint8_t, 65536> read{};      // getImageData: c · 255 / a, the store's rounding
  std::array<std::uint8_t, 65536> write{};     // putImageData: c · a / 255, the store's rounding
  std::array<std::uint8_t, 65536> straight{};  // the GPU's picture: min(255, trunc(c · 255 / a + 0.5))
};

const Tables& tables() {
  static const Tables kMade = [] {
    Tables t;
    for (int a = 0; a < 256; ++a) {
      for (int c = 0; c < 256; ++c) {
        const std::size_t i = static_cast<std::size_t>(a * 256 + c);
        t.write[i] = clamped(c * static_cast<double>(a) / 255);
        if (a == 0) continue;
        t.read[i] = clamped(c * 255.0 / a);
        t.straight[i] = static_cast<std::uint8_t>(std::min(255.0, std::trunc(c * 255.0 / a + 0.5)));
      }
    }
    return t;
  }();
  return kMade;
}

// The rows of a w × h image placed at (x, y) that lie on the store (none where the store's or the
// image's sizes and bytes don't agree), drawn in bands where what is read and what is written lie
// apart: row(j, i0, i1, at_store, at_image) for image row j, its pixels i0 <= i < i1 that lie on
// the store, and where its pixel 0 is in the store's bytes and in the image's (offsets, not
// pointers, until a pixel: x may be left of the store).
template <class Row>
void each_row_on_store(const Store& store, std::span<const std::uint8_t> image, std::uint32_t image_width,
                       std::uint32_t image_height, std::int64_t x, std::int64_t y, const Row& row) {
  if (!usable(store) || std::uint64_t{image_width} * image_height * 4 > image.size()) return;
  const auto W = static_cast<std::int64_t>(store.width), H = static_cast<std::int64_t>(store.height);
  const std::int64_t band_size = band_pixels(std::int64_t{image_width} * image_height, store.bytes, image);
  in_bands(0, image_height, band_size, [&](std::int64_t from_row, std::int64_t to_row) {
    for (std::int64_t j = from_row; j < to_row; ++j) {
      const std::int64_t sy = y + j;
      if (sy < 0 || sy >= H) continue;
      const std::int64_t i0 = std::max<std::int64_t>(0, -x), i1 = std::min<std::int64_t>(image_width, W - x);
      if (i0 >= i1) continue;
      row(j, i0, i1, (sy * W + x) * 4, j * image_width * 4);
    }
  });
}

}  // namespace

void read_image(const Store& store, std::span<std::uint8_t> image, std::uint32_t image_width,
                std::uint32_t image_height, std::int64_t x, std::int64_t y) {
  const std::uint8_t* read = tables().read.data();
  each_row_on_store(store, image, image_width, image_height, x, y,
                    [&](std::int64_t, std::int64_t i0, std::int64_t i1, std::int64_t from, std::int64_t to) {
    kernels().read_row(store.bytes.data() + (from + i0 * 4), image.data() + (to + i0 * 4), i1 - i0, read);
  });
}

void write_image(const Store& store, std::span<const std::uint8_t> image, std::uint32_t image_width,
                 std::uint32_t image_height, std::int64_t x, std::int64_t y) {
  const std::uint8_t* write = tables().write.data();
  each_row_on_store(store, image, image_width, image_height, x, y,
                    [&](std::int64_t, std::int64_t i0, std::int64_t i1, std::int64_t to, std::int64_t from) {
    kernels().write_row(image.data() + (from + i0 * 4), store.bytes.data() + (to + i0 * 4), i1 - i0, store.opaque, write);
  });
}

namespace {

// The store made straight into `out`, its colour bytes red first or, with `bgra`, blue first.
void straight_in_order(std::span<const std::uint8_t> store, std::span<std::uint8_t> out, bool opaque, bool bgra) {
  const std::size_t n = std::min(store.size(), out.size()) / 4 * 4;
  const std::uint8_t* in = store.data();
  std::uint8_t* to = out.data();
  const std::uint8_t* table = tables().straight.data();
  kernels().straight(in, to, n, opaque, bgra, table);
}

}  // namespace

void straight_rgba(std::span<const std::uint8_t> store, std::span<std::uint8_t> out, bool opaque) {
  straight_in_order(store, out, opaque, false);
}

void straight_bgra(std::span<const std::uint8_t> store, std::span<std::uint8_t> out, bool opaque) {
  straight_in_order(store, out, opaque, true);
}

void trade_red_and_blue(std::span<const std::uint8_t> from, std::span<std::uint8_t> to) {
  // Whole 32-bit pixels, a loop the compiler makes wide.
  const std::size_t pixels = std::min(from.size(), to.size()) / 4;
  for (std::size_t k = 0; k < pixels; ++k) {
    std::uint32_t p;
    std::memcpy(&p, from.data() + k * 4, 4);
    p = (p & 0xff00ff00u) | ((p >> 16) & 0xffu) | ((p & 0xffu) << 16);
    std::memcpy(to.data() + k * 4, &p, 4);
  }
}

}  // namespace raster

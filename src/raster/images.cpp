// Pixels read and written whole: getImageData, putImageData and the picture the GPU is given.
#include "raster/raster.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "raster/avx2.h"
#include "raster/bands.h"
#include "raster/steps.h"

#if defined(__SSE2__)
#include "raster/sse2.h"
#endif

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

#if defined(__SSE2__)
// Four straight pixels premultiplied as the write table does it: c · a / 255 rounded to nearest
// (c · a / 255 is never halfway, so that is the exact (t + (t >> 8)) >> 8 with t = c · a + 128),
// alpha kept.
inline __m128i premultiplied(__m128i four) {
  const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi16(128);
  const auto times_alpha = [&](__m128i two) {
    const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(two, 0xff), 0xff);
    const __m128i t = _mm_add_epi16(_mm_mullo_epi16(two, alpha), half);
    return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
  };
  const __m128i made = _mm_packus_epi16(times_alpha(_mm_unpacklo_epi8(four, zero)),
                                        times_alpha(_mm_unpackhi_epi8(four, zero)));
  const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xff000000u));
  return _mm_or_si128(_mm_andnot_si128(alpha, made), _mm_and_si128(four, alpha));
}
#endif

// Pixel s's colour bytes through its alpha's row of a table (indexed by alpha × 256 + colour byte)
// into d, its alpha kept.
inline void through_table(const std::uint8_t* table, const std::uint8_t* s, std::uint8_t* d) {
  const std::uint8_t* t = table + s[3] * 256;
  d[0] = t[s[0]];
  d[1] = t[s[1]];
  d[2] = t[s[2]];
  d[3] = s[3];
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
    const auto one = [&](std::int64_t i) {
      const std::uint8_t* s = store.bytes.data() + (from + i * 4);
      std::uint8_t* d = image.data() + (to + i * 4);
      const std::uint8_t a = s[3];
      if (a == 255) {
        std::memcpy(d, s, 4);
      } else if (a != 0) {
        through_table(read, s, d);
      }
    };
    std::int64_t i = i0;
#if defined(__SSE2__)
    // A row of opaque pixels is read as it is stored; elsewhere four opaque pixels at a time.
    if (row_opaque(store.bytes.data() + (from + i0 * 4), i1 - i0)) {
      std::memcpy(image.data() + (to + i0 * 4), store.bytes.data() + (from + i0 * 4), static_cast<std::size_t>(i1 - i0) * 4);
      return;
    }
    for (; i + 4 <= i1; i += 4) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(store.bytes.data() + (from + i * 4)));
      if (all_opaque(v)) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(image.data() + (to + i * 4)), v);
      } else {
        for (std::int64_t k = i; k < i + 4; ++k) one(k);
      }
    }
#endif
    for (; i < i1; ++i) one(i);
  });
}

void write_image(const Store& store, std::span<const std::uint8_t> image, std::uint32_t image_width,
                 std::uint32_t image_height, std::int64_t x, std::int64_t y) {
  const std::uint8_t* write = tables().write.data();
  each_row_on_store(store, image, image_width, image_height, x, y,
                    [&](std::int64_t, std::int64_t i0, std::int64_t i1, std::int64_t to, std::int64_t from) {
    const auto one = [&](std::int64_t i) {
      const std::uint8_t* s = image.data() + (from + i * 4);
      std::uint8_t* d = store.bytes.data() + (to + i * 4);
      if (store.opaque) {
        d[0] = s[0];
        d[1] = s[1];
        d[2] = s[2];
        d[3] = 255;
        return;
      }
      through_table(write, s, d);
    };
    std::int64_t i = i0;
#if defined(__SSE2__)
    // Four pixels at a time: into an opaque store as they are with alpha set, else premultiplied.
    // A row of opaque pixels into a store with alpha is stored as it is.
    if (!store.opaque && row_opaque(image.data() + (from + i0 * 4), i1 - i0)) {
      std::memcpy(store.bytes.data() + (to + i0 * 4), image.data() + (from + i0 * 4), static_cast<std::size_t>(i1 - i0) * 4);
      return;
    }
    if (runs_avx2()) i += write_row_avx2(image.data() + (from + i * 4), store.bytes.data() + (to + i * 4), i1 - i, store.opaque);
    const __m128i set = _mm_set1_epi32(static_cast<int>(0xff000000u));
    const std::uint8_t* in = image.data();
    std::uint8_t* out = store.bytes.data();
    const auto four_at = [&](std::int64_t k) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + (from + k * 4))); };
    const auto put = [&](std::int64_t k, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(out + (to + k * 4)), v); };
    if (store.opaque) {
      for (; i + 4 <= i1; i += 4) put(i, _mm_or_si128(four_at(i), set));
    } else {
      for (; i + 4 <= i1; i += 4) {
        const __m128i v = four_at(i);
        put(i, all_opaque(v) ? v : premultiplied(v));
      }
    }
#endif
    for (; i < i1; ++i) one(i);
  });
}

namespace {

// The store made straight into `out`, its colour bytes red first or, with `bgra`, blue first.
void straight_in_order(std::span<const std::uint8_t> store, std::span<std::uint8_t> out, bool opaque, bool bgra) {
  const std::size_t n = std::min(store.size(), out.size()) / 4 * 4;
  const std::uint8_t* in = store.data();
  std::uint8_t* to = out.data();
  const std::uint8_t* table = tables().straight.data();
  if (runs_avx2()) {
    straight_avx2(in, to, n, opaque, bgra, table);
    return;
  }
  const auto one = [&](std::size_t i) { straight_pixel(in + i, to + i, table, opaque, bgra); };
  std::size_t i = 0;
#if defined(__SSE2__)
  // Four pixels at a time where each is opaque or clear: those keep their colour bytes (the first
  // and third traded in each pixel for blue first).
  const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xff000000u)), zero = _mm_setzero_si128();
  const __m128i set = opaque ? alpha : zero;
  const __m128i middle = _mm_set1_epi32(static_cast<int>(0xff00ff00u)), low = _mm_set1_epi32(0xff);
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    const __m128i a = _mm_and_si128(v, alpha);
    const __m128i plain = _mm_or_si128(_mm_cmpeq_epi32(a, alpha), _mm_cmpeq_epi32(a, zero));
    if (_mm_movemask_epi8(plain) == 0xffff) {
      __m128i made = _mm_or_si128(v, set);
      if (bgra) {
        made = _mm_or_si128(_mm_and_si128(made, middle),
                            _mm_or_si128(_mm_and_si128(_mm_srli_epi32(made, 16), low),
                                         _mm_slli_epi32(_mm_and_si128(made, low), 16)));
      }
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), made);
    } else {
      for (std::size_t k = i; k < i + 16; k += 4) one(k);
    }
  }
#endif
  for (; i < n; i += 4) one(i);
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

/*
 * Paints one opaque colour over the part of a window's picture outside a box, in the processor's
 * memory. A fill compares the picture and its surroundings with the last one, then paints
 * everything or just repairs the boxes reported as laid over it. It ends by emptying that list, so
 * boxes have to be reported after the fill they cover.
 */
#include "player/processor_around.h"

#include <algorithm>
#include <cstring>

#include <emmintrin.h>

namespace player {
namespace {

// `count` pixels from `at` set to `word`, four a store.
void fill_words(std::uint8_t* at, std::uint32_t count, std::uint32_t word) {
  const __m128i four = _mm_set1_epi32(static_cast<int>(word));
  std::uint32_t x = 0;
  for (; x + 4 <= count; x += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(at + std::size_t{x} * 4), four);
  for (; x < count; ++x) std::memcpy(at + std::size_t{x} * 4, &word, 4);
}

// The window's pixels within `within` but outside `box` set to `word`.
void fill_outside(const ProcessorWindow& window, const PixelBox& box, const PixelBox& within, std::uint32_t word) {
  const std::uint32_t left = within.left, right = std::min(within.right, window.width);
  const std::uint32_t bottom = std::min(within.bottom, window.height);
  if (left >= right) return;
  for (std::uint32_t y = within.top; y < bottom; ++y) {
    std::uint8_t* row = window.bytes + y * window.stride;
    if (y < box.top || y >= box.bottom) {
      fill_words(row + std::size_t{left} * 4, right - left, word);
      continue;
    }
    // A row through the box has two spans: a box from 160 to 1120 in a part from 0 to 1280 gets
    // 160 pixels on either side.
    if (left < box.left) fill_words(row + std::size_t{left} * 4, std::min(right, box.left) - left, word);
    // A part that begins right of the box starts at its own left edge.
    const std::uint32_t after = std::max(left, box.right);
    if (after < right) fill_words(row + std::size_t{after} * 4, right - after, word);
  }
}

}  // namespace

void ColourAround::fill(const ProcessorWindow& window, const PixelBox& box,
                        const std::array<std::uint8_t, 3>& colour) {
  const auto [r, g, b] = colour;
  const std::uint8_t pixel[4] = {window.blue_first ? b : r, g, window.blue_first ? r : b, 255};
  std::uint32_t word = 0;
  std::memcpy(&word, pixel, 4);
  const Kept now{.number = window.number,
                 .bytes = window.bytes,
                 .stride = window.stride,
                 .width = window.width,
                 .height = window.height,
                 .blue_first = window.blue_first,
                 .box = box,
                 .colour = colour};
  // Number 0 never matches, so such a picture is painted whole.
  if (window.number != 0 && kept_ == now) {
    for (const PixelBox& part : laid_) fill_outside(window, box, part, word);
  } else {
    fill_outside(window, box, {0, 0, window.width, window.height}, word);
    kept_ = now;
  }
  laid_.clear();
}

}  // namespace player

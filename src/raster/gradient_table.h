// Internal to raster: a gradient's table, named part by part.
//
// gradient_table (raster.h) fills a page's table of numbers (Paint::table): 1024 colours from offset
// 0 to 1 and, in a table of 5120 numbers or more, each colour's share of the pixel under it; a
// whole table (kFullGradientTable numbers) holds all of GradientTable, whose floats, words and bytes
// the AVX2 instruction set reads. The colours come first in every table and the shares next, so a table of
// 4096 or 5120 numbers is read as the first parts of one (colours_of, shares_of).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "raster/raster.h"

namespace raster {

// The colours of a table; a gradient's t finds the nearest of them, its index (table_index).
constexpr std::size_t kTable = 1024;

// The index of a pixel whose t is NaN: nothing is laid there.
constexpr std::uint16_t kNoIndex = 0xffff;

// A whole table. A pixel laid from its floats is worked out in floats (s + d · f with one
// rounding), and taken only where it is surely the double blend's byte: the float result strays
// from the exact one by less than 2^-14 for every channel below 256, so wherever it is farther than
// 2^-13 from halfway between two integers both round to the same one. Elsewhere the double blend
// lays the pixel.
struct GradientTable {
  double colours[kTable][4];  // r, g, b, a, premultiplied (each 0 … 255)
  double shares[kTable];      // 1 - a / 255: the share of the pixel under the colour that shows
  float float_colours[kTable][4];
  float float_shares[kTable];
  // Each colour as the four bytes it makes of a pixel it hides (its share 0: rounded as the store
  // rounds).
  std::uint32_t hiding_words[kTable];
  // Where 'lighter' can add a colour's hiding word to a pixel by bytes: d + s with d whole rounds
  // as s does (to its hiding word's byte) unless s lies within 2^-40 of halfway between two
  // integers, or outside 0 … 255; there the entry is 1, else 0.
  std::uint8_t near_halves[kTable];
  double all_hiding;  // 1 when every colour hides what is under it, else 0
};
static_assert(sizeof(GradientTable) == kFullGradientTable * sizeof(double));
static_assert(offsetof(GradientTable, shares) == kTable * 4 * sizeof(double));

// The whole table in `numbers`; null when they are fewer.
inline const GradientTable* whole_table(std::span<const double> numbers) {
  return numbers.size() >= kFullGradientTable ? reinterpret_cast<const GradientTable*>(numbers.data()) : nullptr;
}
inline GradientTable* whole_table(std::span<double> numbers) {
  return numbers.size() >= kFullGradientTable ? reinterpret_cast<GradientTable*>(numbers.data()) : nullptr;
}

// A table's colours (4 numbers an entry; the table has at least kTable × 4 numbers).
inline const double* colours_of(std::span<const double> numbers) { return numbers.data(); }

// A table's shares; null when it has fewer than kTable × 5 numbers.
inline const double* shares_of(std::span<const double> numbers) {
  return numbers.size() >= kTable * 5 ? numbers.data() + kTable * 4 : nullptr;
}

}  // namespace raster

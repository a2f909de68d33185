// The kit's sizes. Every size is a multiple of the interface scale s; a unit is s at text size 1.
#pragma once

#include <cstddef>

namespace ui {

// The interface scale: always within 1 to 5, whatever is written to it (NaN gives 2), so no
// size computed from it divides by zero.
class UiScale {
 public:
  static constexpr float kLeast = 1;
  static constexpr float kMost = 5;
  static constexpr float kDefault = 2;

  constexpr UiScale(float value = kDefault) : value_(held(value)) {}  // NOLINT: reads as a float
  constexpr UiScale& operator=(float value) {
    value_ = held(value);
    return *this;
  }
  constexpr UiScale& operator+=(float step) { return *this = value_ + step; }
  constexpr UiScale& operator-=(float step) { return *this = value_ - step; }
  constexpr operator float() const { return value_; }  // NOLINT

  static constexpr float held(float value) {
    if (value != value) return kDefault;
    return value < kLeast ? kLeast : value > kMost ? kMost : value;
  }

 private:
  float value_;
};

inline constexpr float kGlyphWidthUnits = 7;   // the five-pixel glyph and two empty columns
inline constexpr float kGlyphHeightUnits = 9;
inline constexpr float kAdvanceUnits = 6;
inline constexpr float kLineStepUnits = 11;
// The texture coordinate of the atlas's solid block, used at all four corners of a box.
inline constexpr float kSolidTexel = 124.5f / 128;

// The width of a text of n characters at scale s: 6sn − s, and 0 for no characters.
constexpr float text_width(std::size_t characters, float s) {
  return characters == 0 ? 0 : kAdvanceUnits * s * static_cast<float>(characters) - s;
}

}  // namespace ui

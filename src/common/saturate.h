// Float-to-integer conversion defined for every input, for sizes and indexes computed in floats.
#pragma once

#include <concepts>
#include <limits>

namespace common {

// The value truncated towards zero; NaN gives 0 and values past the type's range give its
// nearest end, so no input reaches an undefined conversion.
template <std::integral T>
constexpr T saturate(double value) {
  if (value != value) return 0;
  // The top bound may round up to the next power of two, which is itself out of range.
  constexpr double kLow = static_cast<double>(std::numeric_limits<T>::min());
  constexpr double kHigh = static_cast<double>(std::numeric_limits<T>::max());
  if (value <= kLow) return std::numeric_limits<T>::min();
  if (value >= kHigh) return std::numeric_limits<T>::max();
  return static_cast<T>(value);
}

}  // namespace common

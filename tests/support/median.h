// The middle figure of a benchmark's rounds (the upper of the two middles of an even count), 0
// for none: what the benchmarks report, so that one slow round doesn't move a figure.
#pragma once

#include <algorithm>
#include <vector>

namespace test_support {

inline double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::ranges::sort(values);
  return values[values.size() / 2];
}

}  // namespace test_support

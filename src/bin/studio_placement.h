// Where the studio's window opens: sized and placed from the primary monitor, in points.
#pragma once

#include <optional>

namespace kestrune {

// The primary monitor: its position and size in pixels and its scale factor.
struct Monitor {
  double x = 0, y = 0, width = 0, height = 0;
  double scale = 1;  // pixels a point
};

// The window's inner size, its smallest inner size and the position of its top left, in points.
struct WindowPlacement {
  double width = 0, height = 0;
  double min_width = 0, min_height = 0;
  std::optional<double> x, y;  // none: wherever the window shell puts it
};

// Nine tenths of the monitor across and eight tenths down, at most 1440 × 900 and at least
// (when the monitor allows) 960 × 600, centred across with a third of the spare height above.
// A monitor that can't be measured (none) gives 1280 × 800 wherever the shell puts it.
WindowPlacement place_window(const std::optional<Monitor>& monitor);

}  // namespace kestrune

/*
 * Works out the studio window's opening size and place by arithmetic alone.
 */
#include "bin/studio_placement.h"

#include <algorithm>
#include <cmath>

namespace kestrune {

WindowPlacement place_window(const std::optional<Monitor>& monitor) {
  // Written as !(… > 0) so that NaN is turned away too.
  if (!monitor || !(monitor->width > 0) || !(monitor->height > 0)) return {1280, 800, 960, 600, {}, {}};
  const double f = monitor->scale > 0 && std::isfinite(monitor->scale) ? monitor->scale : 1.0;
  const double across = monitor->width / f, down = monitor->height / f;
  const double wanted_width = std::floor(0.9 * across), wanted_height = std::floor(0.8 * down);
  WindowPlacement placement;
  // A 3840 × 2160 monitor at 0,0 with scale 2 is 1920 × 1080 points: 1728 × 864 is wanted, the
  // width is cut to 1440, and the window opens at 240,72.
  placement.width = std::min(wanted_width, 1440.0);
  placement.height = std::min(wanted_height, 900.0);
  placement.min_width = std::min(wanted_width, 960.0);
  placement.min_height = std::min(wanted_height, 600.0);
  placement.x = monitor->x / f + std::max((across - placement.width) * 0.5, 0.0);
  placement.y = monitor->y / f + std::max((down - placement.height) / 3, 0.0);
  return placement;
}

}  // namespace kestrune

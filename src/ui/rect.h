// Positions and rectangles of the interface, in window pixels (origin top left, y downwards).
#pragma once

namespace ui {

struct Point {
  float x = 0;
  float y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
  float width = 0;
  float height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

// The left and top edges are inside, the right and bottom edges outside.
struct Rect {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;

  // False for any comparison with a NaN.
  bool contains(Point p) const { return x <= p.x && p.x < x + width && y <= p.y && p.y < y + height; }
  float right() const { return x + width; }
  float bottom() const { return y + height; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace ui

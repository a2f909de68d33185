// Internal to raster: strokes at most a pixel wide drawn as hairlines (stroke.cpp hands them here).
//
// A hairline is a line one pixel wide whose coverage is scaled by the stroke's width. Each segment
// is walked along its major axis a pixel at a time: where it crosses the pixel's middle (at its
// ends too) the line's one-pixel-tall (or -wide) box covers the two pixels across it by their
// shares, times the part of the pixel's length the segment covers. Joins add nothing; a square cap
// lengthens an open line's end by half a pixel, a round one by π/8 (its half disc's area). The
// coverage of all the stroke's segments is gathered a pixel, as if each segment were laid over the
// others (shares a and b make a + b - ab), in a grid over the stroke's box (a band of its rows at
// a time, where the box is large), and laid once, row by row, as a fill's runs are: the paint, the
// clip, the global alpha and the composite operation are a fill's. A solid colour laid over where
// no mask clips, the common stroke, is laid a pixel at a time straight from the grid, each pixel's
// bytes those the fill's runs would give it.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "raster/path.h"

namespace raster {

// A point of a stroke's polyline, in device pixels.
struct LinePoint {
  double x, y;
};

// Whether a stroke of that style is drawn as hairlines under the transform m: no wider than a
// pixel along any direction.
bool thin_stroke(const StrokeStyle& style, const std::array<double, 6>& m);

class Hairlines {
 public:
  // Hairlines `width` (at most 1) device pixels wide, with those caps, on the store.
  Hairlines(const Store& store, double width, Cap cap);
  // A polyline, its points finite with none the same as the one before (a closed one: its last not
  // the same as its first either).
  void add(std::span<const LinePoint> line, bool closed);
  // The coverage of the lines added laid; true when anything was.
  bool lay(const Paint& paint, Blend blend);

 private:
  // Each segment's coverage handed to put, at pixels within the drawable area's rows top <= y <
  // bottom: put.one(y, x, c) a pixel's, put.column(y, x, c0, c1) and put.row(y, x, c0, c1) those of
  // a pixel and the one below it or after it.
  template <class Put>
  void walk(std::int64_t top, std::int64_t bottom, Put put) const;
  // One segment from a to b, lengthened by `before` at a and `after` at b.
  template <class Put>
  void segment(LinePoint a, LinePoint b, double before, double after, std::int64_t top, std::int64_t bottom,
               Put& put) const;

  const Store& store_;
  double width_;
  Cap cap_;
  std::int64_t x0_ = 0, y0_ = 0, x1_ = 0, y1_ = 0;  // the drawable area
  double least_x_, least_y_, most_x_, most_y_;      // the lines' box
};

}  // namespace raster

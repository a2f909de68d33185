// The current path of a 2D canvas: a small shape costs the page a few native calls instead of
// arrays made and read back by the script. Points are kept in device pixels, each taken through the
// transform in force when it was given, without fused multiply-adds (so a point is the same on
// every machine), and filled and stroked as polygons (raster.h's fill_polygons). Arcs and curves
// are cut into as many segments as their size in device pixels needs: an arc's chords stray at
// most 0.034 of a pixel from it, a curve's at most kFlatness, so a small curve costs a few
// segments and a large one as many as keep it smooth.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "raster/raster.h"

namespace raster {

// How far the segments of a curve (quadraticCurveTo, bezierCurveTo) and of a stroke's round joins
// and caps may stray from it, in device pixels.
constexpr double kFlatness = 0.05;

// How a stroke's segments meet, and how its open ends end (the canvas's lineJoin and lineCap).
enum class Join : std::uint8_t { miter = 0, round = 1, bevel = 2 };
enum class Cap : std::uint8_t { butt = 0, round = 1, square = 2 };

// A stroke: half its width in device pixels (Path::half_width), its joins and caps, and the
// miter limit (a miter longer than this many line widths is bevelled).
struct StrokeStyle {
  double half = 0.5;
  Join join = Join::miter;
  Cap cap = Cap::butt;
  double miter_limit = 10;
};

class Path {
 public:
  // Points past this many are left out (a page that never begins a new path would otherwise
  // grow without bound).
  static constexpr std::size_t kMaxPoints = std::size_t{1} << 23;

  // The transform (a, b, c, d, e, f) later points are taken through.
  void set_transform(const std::array<double, 6>& m) { m_ = m; }
  const std::array<double, 6>& transform() const { return m_; }
  // Half a stroke of that line width in device pixels: scaled by the square root of the
  // transform's determinant's size (by 1 where that is 0 or not finite).
  double half_width(double line_width) const;
  // The transform's inverse; none where it can't be inverted (a determinant 0 or not finite).
  std::optional<std::array<double, 6>> inverse() const;

  // beginPath: no subpaths.
  void begin();
  // The path calls, with the numbers the page gave; calls with a number that isn't finite are
  // left out, as a browser leaves them.
  void move_to(double x, double y);
  void line_to(double x, double y);
  void close();
  void rect(double x, double y, double w, double h);
  void arc(double x, double y, double r, double a0, double a1, bool anticlockwise);
  void quadratic_to(double cx, double cy, double x, double y);
  void bezier_to(double c1x, double c1y, double c2x, double c2y, double x, double y);

  // The subpaths of three points or more filled by the nonzero rule (or `rule`); true when
  // anything was laid.
  bool fill(const Store& store, const Paint& paint, Blend blend, FillRule rule = FillRule::nonzero) const;
  // The subpaths a fill fills (those of three points or more), as fill_polygons and clip_to take
  // them; valid until the next fill or clip of this thread.
  struct Filled {
    std::span<const double> points, sizes;
  };
  Filled filled() const;
  // Each subpath's outline `style.half` either side of it, with its joins and (where it is open)
  // its caps, as one polygon (a closed subpath: its two sides as two), all filled together by the
  // nonzero rule so that where the stroke crosses itself it paints once. A stroke no wider than a
  // pixel along any direction is drawn as hairlines instead (raster/hairlines.h). Segments of no
  // length are left out, and so are subpaths that have none else. True when anything was laid.
  bool stroke(const Store& store, const Paint& paint, Blend blend, const StrokeStyle& style) const;

  // Each subpath in order: its points (x, y pairs in device pixels) and whether it was closed.
  struct SubpathView {
    std::span<const double> points;
    bool closed = false;
  };
  std::vector<SubpathView> subpaths() const;
  // The bytes its points and subpaths hold.
  std::size_t held_bytes() const { return points_.capacity() * sizeof(double) + subs_.capacity() * sizeof(Subpath); }

  // A rectangle filled as fillRect fills it, leaving the path as it is: whole rows where it is
  // upright, a polygon where the transform turns it. True when any of it lies on the store (a
  // turned one: when anything was laid).
  bool fill_rect(const Store& store, const Paint& paint, Blend blend, double x, double y, double w, double h) const;

  // A rectangle's outline stroked as strokeRect strokes it, leaving the path as it is.
  bool stroke_rect(const Store& store, const Paint& paint, Blend blend, const StrokeStyle& style, double x, double y,
                   double w, double h) const;

 private:
  struct Subpath {
    std::size_t first = 0;  // index of its first x in points_
    std::size_t count = 0;  // its points
    bool closed = false;
  };

  std::array<double, 2> device(double x, double y) const;
  // A difference of two points in device pixels (the transform without its move).
  std::array<double, 2> device_vector(double x, double y) const;
  // A rectangle's corners in device pixels, clockwise from (x, y) as the page sees it.
  std::array<double, 8> corners(double x, double y, double w, double h) const;
  void start_at_device(double x, double y);
  void add_device(double x, double y);
  // The current subpath's last point in user space (where a curve starts).
  std::array<double, 2> last_in_user() const;

  std::array<double, 6> m_{1, 0, 0, 1, 0, 0};
  std::vector<double> points_;
  std::vector<Subpath> subs_;
  bool current_ = false;  // the last subpath is the one lineTo adds to
};

}  // namespace raster

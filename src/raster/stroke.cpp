// A path's strokes (see path.h): each subpath's outline as one polygon, filled by the nonzero rule;
// strokes no wider than a pixel as hairlines (hairlines.h).
//
// The outline of an open subpath runs along its left side (the side of each segment's normal
// (dy, -dx)) from the first point to the last, round the end's cap, back along the right side (the
// left side of the subpath walked backwards) and round the start's cap; a closed subpath's two
// sides are two polygons, one each way round. Where the path turns away from a side, that side
// gets the join; where it turns towards it, the two offset segments meet where they cross, or,
// where their crossing lies beyond either's half length, through the point itself, which leaves a
// small loop inside the stroke. Either way every place the stroke covers winds the same way one
// or more times, and the nonzero rule paints it once: the fill takes each run of the outline's
// sides going one way down or up as one edge, so a row meets an edge where it crosses a side of
// the stroke.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "raster/hairlines.h"
#include "raster/path.h"

namespace raster {
namespace {

constexpr double kPi = std::numbers::pi;

using Point = LinePoint;

// The memory of this thread's strokes, kept between calls.
struct StrokeScratch {
  std::vector<Point> line, reversed;
  std::vector<double> points, sizes;
};

StrokeScratch& stroke_scratch() {
  thread_local StrokeScratch s;
  return s;
}

// The length of (dx, dy): by its square's root, hypot's care for lengths whose square leaves the
// doubles' range (none a canvas draws) kept for those alone.
double length_of(double dx, double dy) {
  const double square = dx * dx + dy * dy;
  if (square > 1e-300 && square < 1e300) return std::sqrt(square);
  return std::hypot(dx, dy);
}

// The turn from one direction to the next, in (0, π], split into as many steps as keep the chords
// of a circle of radius `half` within kFlatness of it.
int round_steps(double angle, double half) {
  double step = kPi / 2;
  if (half > kFlatness) step = std::min(step, 2 * std::acos(1 - kFlatness / half));
  const double n = std::ceil(angle / step);
  return n >= 1 ? static_cast<int>(std::min(n, 1024.0)) : 1;
}

// An outline's points, written into `out` side by side and cap by cap, for a polyline with no two
// points in a row the same and each finite.
class Outline {
 public:
  Outline(const StrokeStyle& style, std::vector<double>& out) : style_(style), out_(out) {}

  // The left side of `line` from its first segment to its last, with the joins between them; a
  // closed line's joins include the one at its first point, where its last segment (back to the
  // first point) meets its first.
  void side(const std::vector<Point>& line, bool closed) {
    const std::size_t n = line.size();
    const std::size_t segments = closed ? n : n - 1;
    const auto at = [&](std::size_t i) { return line[i % n]; };
    Point d_in{}, n_in{};
    double len_in = 0;
    if (closed) {
      direction(at(n - 1), at(0), d_in, n_in, len_in);
    } else {
      direction(at(0), at(1), d_in, n_in, len_in);
      put(at(0).x + n_in.x, at(0).y + n_in.y);
    }
    for (std::size_t i = closed ? 0 : 1; i < segments; ++i) {
      Point d_out{}, n_out{};
      double len_out = 0;
      direction(at(i), at(i + 1), d_out, n_out, len_out);
      join(at(i), d_in, n_in, len_in, d_out, n_out, len_out);
      d_in = d_out;
      n_in = n_out;
      len_in = len_out;
    }
    if (!closed) put(line[n - 1].x + n_in.x, line[n - 1].y + n_in.y);
  }

  // The cap at a line's end p, going on in direction d, from p + nrm to p - nrm.
  void cap(Point p, Point d, Point nrm) {
    const double h = style_.half;
    if (style_.cap == Cap::square) {
      put(p.x + nrm.x + d.x * h, p.y + nrm.y + d.y * h);
      put(p.x - nrm.x + d.x * h, p.y - nrm.y + d.y * h);
    } else if (style_.cap == Cap::round) {
      turn(p, nrm, kPi);
    }
  }

  // The unit direction from a to b, its normal `half` long, and the length.
  void direction(Point a, Point b, Point& d, Point& nrm, double& len) const {
    const double dx = b.x - a.x, dy = b.y - a.y;
    len = length_of(dx, dy);
    d = {dx / len, dy / len};
    nrm = {d.y * style_.half, -d.x * style_.half};
  }

 private:
  void put(double x, double y) {
    out_.push_back(x);
    out_.push_back(y);
  }

  // The points of the arc around p from p + from, turning by `angle` towards the direction the
  // normal `from` is the left of (both ends left out).
  void turn(Point p, Point from, double angle) {
    const int steps = round_steps(angle, style_.half);
    const double a = angle / steps;
    for (int k = 1; k < steps; ++k) {
      const double c = std::cos(a * k), s = std::sin(a * k);
      put(p.x + from.x * c - from.y * s, p.y + from.x * s + from.y * c);
    }
  }

  // The join at p on the left side, from the segment coming in to the one going out.
  void join(Point p, Point d_in, Point n_in, double len_in, Point d_out, Point n_out, double len_out) {
    const double cross = d_in.x * d_out.y - d_in.y * d_out.x, dot = d_in.x * d_out.x + d_in.y * d_out.y;
    // The offset lines cross at p + (n_in + n_out) / (1 + dot), half · tan(turn / 2) along each
    // from its end.
    const double one_dot = 1 + dot;
    const auto crossing = [&] { put(p.x + (n_in.x + n_out.x) / one_dot, p.y + (n_in.y + n_out.y) / one_dot); };
    // (a turn so slight that the miter lies within kFlatness of the bevel is either)
    const double c = std::sqrt(std::max(one_dot, 0.0) / 2);
    if (c > 0.5 && style_.half * (1 / c - c) <= kFlatness) {
      crossing();
      return;
    }
    if (cross < 0) {
      // turning towards this side: the inner side
      if (one_dot > 1e-9 && style_.half * -cross / one_dot <= std::min(len_in, len_out) / 2) {
        crossing();
      } else {
        put(p.x + n_in.x, p.y + n_in.y);
        put(p.x, p.y);
        put(p.x + n_out.x, p.y + n_out.y);
      }
      return;
    }
    // the outer side (a turn straight back included)
    if (style_.join == Join::miter && one_dot > 1e-9 && one_dot / 2 * style_.miter_limit * style_.miter_limit >= 1) {
      crossing();
      return;
    }
    put(p.x + n_in.x, p.y + n_in.y);
    if (style_.join == Join::round) turn(p, n_in, std::atan2(std::fabs(cross), dot));
    put(p.x + n_out.x, p.y + n_out.y);
  }

  const StrokeStyle& style_;
  std::vector<double>& out_;
};

// The polyline's points in order with the ones not finite and those that repeat the one before
// left out (a closed line's last too where it repeats its first).
void clean_line(const double* pts, std::size_t count, bool closed, std::vector<Point>& line) {
  line.clear();
  for (std::size_t i = 0; i < count; ++i) {
    const Point p{pts[2 * i], pts[2 * i + 1]};
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
    if (!line.empty()) {
      const double len = length_of(p.x - line.back().x, p.y - line.back().y);
      if (!(len > 0) || !std::isfinite(len)) continue;
    }
    line.push_back(p);
  }
  if (closed && line.size() > 2 && line.back().x == line.front().x && line.back().y == line.front().y) line.pop_back();
}

// Adds the outline of one subpath's stroke to s.points and s.sizes.
void add_outline(const double* pts, std::size_t count, bool closed, const StrokeStyle& style, StrokeScratch& s) {
  clean_line(pts, count, closed, s.line);
  if (s.line.size() < 2) return;
  s.reversed.assign(s.line.rbegin(), s.line.rend());
  Outline outline(style, s.points);
  const std::size_t before = s.points.size();
  if (closed) {
    outline.side(s.line, true);
    s.sizes.push_back(static_cast<double>((s.points.size() - before) / 2));
    const std::size_t middle = s.points.size();
    outline.side(s.reversed, true);
    s.sizes.push_back(static_cast<double>((s.points.size() - middle) / 2));
    return;
  }
  Point d{}, nrm{};
  double len = 0;
  outline.side(s.line, false);
  outline.direction(s.line[s.line.size() - 2], s.line.back(), d, nrm, len);
  outline.cap(s.line.back(), d, nrm);
  outline.side(s.reversed, false);
  outline.direction(s.reversed[s.reversed.size() - 2], s.reversed.back(), d, nrm, len);
  outline.cap(s.reversed.back(), d, nrm);
  s.sizes.push_back(static_cast<double>((s.points.size() - before) / 2));
}

// Subpaths (points, counts and whether closed) stroked as hairlines.
template <class Each>
bool hairlines(const Store& store, const Paint& paint, Blend blend, const StrokeStyle& style, Each each) {
  StrokeScratch& s = stroke_scratch();
  Hairlines lines(store, 2 * style.half, style.cap);
  each([&](const double* pts, std::size_t count, bool closed) {
    clean_line(pts, count, closed, s.line);
    lines.add(s.line, closed);
  });
  return lines.lay(paint, blend);
}

}  // namespace

bool Path::stroke(const Store& store, const Paint& paint, Blend blend, const StrokeStyle& style) const {
  if (store.width == 0 || store.height == 0) return false;
  if (thin_stroke(style, m_)) {
    return hairlines(store, paint, blend, style, [&](auto add) {
      for (const Subpath& sub : subs_) add(points_.data() + sub.first, sub.count, sub.closed);
    });
  }
  StrokeScratch& s = stroke_scratch();
  s.points.clear();
  s.sizes.clear();
  for (const Subpath& sub : subs_) add_outline(points_.data() + sub.first, sub.count, sub.closed, style, s);
  if (s.sizes.empty()) return false;
  return fill_polygons(store, paint, blend, s.points, s.sizes);
}

bool Path::stroke_rect(const Store& store, const Paint& paint, Blend blend, const StrokeStyle& style, double x, double y,
                       double w, double h) const {
  if (store.width == 0 || store.height == 0) return false;
  const std::array<double, 8> pts = corners(x, y, w, h);
  if (thin_stroke(style, m_)) {
    return hairlines(store, paint, blend, style, [&](auto add) { add(pts.data(), 4, true); });
  }
  StrokeScratch& s = stroke_scratch();
  s.points.clear();
  s.sizes.clear();
  add_outline(pts.data(), 4, true, style, s);
  if (s.sizes.empty()) return false;
  return fill_polygons(store, paint, blend, s.points, s.sizes);
}

}  // namespace raster

// The 2D canvas's current path (see path.h). Each step's arithmetic is written out in its order and
// built without fused multiply-adds, so every point is the same on every machine.
#include "raster/path.h"

#include <cmath>
#include <numbers>
#include <utility>

namespace raster {
namespace {

constexpr double kTau = std::numbers::pi * 2;
constexpr std::int64_t kMaxArcSegments = 65536;
constexpr std::int64_t kMaxCurveSegments = 4096;

// Math.min and Math.max of two numbers: NaN when either is.
double js_min(double a, double b) { return std::isnan(a) || std::isnan(b) ? NAN : a < b ? a : b; }
double js_max(double a, double b) { return std::isnan(a) || std::isnan(b) ? NAN : a > b ? a : b; }

bool finite_point(double x, double y) { return std::isfinite(x) && std::isfinite(y); }

// How far an arc turns, from its angles and direction, as a browser takes them: at most one
// whole turn, in the direction asked.
double arc_sweep(double a0, double a1, bool anticlockwise) {
  double sweep = a1 - a0;
  if (anticlockwise) {
    if (sweep > 0) sweep = sweep >= kTau ? -kTau : std::fmod(std::fmod(sweep, kTau) - kTau, kTau);
    if (sweep <= -kTau) sweep = -kTau;
  } else {
    if (sweep < 0) sweep = sweep <= -kTau ? kTau : std::fmod(std::fmod(sweep, kTau) + kTau, kTau);
    if (sweep >= kTau) sweep = kTau;
  }
  return sweep;
}

// The scale a transform gives lengths: the square root of its determinant's size (1 when that
// is 0 or not finite).
double scale_of(const std::array<double, 6>& m) {
  const double s = std::sqrt(std::fabs(m[0] * m[3] - m[1] * m[2]));
  return s == 0 || !std::isfinite(s) ? 1 : s;
}

// The segments a curve is cut into where n of them stray at most bound / n² from it: as few as
// keep within kFlatness, at least one and at most kMaxCurveSegments.
std::int64_t curve_segments(double bound) {
  const double n = std::ceil(std::sqrt(bound / kFlatness));
  if (!(n >= 1)) return 1;
  return static_cast<std::int64_t>(js_min(n, static_cast<double>(kMaxCurveSegments)));
}

// The memory of this thread's fills, kept between calls.
struct PathScratch {
  std::vector<double> points, sizes, arc;
};

PathScratch& path_scratch() {
  thread_local PathScratch s;
  return s;
}

}  // namespace

std::array<double, 2> Path::device(double x, double y) const {
  return {m_[0] * x + m_[2] * y + m_[4], m_[1] * x + m_[3] * y + m_[5]};
}

std::array<double, 2> Path::device_vector(double x, double y) const {
  return {m_[0] * x + m_[2] * y, m_[1] * x + m_[3] * y};
}

std::array<double, 8> Path::corners(double x, double y, double w, double h) const {
  const auto a = device(x, y), b = device(x + w, y), c = device(x + w, y + h), d = device(x, y + h);
  return {a[0], a[1], b[0], b[1], c[0], c[1], d[0], d[1]};
}

double Path::half_width(double line_width) const { return line_width * scale_of(m_) / 2; }

std::optional<std::array<double, 6>> Path::inverse() const {
  const std::array<double, 6>& m = m_;
  const double det = m[0] * m[3] - m[1] * m[2];
  if (det == 0 || !std::isfinite(det)) return std::nullopt;
  const double a = m[3] / det, b = -m[1] / det, c = -m[2] / det, d = m[0] / det;
  return std::array<double, 6>{a, b, c, d, -(a * m[4] + c * m[5]), -(b * m[4] + d * m[5])};
}

void Path::begin() {
  points_.clear();
  subs_.clear();
  current_ = false;
}

void Path::start_at_device(double x, double y) {
  if (points_.size() >= 2 * kMaxPoints) return;
  subs_.push_back({points_.size(), 1, false});
  points_.push_back(x);
  points_.push_back(y);
  current_ = true;
}

void Path::add_device(double x, double y) {
  if (points_.size() >= 2 * kMaxPoints) return;
  points_.push_back(x);
  points_.push_back(y);
  ++subs_.back().count;
}

void Path::move_to(double x, double y) {
  if (!finite_point(x, y)) return;
  const auto [dx, dy] = device(x, y);
  start_at_device(dx, dy);
}

void Path::line_to(double x, double y) {
  if (!finite_point(x, y)) return;
  if (!current_) {
    move_to(x, y);
    return;
  }
  const auto [dx, dy] = device(x, y);
  add_device(dx, dy);
}

void Path::close() {
  if (!current_) return;
  Subpath& sub = subs_.back();
  sub.closed = true;
  // a new subpath starts where the closed one did
  start_at_device(points_[sub.first], points_[sub.first + 1]);
}

void Path::rect(double x, double y, double w, double h) {
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(w) || !std::isfinite(h)) return;
  move_to(x, y);
  line_to(x + w, y);
  line_to(x + w, y + h);
  line_to(x, y + h);
  close();
}

void Path::arc(double x, double y, double r, double a0, double a1, bool anticlockwise) {
  if (!(std::isfinite(x) && std::isfinite(y) && std::isfinite(r) && std::isfinite(a0) && std::isfinite(a1)) || r < 0) {
    return;
  }
  const double sweep = arc_sweep(a0, a1, anticlockwise);
  // 12·√r segments a turn (r in device pixels), whose chords stray at most π²/288 (0.034) of a
  // pixel from the arc; at least 16 a turn and 4 an arc.
  const double segments = js_min(
      static_cast<double>(kMaxArcSegments),
      js_max(4, std::ceil(std::fabs(sweep) / kTau * js_max(16, std::sqrt(r * scale_of(m_)) * 12))));
  if (!(segments >= 1)) return;
  const auto n = static_cast<std::int64_t>(segments);
  std::vector<double>& out = path_scratch().arc;
  out.resize(2 * static_cast<std::size_t>(n + 1));
  const std::size_t count = arc_points(x, y, r, a0, sweep, n, m_, out);
  std::size_t k = 0;
  // the first point starts a subpath where there is none, as moveTo
  if (count > 0 && !current_) {
    start_at_device(out[0], out[1]);
    k = 2;
  }
  for (; k < count; k += 2) add_device(out[k], out[k + 1]);
}

std::array<double, 2> Path::last_in_user() const {
  const double x = points_[points_.size() - 2], y = points_[points_.size() - 1];
  const auto inv = inverse();
  if (!inv) return {x, y};
  const std::array<double, 6>& v = *inv;
  return {v[0] * x + v[2] * y + v[4], v[1] * x + v[3] * y + v[5]};
}

void Path::quadratic_to(double cx, double cy, double x, double y) {
  if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(x) || !std::isfinite(y)) return;
  if (!current_) move_to(cx, cy);
  if (!current_) return;
  const auto [x0, y0] = last_in_user();
  // The chords of n equal steps of t stray at most |p0 - 2c + p| / (4 n²) from the curve.
  const auto [dx, dy] = device_vector(x0 - 2 * cx + x, y0 - 2 * cy + y);
  const std::int64_t n = curve_segments(std::hypot(dx, dy) / 4);
  const auto steps = static_cast<double>(n);
  for (std::int64_t i = 1; i <= n; ++i) {
    const double t = static_cast<double>(i) / steps, u = 1 - t;
    line_to(u * u * x0 + 2 * u * t * cx + t * t * x, u * u * y0 + 2 * u * t * cy + t * t * y);
  }
}

void Path::bezier_to(double c1x, double c1y, double c2x, double c2y, double x, double y) {
  if (!std::isfinite(c1x) || !std::isfinite(c1y) || !std::isfinite(c2x) || !std::isfinite(c2y) || !std::isfinite(x) ||
      !std::isfinite(y)) {
    return;
  }
  if (!current_) move_to(c1x, c1y);
  if (!current_) return;
  const auto [x0, y0] = last_in_user();
  // The chords of n equal steps of t stray at most 3/4 of the larger of |p0 - 2c1 + c2| and
  // |c1 - 2c2 + p| over n² from the curve.
  const auto [ax, ay] = device_vector(x0 - 2 * c1x + c2x, y0 - 2 * c1y + c2y);
  const auto [bx, by] = device_vector(c1x - 2 * c2x + x, c1y - 2 * c2y + y);
  const std::int64_t n = curve_segments(js_max(std::hypot(ax, ay), std::hypot(bx, by)) * 0.75);
  const auto steps = static_cast<double>(n);
  for (std::int64_t i = 1; i <= n; ++i) {
    const double t = static_cast<double>(i) / steps, u = 1 - t;
    const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
    line_to(a * x0 + b * c1x + c * c2x + d * x, a * y0 + b * c1y + c * c2y + d * y);
  }
}

std::vector<Path::SubpathView> Path::subpaths() const {
  std::vector<SubpathView> views;
  views.reserve(subs_.size());
  for (const Subpath& sub : subs_) views.push_back({std::span<const double>(points_).subspan(sub.first, 2 * sub.count), sub.closed});
  return views;
}

Path::Filled Path::filled() const {
  PathScratch& s = path_scratch();
  s.sizes.clear();
  // Subpaths of fewer than three points are left out; the points are handed on as they are
  // unless such a subpath lies between others.
  bool gaps = false, left_out = false;
  for (const Subpath& sub : subs_) {
    if (sub.count < 3) {
      left_out = true;
      continue;
    }
    gaps = gaps || left_out;
    s.sizes.push_back(static_cast<double>(sub.count));
  }
  // (without gaps the subpaths filled come first, and the points after them are not read)
  if (!gaps) return {points_, s.sizes};
  s.points.clear();
  for (const Subpath& sub : subs_) {
    if (sub.count >= 3) s.points.insert(s.points.end(), points_.begin() + static_cast<std::ptrdiff_t>(sub.first),
                                        points_.begin() + static_cast<std::ptrdiff_t>(sub.first + 2 * sub.count));
  }
  return {s.points, s.sizes};
}

bool Path::fill(const Store& store, const Paint& paint, Blend blend, FillRule rule) const {
  if (store.width == 0 || store.height == 0) return false;
  const Filled f = filled();
  return !f.sizes.empty() && fill_polygons(store, paint, blend, f.points, f.sizes, rule);
}

bool Path::fill_rect(const Store& store, const Paint& paint, Blend blend, double x, double y, double w, double h) const {
  if (w == 0 || h == 0 || std::isnan(w) || std::isnan(h)) return false;
  if (m_[1] != 0 || m_[2] != 0) {
    if (store.width == 0 || store.height == 0) return false;
    const std::array<double, 8> pts = corners(x, y, w, h);
    const double size = 4;
    return fill_polygons(store, paint, blend, pts, std::span<const double>(&size, 1));
  }
  double x0 = m_[0] * x + m_[4], x1 = m_[0] * (x + w) + m_[4];
  double y0 = m_[3] * y + m_[5], y1 = m_[3] * (y + h) + m_[5];
  if (x1 < x0) std::swap(x0, x1);
  if (y1 < y0) std::swap(y0, y1);
  x0 = js_max(x0, 0);
  x1 = js_min(x1, static_cast<double>(store.width));
  y0 = js_max(y0, 0);
  y1 = js_min(y1, static_cast<double>(store.height));
  if (!(x0 < x1) || !(y0 < y1)) return false;
  raster::rect(store, paint, blend, x0, x1, y0, y1);
  return true;
}

}  // namespace raster

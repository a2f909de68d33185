// Strokes at most a pixel wide as hairlines (see hairlines.h).
#include "raster/hairlines.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "raster/runs.h"

namespace raster {
namespace {

// A pixel's share of a hairline: its place from the drawable area's corner.
struct Dot {
  std::uint32_t y, x;
  float c;
};

// The memory of this thread's hairlines, kept between calls.
struct HairScratch {
  std::vector<Dot> dots, sorted;  // the first `count` of dots made
  std::size_t count = 0;
  std::vector<std::uint32_t> row_counts;
  std::vector<Run> runs;
};

HairScratch& hair_scratch() {
  thread_local HairScratch s;
  return s;
}

// The part of the segment a + t (b - a), 0 <= t <= 1, inside x0 <= x <= x1, y0 <= y <= y1 (the
// segment's own ends where they lie inside); false when none of it does.
bool clip_segment(LinePoint& a, LinePoint& b, double x0, double y0, double x1, double y1) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  double t0 = 0, t1 = 1;
  const auto edge = [&](double p, double q) {
    // p t <= q
    if (p == 0) return q >= 0;
    const double t = q / p;
    if (p < 0) t0 = std::max(t0, t);
    else t1 = std::min(t1, t);
    return t0 <= t1;
  };
  if (!edge(-dx, a.x - x0) || !edge(dx, x1 - a.x) || !edge(-dy, a.y - y0) || !edge(dy, y1 - a.y)) return false;
  const LinePoint from = a;
  if (t0 > 0) a = {from.x + dx * t0, from.y + dy * t0};
  if (t1 < 1) b = {from.x + dx * t1, from.y + dy * t1};
  return true;
}

// The floor of x > -8 (the places a segment cut to the area's room takes: the area begins at 0
// or after): its fraction cut off once made positive.
std::int64_t floor_near(double x) { return static_cast<std::int64_t>(x + 8) - 8; }
std::int64_t ceil_near(double x) {
  const std::int64_t f = floor_near(x);
  return static_cast<double>(f) < x ? f + 1 : f;
}

}  // namespace

bool thin_stroke(const StrokeStyle& style, const std::array<double, 6>& m) {
  const double det = m[0] * m[3] - m[1] * m[2];
  if (det == 0 || !std::isfinite(det) || !(style.half > 0)) return false;
  // the line's width in the page's units, and the longest a unit becomes (the transform's larger
  // singular value, squared)
  const double line_width = 2 * style.half / std::sqrt(std::fabs(det));
  const double s = m[0] * m[0] + m[1] * m[1] + m[2] * m[2] + m[3] * m[3];
  const double longest = (s + std::sqrt(std::max(s * s - 4 * det * det, 0.0))) / 2;
  return line_width * line_width * longest <= 1 + 1e-9;
}

Hairlines::Hairlines(const Store& store, double width, Cap cap)
    : store_(store), width_(std::min(width, 1.0)), cap_(cap) {
  const Area a = drawable(store);
  x0_ = a.x0;
  y0_ = a.y0;
  x1_ = a.x1;
  y1_ = a.y1;
  hair_scratch().count = 0;
}

void Hairlines::add(std::span<const LinePoint> line, bool closed) {
  const std::size_t n = line.size();
  if (n < 2 || x0_ >= x1_ || y0_ >= y1_) return;
  // (a round cap by the length of the half disc's area, a square one by its half a pixel)
  const double cap = closed || cap_ == Cap::butt ? 0 : cap_ == Cap::square ? 0.5 : std::numbers::pi / 8;
  for (std::size_t i = 0; i + 1 < n; ++i) segment(line[i], line[i + 1], i == 0 ? cap : 0, i + 2 == n ? cap : 0);
  if (closed) segment(line[n - 1], line[0], 0, 0);
}

void Hairlines::segment(LinePoint a, LinePoint b, double before, double after) {
  double dx = b.x - a.x, dy = b.y - a.y;
  if (!std::isfinite(dx) || !std::isfinite(dy)) return;
  if (before > 0 || after > 0) {
    const double len = std::sqrt(dx * dx + dy * dy);
    if (!(len > 0) || !std::isfinite(len)) return;
    const double ux = dx / len, uy = dy / len;
    a = {a.x - ux * before, a.y - uy * before};
    b = {b.x + ux * after, b.y + uy * after};
  }
  // (two pixels of room round the area: the pixels a line outside it covers all lie outside too)
  if (!clip_segment(a, b, static_cast<double>(x0_) - 2, static_cast<double>(y0_) - 2, static_cast<double>(x1_) + 2,
                    static_cast<double>(y1_) + 2)) {
    return;
  }
  const bool across = std::fabs(b.x - a.x) >= std::fabs(b.y - a.y);
  // u along the major axis, v across it
  double ua = across ? a.x : a.y, va = across ? a.y : a.x, ub = across ? b.x : b.y, vb = across ? b.y : b.x;
  if (ub < ua) {
    std::swap(ua, ub);
    std::swap(va, vb);
  }
  if (!(ub > ua)) return;
  const double slope = (vb - va) / (ub - ua);
  // the steps within the area along u, and the area's rows or columns across it
  const std::int64_t u_from = across ? x0_ : y0_, u_to = across ? x1_ : y1_;
  const std::int64_t v_from = across ? y0_ : x0_, v_to = across ? y1_ : x1_;
  const std::int64_t first = std::max(floor_near(ua), u_from), end = std::min(ceil_near(ub), u_to);
  if (first >= end) return;
  HairScratch& s = hair_scratch();
  const auto most = static_cast<std::size_t>(end - first) * 2;
  if (s.dots.size() < s.count + most) s.dots.resize(std::max(s.dots.size() * 2, s.count + most));
  Dot* out = s.dots.data() + s.count;
  const double w = width_;
  const auto rows = static_cast<std::uint64_t>(v_to - v_from);
  std::int64_t v_least = v_to, v_most = v_from - 1;
  for (std::int64_t i = first; i < end; ++i) {
    const auto fi = static_cast<double>(i);
    const double lo = ua > fi ? ua : fi, hi = ub < fi + 1 ? ub : fi + 1;
    const double f = (hi - lo) * w;
    // where the line crosses this pixel's middle (its ends' pixels too), and its one-pixel box's
    // shares of the two it lies on (t >= -4 in the area's room)
    const double t = va + (fi + 0.5 - ua) * slope - 0.5;
    const std::int64_t j = floor_near(t);
    const double share = t - static_cast<double>(j);
    const auto u = static_cast<std::uint32_t>(i - u_from);
    const double cover[2] = {(1 - share) * f, share * f};
    for (int k = 0; k < 2; ++k) {
      const std::int64_t v = j + k;
      if (static_cast<std::uint64_t>(v - v_from) >= rows || !(cover[k] > 0)) continue;
      v_least = std::min(v_least, v);
      v_most = std::max(v_most, v);
      const auto across_at = static_cast<std::uint32_t>(v - v_from);
      *out++ = across ? Dot{across_at, u, static_cast<float>(cover[k])} : Dot{u, across_at, static_cast<float>(cover[k])};
    }
  }
  const std::size_t made = static_cast<std::size_t>(out - (s.dots.data() + s.count));
  if (made == 0) return;
  s.count += made;
  // the rows the coverage went on
  const std::int64_t top = across ? v_least : first, bottom = across ? v_most : end - 1;
  if (first_row_ > last_row_) {
    first_row_ = top;
    last_row_ = bottom;
  } else {
    first_row_ = std::min(first_row_, top);
    last_row_ = std::max(last_row_, bottom);
  }
}

bool Hairlines::lay(const Paint& paint, Blend blend) {
  HairScratch& s = hair_scratch();
  if (s.count == 0 || !usable(store_)) return false;
  const std::span<const Dot> dots(s.dots.data(), s.count);
  // The dots by row (counting), then each row's by place.
  const auto rows = static_cast<std::size_t>(last_row_ - first_row_ + 1);
  const auto from = static_cast<std::uint32_t>(first_row_ - y0_);
  s.row_counts.assign(rows + 1, 0);
  for (const Dot& d : dots) ++s.row_counts[d.y - from + 1];
  for (std::size_t r = 1; r <= rows; ++r) s.row_counts[r] += s.row_counts[r - 1];
  if (s.sorted.size() < dots.size()) s.sorted.resize(dots.size());
  for (const Dot& d : dots) s.sorted[s.row_counts[d.y - from]++] = d;
  // (row_counts[r] is now where row r + 1 begins)
  Store within = store_;
  if (masked(store_) == nullptr) within.clip = nullptr;
  const RunLayer layer(within, paint, blend);
  bool laid = false;
  std::size_t at = 0;
  for (std::size_t r = 0; r < rows; ++r) {
    const std::size_t row_end = s.row_counts[r];
    if (row_end == at) continue;
    Dot* row = s.sorted.data() + at;
    const std::size_t count = row_end - at;
    at = row_end;
    // (a row's dots come from the segments over it, each segment's in order along the row: most
    // rows are in order already)
    const auto by_place = [](const Dot& p, const Dot& q) { return p.x < q.x; };
    if (!std::is_sorted(row, row + count, by_place)) {
      if (count <= 32) {
        for (std::size_t i = 1; i < count; ++i) {
          const Dot d = row[i];
          std::size_t k = i;
          for (; k > 0 && row[k - 1].x > d.x; --k) row[k] = row[k - 1];
          row[k] = d;
        }
      } else {
        std::sort(row, row + count, by_place);
      }
    }
    // each pixel's shares gathered; pixels next to each other at one coverage made one run
    if (s.runs.size() < count) s.runs.resize(count);
    Run* runs = s.runs.data();
    std::size_t made = 0;
    for (std::size_t i = 0; i < count;) {
      const std::uint32_t x = row[i].x;
      float c = row[i].c;
      for (++i; i < count && row[i].x == x; ++i) c += row[i].c - c * row[i].c;
      const double coverage = c < 1 ? static_cast<double>(c) : 1.0;
      const std::int64_t px = x0_ + x;
      if (made > 0 && runs[made - 1].x1 == px && runs[made - 1].coverage == coverage) ++runs[made - 1].x1;
      else runs[made++] = {px, px + 1, coverage};
    }
    layer.lay(first_row_ + static_cast<std::int64_t>(r), std::span<const Run>(runs, made));
    laid = true;
  }
  s.count = 0;
  return laid;
}

}  // namespace raster

// Strokes at most a pixel wide as hairlines (see hairlines.h).
#include "raster/hairlines.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>
#include <vector>

#include "raster/instruction_sets.h"
#include "raster/runs.h"

namespace raster {
namespace {

// A polyline added: its points in `points` from `first` on.
struct Line {
  std::size_t first, count;
  bool closed;
};

// The memory of this thread's hairlines, kept between calls.
struct HairScratch {
  std::vector<LinePoint> points;
  std::vector<Line> lines;
  // A band of the stroke's box: its coverage, and a bit for each of its pixels that was touched,
  // in 64-bit words a row (both left all 0 by each lay)
  std::vector<float> grid;
  std::vector<std::uint64_t> marks;
  std::vector<Run> runs;
};

HairScratch& hair_scratch() {
  thread_local HairScratch s;
  return s;
}

// The most pixels of a stroke's box gathered at once (a band of its rows).
constexpr std::int64_t kGridPixels = std::int64_t{1} << 18;

// The part of the segment a + t (b - a), 0 <= t <= 1, inside x0 <= x <= x1, y0 <= y <= y1 (the
// segment's own ends where they lie inside); false when none of it does.
bool clip_segment(LinePoint& a, LinePoint& b, double x0, double y0, double x1, double y1) {
  // (as most segments do, both ends inside: no edge cuts it)
  if (std::min(a.x, b.x) >= x0 && std::max(a.x, b.x) <= x1 && std::min(a.y, b.y) >= y0 && std::max(a.y, b.y) <= y1)
    return true;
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
  // (wider than a pixel by area is wider along some direction)
  if (!(style.half <= 0.5 + 1e-9)) return false;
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
    : store_(store),
      width_(std::min(width, 1.0)),
      cap_(cap),
      least_x_(INFINITY),
      least_y_(INFINITY),
      most_x_(-INFINITY),
      most_y_(-INFINITY) {
  const Area a = drawable(store);
  x0_ = a.x0;
  y0_ = a.y0;
  x1_ = a.x1;
  y1_ = a.y1;
  HairScratch& s = hair_scratch();
  s.points.clear();
  s.lines.clear();
}

void Hairlines::add(std::span<const LinePoint> line, bool closed) {
  if (line.size() < 2 || x0_ >= x1_ || y0_ >= y1_) return;
  HairScratch& s = hair_scratch();
  s.lines.push_back({s.points.size(), line.size(), closed});
  for (const LinePoint p : line) {
    s.points.push_back(p);
    least_x_ = std::min(least_x_, p.x);
    least_y_ = std::min(least_y_, p.y);
    most_x_ = std::max(most_x_, p.x);
    most_y_ = std::max(most_y_, p.y);
  }
}

template <class Put>
void Hairlines::walk(std::int64_t top, std::int64_t bottom, Put put) const {
  const HairScratch& s = hair_scratch();
  // (a round cap by the length of the half disc's area, a square one by its half a pixel)
  const double cap = cap_ == Cap::butt ? 0 : cap_ == Cap::square ? 0.5 : std::numbers::pi / 8;
  for (const Line& line : s.lines) {
    const LinePoint* p = s.points.data() + line.first;
    const std::size_t n = line.count;
    const double ends = line.closed ? 0 : cap;
    for (std::size_t i = 0; i + 1 < n; ++i) {
      segment(p[i], p[i + 1], i == 0 ? ends : 0, i + 2 == n ? ends : 0, top, bottom, put);
    }
    if (line.closed) segment(p[n - 1], p[0], 0, 0, top, bottom, put);
  }
}

template <class Put>
void Hairlines::segment(LinePoint a, LinePoint b, double before, double after, std::int64_t top, std::int64_t bottom,
                        Put& put) const {
  double dx = b.x - a.x, dy = b.y - a.y;
  if (!std::isfinite(dx) || !std::isfinite(dy)) return;
  if (before > 0 || after > 0) {
    const double len = std::sqrt(dx * dx + dy * dy);
    if (!(len > 0) || !std::isfinite(len)) return;
    const double ux = dx / len, uy = dy / len;
    a = {a.x - ux * before, a.y - uy * before};
    b = {b.x + ux * after, b.y + uy * after};
  }
  // (two pixels of room round the area's part: the pixels a line outside it covers all lie outside
  // too)
  if (!clip_segment(a, b, static_cast<double>(x0_) - 2, static_cast<double>(top) - 2, static_cast<double>(x1_) + 2,
                    static_cast<double>(bottom) + 2)) {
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
  // the steps within the area's part along u, and its rows or columns across it
  const std::int64_t u_from = across ? x0_ : top, u_to = across ? x1_ : bottom;
  const std::int64_t v_from = across ? top : x0_, v_to = across ? bottom : x1_;
  const std::int64_t first = std::max(floor_near(ua), u_from), end = std::min(ceil_near(ub), u_to);
  const double w = width_;
  // whether every pixel across the line lies within the part, as most do (t below within 1 of v)
  const bool inside = floor_near(std::min(va, vb) - 1) >= v_from && floor_near(std::max(va, vb)) + 1 < v_to;
  // step i's pixels, f the line's coverage across it
  const auto step = [&](std::int64_t i, double f) __attribute__((always_inline)) {
    const auto fi = static_cast<double>(i);
    // where the line crosses this pixel's middle (its ends' pixels too), and its one-pixel box's
    // shares of the two it lies on (t >= -4 in the area's room)
    const double t = va + (fi + 0.5 - ua) * slope - 0.5;
    const std::int64_t j = floor_near(t);
    const double share = t - static_cast<double>(j);
    const double cover[2] = {(1 - share) * f, share * f};
    if (inside) {
      if (across) {
        put.column(j, i, static_cast<float>(cover[0]), static_cast<float>(cover[1]));
      } else {
        put.row(i, j, static_cast<float>(cover[0]), static_cast<float>(cover[1]));
      }
      return;
    }
    for (int k = 0; k < 2; ++k) {
      const std::int64_t v = j + k;
      if (v < v_from || v >= v_to || !(cover[k] > 0)) continue;
      if (across) put.one(v, i, static_cast<float>(cover[k]));
      else put.one(i, v, static_cast<float>(cover[k]));
    }
  };
  // (the part of the end steps' pixels the segment covers; those between it covers whole)
  const auto part = [&](std::int64_t i) {
    const auto fi = static_cast<double>(i);
    const double lo = ua > fi ? ua : fi, hi = ub < fi + 1 ? ub : fi + 1;
    return (hi - lo) * w;
  };
  if (first >= end) return;
  step(first, part(first));
  if (end - first == 1) return;
  for (std::int64_t i = first + 1; i < end - 1; ++i) step(i, w);
  step(end - 1, part(end - 1));
}

namespace {

// Shares a and b of a pixel as if each were laid over the other.
inline float gathered(float a, float b) { return a + b - a * b; }

// A band of a stroke's box, rows from `from` on and columns from `left` on: the coverage put in its
// grid (`width` a row) and its pixels marked (`words` words a row).
struct Gather {
  float* grid;
  std::uint64_t* marks;
  std::int64_t width, words, from, left;

  // Pixel (x, y) given a share c.
  void one(std::int64_t y, std::int64_t x, float c) const {
    const std::int64_t r = y - from, at = x - left;
    float& g = grid[r * width + at];
    g = gathered(g, c);
    marks[r * words + (at >> 6)] |= std::uint64_t{1} << (at & 63);
  }
  // Pixels (x, y) and (x, y + 1) given c0 and c1: one place in the grid and the marks, the next
  // row's a row further.
  void column(std::int64_t y, std::int64_t x, float c0, float c1) const {
    const std::int64_t r = y - from, at = x - left;
    float* g = grid + r * width + at;
    g[0] = gathered(g[0], c0);
    g[width] = gathered(g[width], c1);
    std::uint64_t* m = marks + r * words + (at >> 6);
    const std::uint64_t bit = std::uint64_t{1} << (at & 63);
    m[0] |= bit;
    m[words] |= bit;
  }
  // Pixels (x, y) and (x + 1, y) given c0 and c1.
  void row(std::int64_t y, std::int64_t x, float c0, float c1) const {
    const std::int64_t r = y - from, at = x - left;
    float* g = grid + r * width + at;
    g[0] = gathered(g[0], c0);
    g[1] = gathered(g[1], c1);
    std::uint64_t* m = marks + r * words;
    m[at >> 6] |= std::uint64_t{1} << (at & 63);
    m[(at + 1) >> 6] |= std::uint64_t{1} << ((at + 1) & 63);
  }
};

// A row's pixels at their coverage (each at most 1) as runs, pixels next to each other at one
// coverage made one.
inline void add_run(Run* runs, std::size_t& made, std::int64_t x, float c) {
  const double coverage = c < 1 ? static_cast<double>(c) : 1.0;
  if (made > 0 && runs[made - 1].x1 == x && runs[made - 1].coverage == coverage) ++runs[made - 1].x1;
  else runs[made++] = {x, x + 1, coverage};
}

}  // namespace

bool Hairlines::lay(const Paint& paint, Blend blend) {
  HairScratch& s = hair_scratch();
  if (s.lines.empty() || !usable(store_)) return false;
  Store within = store_;
  if (masked(store_) == nullptr) within.clip = nullptr;
  const RunLayer layer(within, paint, blend);
  // A solid colour laid over where no mask clips, as most strokes are: each pixel laid straight from
  // the grid as the layer would lay it alone, without making it a run.
  const bool solid_over = paint.kind == PaintKind::solid && blend.op == Op::over;
  const auto dots = solid_over && within.clip == nullptr ? kernels().colour_dots : nullptr;
  // the lines' box with the pixels a line covers beside it and its caps, within the area
  const std::int64_t left = std::max(floor_near(std::max(least_x_, static_cast<double>(x0_) - 2) - 2), x0_);
  const std::int64_t top = std::max(floor_near(std::max(least_y_, static_cast<double>(y0_) - 2) - 2), y0_);
  const std::int64_t right = std::min(ceil_near(std::min(most_x_, static_cast<double>(x1_) + 2) + 2), x1_);
  const std::int64_t bottom = std::min(ceil_near(std::min(most_y_, static_cast<double>(y1_) + 2) + 2), y1_);
  if (left >= right || top >= bottom) return false;
  // The box's rows in bands of at most kGridPixels, each band's coverage gathered in the grid
  // from the lines cut to it and laid.
  const std::int64_t width = right - left, words = (width + 63) / 64;
  const std::int64_t band = std::max<std::int64_t>(kGridPixels / width, 1);
  const std::int64_t rows = std::min(band, bottom - top);
  if (s.grid.size() < static_cast<std::size_t>(width * rows)) s.grid.resize(static_cast<std::size_t>(width * rows), 0);
  if (s.marks.size() < static_cast<std::size_t>(words * rows)) s.marks.resize(static_cast<std::size_t>(words * rows), 0);
  if (s.runs.size() < static_cast<std::size_t>(width)) s.runs.resize(static_cast<std::size_t>(width));
  float* grid = s.grid.data();
  std::uint64_t* marks = s.marks.data();
  Run* runs = s.runs.data();
  bool laid = false;
  for (std::int64_t from = top; from < bottom; from += band) {
    const std::int64_t to = std::min(bottom, from + band);
    walk(from, to, Gather{grid, marks, width, words, from, left});
    if (dots != nullptr) {
      std::uint8_t* px = store_.bytes.data() + (static_cast<std::size_t>(from) * store_.width + left) * 4;
      const MarkedRows band_rows{px, std::int64_t{store_.width} * 4, grid, marks, width, words, to - from};
      laid |= dots(band_rows, paint.num.data(), blend.alpha, store_.opaque);
      continue;
    }
    for (std::int64_t r = 0; r < to - from; ++r) {
      float* row = grid + r * width;
      std::uint64_t* row_marks = marks + r * words;
      std::size_t made = 0;
      for (std::int64_t k = 0; k < words; ++k) {
        for (std::uint64_t bits = row_marks[k]; bits != 0; bits &= bits - 1) {
          const std::int64_t at = k * 64 + std::countr_zero(bits);
          if (row[at] > 0) add_run(runs, made, left + at, row[at]);
          row[at] = 0;
        }
        row_marks[k] = 0;
      }
      if (made == 0) continue;
      layer.lay(from + r, std::span<const Run>(runs, made));
      laid = true;
    }
  }
  return laid;
}

}  // namespace raster

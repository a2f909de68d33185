// Polygons filled by the nonzero (or the even-odd) rule with four sub-rows a pixel row, as the 2D
// canvas fills paths, strokes, turned rectangles and clips. A polygon's sides one after another
// going the same way down or up are one edge that bends where they meet, so that a row of a
// finely cut curve (or a stroke's side along it) meets an edge where it crosses the curve, not one
// where each side begins. Each row's spans are gathered into a coverage for each pixel it touches:
// the end pixels of a span take the covered part of their width, the whole pixels between are kept
// as differences, so the runs of one coverage are laid in one go.
#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

#include "raster/raster.h"
#include "raster/runs.h"

namespace raster {
namespace {

// A straight piece of an edge, held from its upper end down: x at y0, dx/dy.
struct Segment {
  double x, y0, y1, slope;
};

// An edge: the polygon's sides one after another that all go down (w = +1) or all up (-1), its
// segments from y0 down to y1 (each beginning where the one before ends, sides along a row left
// out), so that a row meets few edges however finely a curve was cut. `at` is the first of its
// segments that reaches below the row being walked. `order` is its place among the edges sorted by
// upper end, `key` where it crosses the row last sorted (the order the active edges are kept in,
// which only speeds their sorting).
struct Edge {
  double y0, y1;
  const Segment* at;
  const Segment* last;
  int w;
  std::uint32_t order;
  double key;
};

// Where the edge crosses the sub-row at y: on its segment there (past its ends, on the line of its
// first or last).
inline double x_at(const Edge& e, double y) {
  const Segment* s = e.at;
  while (s != e.last && s->y1 <= y) ++s;
  return s->x + (y - s->y0) * s->slope;
}

// The edge's first segment reaching below y found (from the one before), as the walk goes down.
inline void reach(Edge& e, double y) {
  while (e.at != e.last && e.at->y1 <= y) ++e.at;
}

// Whether the edge's segment at the row's first sub-row fy + 0.125 goes on, upright, past its last.
inline bool upright_across(const Edge& e, double fy) { return e.at->slope == 0 && e.at->y1 > fy + 0.875; }

// A crossing of an edge with a sub-row.
struct Crossing {
  double x;
  int w;
  std::uint32_t order;
};

// The memory of this thread's fills, kept between calls.
struct FillScratch {
  std::vector<Segment> segments;
  std::vector<Edge> edges;
  std::vector<Edge> active;  // copies: the sub-rows read them in order
  std::vector<Edge> merged;  // the active edges and the row's new ones merged, swapped with active
  std::vector<Crossing> crossings;
  std::vector<double> row_xs;  // a row's active edges' four crossings, in their order
  std::vector<std::uint32_t> row_counts;  // the edges' sort by row
  std::vector<Edge> sorted;
  std::vector<double> acc, dl;  // per pixel: end pixels' coverage; whole pixels' differences
  // A bit for each pixel whose coverage is its own: an end pixel of a span; the whole pixels'
  // change at the pixel after it is read with it, as a span's whole pixels begin there.
  std::vector<std::uint64_t> marks;
  std::vector<Run> runs;
};

// Sorts the n items from `at` in place, keeping equal ones in order: insertion, which is quick on
// items nearly in order. `after(a, b)` tells whether a goes after b.
template <class T, class After>
void insertion_sort(T* at, std::size_t n, After after) {
  for (std::size_t i = 1; i < n; ++i) {
    // (an item in order stays where it is, not copied out and back)
    if (!after(at[i - 1], at[i])) continue;
    const T item = at[i];
    std::size_t k = i;
    for (; k > 0 && after(at[k - 1], item); --k) at[k] = at[k - 1];
    at[k] = item;
  }
}

// Puts the active edges in the order they cross the row at y, the first `kept` of them in the order
// they crossed the row before, the rest new. The kept ones are nearly in order (two swap places
// only where they cross), so they are sorted by insertion; the new ones, many at once where a
// zigzag's teeth or a stroke's two sides begin on one row, in no order near theirs, are sorted
// apart and merged in, which keeps a row's cost from growing with the square of its edges.
// Equal places keep the edges' order. Each edge's first segment reaching below `from` (the row's
// first sub-row) is found as it goes.
void sort_by_row(std::vector<Edge>& active, std::size_t kept, double y, double from, std::vector<Edge>& merged) {
  for (Edge& e : active) {
    reach(e, from);
    const double x = x_at(e, y);
    e.key = x == x ? x : 0;
  }
  const auto after = [](const Edge& a, const Edge& b) { return a.key > b.key || (a.key == b.key && a.order > b.order); };
  const std::size_t added = active.size() - kept;
  if (added <= 4) {
    insertion_sort(active.data(), active.size(), after);
    return;
  }
  insertion_sort(active.data(), kept, after);
  Edge* fresh = active.data() + kept;
  const auto before = [&](const Edge& a, const Edge& b) { return after(b, a); };
  std::sort(fresh, fresh + added, before);
  merged.resize(active.size());
  std::merge(active.data(), fresh, fresh, fresh + added, merged.data(), before);
  active.swap(merged);
}

// Sorts the edges by the row that takes them in, the first from `first` on whose last sub-row they
// reach (y0 <= row + 0.875, as the row walk asks), those reaching none above `last` last, keeping
// the order of one row's edges: all the walk needs of their order, as it takes a row's edges in
// together and sorts them along the row. A counting sort: no comparisons, and no memory after the
// first calls.
void sort_by_first_row(std::vector<Edge>& edges, std::int64_t first, std::int64_t last, FillScratch& s) {
  const auto reaches = [](const Edge& e, std::int64_t row) { return e.y0 <= static_cast<double>(row) + 0.875; };
  std::vector<std::uint32_t>& counts = s.row_counts;
  counts.assign(static_cast<std::size_t>(last - first) + 2, 0);
  for (Edge& e : edges) {
    auto row = static_cast<std::int64_t>(
        std::clamp(std::ceil(e.y0 - 0.875), static_cast<double>(first), static_cast<double>(last)));
    // (the walk's own test decides where the subtraction rounded)
    while (row > first && reaches(e, row - 1)) --row;
    while (row < last && !reaches(e, row)) ++row;
    e.key = static_cast<double>(row - first);
    ++counts[static_cast<std::size_t>(row - first) + 1];
  }
  for (std::size_t i = 1; i < counts.size(); ++i) counts[i] += counts[i - 1];
  s.sorted.resize(edges.size());
  for (const Edge& e : edges) s.sorted[counts[static_cast<std::size_t>(e.key)]++] = e;
  edges.swap(s.sorted);
}

// The last arc's angles: their cosines and sines in turn (a0 starts as NaN, which no arc asks
// for, so the first arc makes them).
struct ArcAngles {
  double a0 = NAN, sweep = 0;
  std::int64_t segments = 0;
  std::vector<double> cos_sin;
};

FillScratch& fill_scratch() {
  thread_local FillScratch s;
  return s;
}

}  // namespace

std::size_t arc_points(double x, double y, double r, double a0, double sweep, std::int64_t segments,
                       const std::array<double, 6>& m, std::span<double> out) {
  std::size_t at = 0;
  if (segments <= 0) return 0;
  const auto n = static_cast<double>(segments);
  // The angles' cosines and sines depend on a0, sweep and segments alone: kept for the next arc
  // of the same three (many shapes of one kind, such as discs, ask for the same ones).
  thread_local ArcAngles angles;
  // (compared bit for bit: -0 makes other sines than 0)
  const auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
  if (bits(angles.a0) != bits(a0) || bits(angles.sweep) != bits(sweep) || angles.segments != segments) {
    angles.a0 = a0;
    angles.sweep = sweep;
    angles.segments = segments;
    angles.cos_sin.clear();
    for (std::int64_t i = 0; i <= segments; ++i) {
      const double a = a0 + sweep * static_cast<double>(i) / n;
      angles.cos_sin.push_back(std::cos(a));
      angles.cos_sin.push_back(std::sin(a));
    }
  }
  const double* cos_sin = angles.cos_sin.data();
  for (std::int64_t i = 0; i <= segments && at + 2 <= out.size(); ++i) {
    const double px = x + r * cos_sin[2 * i], py = y + r * cos_sin[2 * i + 1];
    if (!std::isfinite(px) || !std::isfinite(py)) continue;
    out[at++] = m[0] * px + m[2] * py + m[4];
    out[at++] = m[1] * px + m[3] * py + m[5];
  }
  return at;
}

bool fill_polygons(const Store& store, const Paint& paint, Blend blend, std::span<const double> points,
                   std::span<const double> sizes, FillRule rule) {
  if (!usable(store) || store.width == 0 || store.height == 0) return false;
  // (rows and spans are cut to the clip's rectangle as they are made)
  const Area area = drawable(store);
  if (area.x0 >= area.x1 || area.y0 >= area.y1) return false;
  FillScratch& s = fill_scratch();
  std::vector<Segment>& segments = s.segments;
  std::vector<Edge>& edges = s.edges;
  segments.clear();
  edges.clear();
  // Each edge's segments from its upper end down (an edge going up takes its sides backwards);
  // (a segment a side at most: the edges hold places in the segments, which are not moved)
  segments.reserve(points.size() / 2);
  std::size_t first_segment = 0;
  int going = 0;  // the way the edge being made goes; 0 when none is
  const auto end_edge = [&] {
    if (going == 0) return;
    if (going < 0) std::reverse(segments.begin() + static_cast<std::ptrdiff_t>(first_segment), segments.end());
    edges.push_back({segments[first_segment].y0, segments.back().y1, segments.data() + first_segment, &segments.back(),
                     going, 0, 0});
    going = 0;
  };
  std::size_t at = 0;
  for (const double size : sizes) {
    if (!(size >= 0) || static_cast<double>(points.size() - at) / 2 < size) break;
    const auto n = static_cast<std::size_t>(size);
    const double* poly = points.data() + at;
    at += 2 * n;
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t j = i + 1 < n ? i + 1 : 0;
      const double xa = poly[2 * i], ya = poly[2 * i + 1], xb = poly[2 * j], yb = poly[2 * j + 1];
      if (!std::isfinite(xa) || !std::isfinite(ya) || !std::isfinite(xb) || !std::isfinite(yb)) {
        end_edge();
        continue;
      }
      // (a side along a row crosses no sub-row, and the sides either side of it meet at its height)
      if (ya == yb) continue;
      const int way = yb > ya ? 1 : -1;
      if (way != going) {
        end_edge();
        going = way;
        first_segment = segments.size();
      }
      segments.push_back(way > 0 ? Segment{xa, ya, yb, (xb - xa) / (yb - ya)} : Segment{xb, yb, ya, (xa - xb) / (ya - yb)});
    }
    end_edge();
  }
  if (edges.empty()) return false;
  double top = INFINITY, bottom = -INFINITY;
  for (const Edge& e : edges) {
    top = std::min(top, e.y0);
    bottom = std::max(bottom, e.y1);
  }
  const auto W = static_cast<std::int64_t>(store.width);
  const double first_f = std::max(static_cast<double>(area.y0), std::floor(top));
  const double last_f = std::min(static_cast<double>(area.y1), std::ceil(bottom));
  // (before the sort: polygons above or below the store cost only their edges)
  if (!(first_f < last_f)) return false;
  const auto first = static_cast<std::int64_t>(first_f), last = static_cast<std::int64_t>(last_f);
  // (a small shape's few edges by insertion; more by row)
  if (edges.size() <= 64) insertion_sort(edges.data(), edges.size(), [](const Edge& a, const Edge& b) { return a.y0 > b.y0; });
  else sort_by_first_row(edges, first, last, s);
  for (std::size_t i = 0; i < edges.size(); ++i) edges[i].order = static_cast<std::uint32_t>(i);
  std::vector<double>& acc = s.acc;
  std::vector<double>& dl = s.dl;
  // Each row leaves every entry it touched at zero again, so the buffers are cleared only when
  // they grow.
  if (acc.size() < static_cast<std::size_t>(W) + 2) {
    acc.assign(static_cast<std::size_t>(W) + 2, 0);
    dl.assign(static_cast<std::size_t>(W) + 2, 0);
  }
  // The marks' words, like acc and dl, are left clear by each row.
  if (s.marks.size() < static_cast<std::size_t>(W) / 64 + 1) s.marks.assign(static_cast<std::size_t>(W) / 64 + 1, 0);
  std::uint64_t* marks = s.marks.data();
  std::int64_t marked_from = W, marked_to = -1;
  const auto mark = [&](std::int64_t x) { marks[x >> 6] |= std::uint64_t{1} << (x & 63); };
  // A row's runs: at most a whole one and an end pixel for each pixel.
  if (s.runs.size() < 2 * static_cast<std::size_t>(W) + 2) s.runs.resize(2 * static_cast<std::size_t>(W) + 2);
  Run* runs = s.runs.data();
  // (the spans are cut to the clip's rectangle as they are made: the layer is left only a mask to
  // multiply in, so a rectangle costs its rows nothing more)
  Store within = store;
  if (masked(store) == nullptr) within.clip = nullptr;
  const RunLayer layer(within, paint, blend);
  std::vector<Edge>& active = s.active;
  active.clear();
  s.crossings.resize(edges.size());
  s.row_xs.resize(4 * edges.size());
  Crossing* xs = s.crossings.data();
  bool laid = false;
  double q = 0.25;
  const double left = static_cast<double>(area.x0), right = static_cast<double>(area.x1);
  const auto add_span = [&](double a, double b) __attribute__((always_inline)) {
    if (a < left) a = left;
    if (b > right) b = right;
    if (!(b > a)) return;
    // 0 <= a < b here, where cutting off the fraction is the floor
    const auto ia = static_cast<std::int64_t>(a), ib = static_cast<std::int64_t>(b);
    mark(ia);
    marked_from = std::min(marked_from, ia);
    marked_to = std::max(marked_to, ib);
    if (ia == ib) {
      acc[static_cast<std::size_t>(ia)] += (b - a) * q;
      return;
    }
    acc[static_cast<std::size_t>(ia)] += (static_cast<double>(ia + 1) - a) * q;
    if (ib > ia + 1) {
      dl[static_cast<std::size_t>(ia + 1)] += q;
      dl[static_cast<std::size_t>(ib)] -= q;
    }
    if (b > static_cast<double>(ib)) acc[static_cast<std::size_t>(ib)] += (b - static_cast<double>(ib)) * q;
    mark(ib);
  };

  // A step of coverage `share` from x (in [left, right], the clip's rectangle's) to the row's end:
  // the part of its pixel right of x, the whole pixels after (a span is its start's step less its
  // end's).
  const auto add_step = [&](double x, double share) __attribute__((always_inline)) {
    if (!(x < right)) {
      // (nothing of it lies in the row, but a run to the row's end ends at the mark there)
      mark(area.x1);
      marked_to = std::max(marked_to, area.x1);
      return;
    }
    const auto i = static_cast<std::int64_t>(x);
    acc[static_cast<std::size_t>(i)] += (static_cast<double>(i + 1) - x) * share;
    dl[static_cast<std::size_t>(i + 1)] += share;
    mark(i);
    marked_from = std::min(marked_from, i);
    marked_to = std::max(marked_to, i);
  };
  // (for a finite x)
  const auto within_row = [&](double x) { return std::min(std::max(x, left), right); };
  // Rows whose edges each meet all four sub-rows or none, in one order along all four (no two
  // crossing within the row): the spans of the four begin and end at the same edges, so each span
  // is the step of its first edge less the step of its last, and an edge adds its own steps
  // without the sub-rows' crossings sorted and paired. An edge whose four crossings fall in one
  // pixel adds one step at their mean, the four steps' sum there. False, having added nothing,
  // where the row is not such a row. (By the nonzero rule; the even-odd rule's rows go by the
  // sub-rows.)
  const auto steps_of_row = [&](double fy) {
    const double top_y = fy + 0.125, bottom_y = fy + 0.875;
    // Each edge's crossings at the first and last sub-rows in row_xs; at all four where it bends
    // in the row (a straight one's others are worked out where they are asked for). Two edges
    // straight across the row (as most are) are in order along it where they are at its first and
    // last sub-rows; where either bends in it, at each.
    double* row_xs = s.row_xs.data();
    const double sub_y[4] = {fy + 0.125, fy + 0.375, fy + 0.625, fy + 0.875};
    // the last edge's crossings (none left of the first), and whether it bends in the row or its
    // segment where it goes straight across
    double none_before[4] = {-INFINITY, -INFINITY, -INFINITY, -INFINITY};
    double* before_x = none_before;
    bool before_bent = false;
    const Segment* before_straight = nullptr;
    const auto middle = [&](const Segment* seg, double* x) {
      x[1] = seg->x + (sub_y[1] - seg->y0) * seg->slope;
      x[2] = seg->x + (sub_y[2] - seg->y0) * seg->slope;
    };
    for (std::size_t i = 0; i < active.size(); ++i) {
      const Edge& e = active[i];
      if (!(e.y0 <= bottom_y && e.y1 > top_y)) continue;  // meets no sub-row
      if (!(e.y0 <= top_y && e.y1 > bottom_y)) return false;
      double* x = row_xs + 4 * i;
      const Segment* seg = e.at;
      const bool bent = !(seg->y1 > bottom_y);
      if (!bent) {
        x[0] = seg->x + (sub_y[0] - seg->y0) * seg->slope;
        x[3] = seg->x + (sub_y[3] - seg->y0) * seg->slope;
      } else {
        for (int sub = 0; sub < 4; ++sub) {
          while (seg != e.last && seg->y1 <= sub_y[sub]) ++seg;
          x[sub] = seg->x + (sub_y[sub] - seg->y0) * seg->slope;
        }
      }
      // (NaN fails)
      if (!std::isfinite(x[0]) || !std::isfinite(x[3])) return false;
      if (!(x[0] >= before_x[0] && x[3] >= before_x[3])) return false;
      if (bent || before_bent) {
        if (!bent) middle(seg, x);
        if (before_straight != nullptr) middle(before_straight, before_x);
        for (int sub = 1; sub < 3; ++sub)
          if (!std::isfinite(x[sub]) || !(x[sub] >= before_x[sub])) return false;
      }
      before_x = x;
      before_bent = bent;
      before_straight = bent ? nullptr : seg;
    }
    // The winding along the row, the edges in their order: where it leaves zero a span begins,
    // where it comes back one ends; one still open at the last edge ends there.
    int wind = 0;
    constexpr std::size_t kNone = ~std::size_t{0};
    std::size_t last_edge = kNone;
    int last_sign = 0;
    const auto add_edge = [&](std::size_t i, int sign) {
      double* crossings = row_xs + 4 * i;
      if (const Segment* seg = active[i].at; seg->y1 > bottom_y) middle(seg, crossings);
      double xs4[4];
      for (int sub = 0; sub < 4; ++sub) xs4[sub] = within_row(crossings[sub]);
      // (within the row, cutting off the fraction is the floor)
      if (static_cast<std::int64_t>(xs4[0]) == static_cast<std::int64_t>(xs4[3]) && xs4[0] < right && xs4[3] < right) {
        add_step((xs4[0] + xs4[1] + xs4[2] + xs4[3]) * 0.25, sign);
        return;
      }
      for (const double x : xs4) add_step(x, sign * 0.25);
    };
    for (std::size_t i = 0; i < active.size(); ++i) {
      const Edge& e = active[i];
      if (!(e.y0 <= top_y && e.y1 > bottom_y)) continue;
      const int before = wind;
      wind += e.w;
      last_edge = i;
      last_sign = before == 0 && wind != 0 ? 1 : (before != 0 && wind == 0 ? -1 : 0);
      if (last_sign != 0) add_edge(i, last_sign);
    }
    // (a span left open ends at the last edge, which undoes its step if it began it)
    if (wind != 0 && last_edge != kNone) add_edge(last_edge, -1);
    return true;
  };

  std::size_t next = 0;
  for (std::int64_t y = first; y < last; ++y) {
    const double fy = static_cast<double>(y);
    // edges that ended above this row's first sub-row are let go
    std::erase_if(active, [&](const Edge& e) { return !(e.y1 > fy + 0.125); });
    const std::size_t kept = active.size();
    for (; next < edges.size() && edges[next].y0 <= fy + 0.875; ++next)
      if (edges[next].y1 > fy + 0.125) active.push_back(edges[next]);
    // (each edge's first segment reaching below the row's first sub-row is found before it is
    // read: here for two edges or fewer, by sort_by_row for more)
    if (active.size() <= 2)
      for (Edge& e : active) reach(e, fy + 0.125);
    const auto crosses_row = [&](const Edge& e) { return e.y0 <= fy + 0.125 && e.y1 > fy + 0.875; };
    if (active.size() == 2 && crosses_row(active[0]) && crosses_row(active[1])) {
      // The commonest row, two edges crossing all four sub-rows: each sub-row is the one span
      // between them (worked out as below, less the sorting and the winding).
      const Edge& e0 = active[0];
      const Edge& e1 = active[1];
      const bool same = upright_across(e0, fy) && upright_across(e1, fy);
      q = same ? 1 : 0.25;
      for (int sub = 0; sub < (same ? 1 : 4); ++sub) {
        const double sy = fy + 0.125 + sub * 0.25;
        const double xa = x_at(e0, sy), xb = x_at(e1, sy);
        if (xb < xa) add_span(xb, xa);
        else add_span(xa, xb);
      }
    } else {
      // The edges kept in the order they cross the row's middle, so that each sub-row's crossings
      // come nearly sorted.
      if (active.size() > 2) sort_by_row(active, kept, fy + 0.5, fy + 0.125, s.merged);
      // Where every edge that meets the row's sub-rows is upright and meets all four, the four
      // give the same spans: one sub-row is worked out and counted four times.
      bool same = true;
      for (std::size_t i = 0; i < active.size() && same; ++i) {
        const Edge& e = active[i];
        if (e.y0 <= fy + 0.125 && e.y1 > fy + 0.875) {
          same = upright_across(e, fy);
          continue;
        }
        int met = 0;
        for (const double k : {0.125, 0.375, 0.625, 0.875}) met += e.y0 <= fy + k && e.y1 > fy + k ? 1 : 0;
        same = met == 0;
      }
      q = same ? 1 : 0.25;
      const bool stepped = !same && rule == FillRule::nonzero && active.size() > 2 && steps_of_row(fy);
      const int subs = same ? 1 : (stepped ? 0 : 4);
      for (int sub = 0; sub < subs; ++sub) {
        const double sy = fy + 0.125 + sub * 0.25;
        std::size_t n = 0;
        // (the crossings come in the edges' order along the row's middle, most often their own;
        // a NaN is never in order)
        bool in_order = true;
        for (const Edge& e : active) {
          if (!(e.y1 > sy && e.y0 <= sy)) continue;
          const double x = x_at(e, sy);
          in_order = in_order && (n == 0 || xs[n - 1].x < x || (xs[n - 1].x == x && xs[n - 1].order < e.order));
          xs[n++] = {x, e.w, e.order};
        }
        if (n < 2) continue;
        if (!in_order) {
          if (std::none_of(xs, xs + n, [](const Crossing& c) { return c.x != c.x; })) {
            // by x, equal x in the edges' order
            insertion_sort(xs, n, [](const Crossing& a, const Crossing& b) {
              return a.x > b.x || (a.x == b.x && a.order > b.order);
            });
          } else {
            // A crossing at NaN stays where the edges' order puts it among the others, as each
            // crossing is put in turn before the ones above it.
            std::sort(xs, xs + n, [](const Crossing& a, const Crossing& b) { return a.order < b.order; });
            insertion_sort(xs, n, [](const Crossing& a, const Crossing& b) { return a.x > b.x; });
          }
        }
        // Two crossings make one span whatever their directions (the second ends it or, going the
        // same way, the row's end does at the second).
        if (n == 2) {
          add_span(xs[0].x, xs[1].x);
          continue;
        }
        // (by the even-odd rule each crossing turns the inside, whichever way it goes)
        const int turn = rule == FillRule::evenodd ? 1 : 0;
        int wind = 0;
        double start = 0;
        for (std::size_t i = 0; i < n; ++i) {
          const int before = wind;
          wind = turn != 0 ? wind ^ 1 : wind + xs[i].w;
          if (before == 0 && wind != 0) start = xs[i].x;
          else if (before != 0 && wind == 0) add_span(start, xs[i].x);
        }
        if (wind != 0) add_span(start, xs[n - 1].x);
      }
    }
    if (marked_to < 0) continue;
    if (layer.lays_marked()) {
      // (the rows are those of the store's clip's rectangle)
      laid = layer.lay_marked(y, {acc.data(), dl.data(), marks, marked_from >> 6, marked_to >> 6, area.x1}) || laid;
      marked_from = W;
      marked_to = -1;
      continue;
    }
    // The marks in order of x, each word cleared as it is read.
    double run = 0;
    std::int64_t x = -1;
    std::size_t count = 0;
    for (std::int64_t w = marked_from >> 6; w <= marked_to >> 6; ++w) {
      std::uint64_t bits = marks[w];
      marks[w] = 0;
      for (; bits != 0; bits &= bits - 1) {
        const std::int64_t m = w * 64 + std::countr_zero(bits);
        const auto i = static_cast<std::size_t>(m);
        if (x < 0) x = m;
        if (m > x && run > 0) runs[count++] = {x, m, run};
        run += dl[i];
        dl[i] = 0;
        // (the clip's right edge, at most W, is the last mark there can be)
        if (m >= area.x1) break;
        const double c = acc[i] + run;
        acc[i] = 0;
        if (c > 0) runs[count++] = {m, m + 1, c};
        run += dl[i + 1];
        dl[i + 1] = 0;
        x = m + 1;
      }
    }
    marked_from = W;
    marked_to = -1;
    if (count > 0) {
      layer.lay(y, std::span<const Run>(runs, count));
      laid = true;
    }
  }
  return laid;
}

}  // namespace raster

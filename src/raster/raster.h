// The pixels of the page's software 2D canvas: laying a paint over runs of a row, rectangles,
// polygons (a path's fills and strokes, path.h), pictures drawn from other canvases, all within a
// clip where the store has one (Clip, clip.cpp), and reading and writing pixels. host/canvas2d.js keeps the canvas's state and rules and calls these through
// js/pixels_script.cpp.
//
// Every pixel is the one the double path makes: the paint's sample at the pixel's centre in 64-bit floats,
// laid by the composite operation in a fixed order of operations with no fused multiply-adds (steps.h). The
// faster ways (whole-number blends, a colour's table of bytes, eight pixels at a time in floats with AVX2)
// are taken only where they surely give its byte, and hand the pixels they can't be sure of to it. They are
// row kernels of the processor's instruction set, chosen once (instruction_sets.h); a test draws seeded
// random calls of every kind with each instruction set and with the scalar one and compares the bytes.
//
// A call of many pixels is shared with a second thread (bands.h): the threads split its rows, so
// each pixel is still worked out by one thread alone and the bytes are the same.
//
// A store is 8-bit RGBA, premultiplied by alpha, rows top to bottom. Every write is rounded to the
// nearest integer (ties to even) and clamped to 0..255, as a Uint8ClampedArray stores a number.
// An opaque store (a context made with alpha false) keeps every alpha at 255.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace raster {

// The composite operations (the page's 2D context names them: js/pixels_context_script.cpp).
enum class Op : std::uint8_t { over = 0, in = 1, copy = 2, lighter = 3, out = 4 };

// The part of a store that drawing may change (a 2D context's clip, made by clip_to): pixels
// x0 <= x < x1, y0 <= y < y1, the whole of each where `mask` is empty, else each at its share of
// 255 in the mask (x1 - x0 bytes a row from row y0), multiplied into the coverage drawn there. A
// rectangle of whole pixels, the commonest clip, so costs drawing no more than narrower rows. An
// empty rectangle lets nothing be drawn. putImageData and getImageData don't read it.
struct Clip {
  std::int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  std::vector<std::uint8_t> mask;
  // Each mask row's longest stretch of whole shares (255), from <= x < to: the runs within it are
  // laid as they are, with no look at the mask (none where the rows are made by hand).
  struct Whole {
    std::int64_t from = 0, to = 0;
  };
  std::vector<Whole> whole;
  // Row y's shares from x0 on; for a clip with a mask.
  const std::uint8_t* shares(std::int64_t y) const { return mask.data() + (y - y0) * (x1 - x0); }
  // Row y's stretch of whole shares (an empty one where none is known).
  Whole whole_in(std::int64_t y) const {
    return whole.empty() ? Whole{} : whole[static_cast<std::size_t>(y - y0)];
  }
};

// Where pixels are written.
struct Store {
  std::span<std::uint8_t> bytes;  // width × height × 4
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool opaque = false;
  const Clip* clip = nullptr;  // none: all of the store
};

// A store whose sizes and bytes agree; anything else is drawn into as if empty.
bool usable(const Store& store);

// What a fill paints with.
enum class PaintKind : std::uint8_t { solid = 0, linear = 1, radial = 2, pattern = 3 };

// The paint of one drawing call. num holds, by kind:
//   solid:   r, g, b, a (premultiplied, 0..255)
//   linear:  t0, tx, ty, flat rows (1 when t does not change along a row): t = t0 + tx x + ty y
//   radial:  the inverse transform (6), then x0, y0, r0, x1, y1, r1
//   pattern: the inverse transform (6), source width, source height, wrap across, wrap down
// table is a gradient's table (see gradient_table); source a pattern's premultiplied pixels.
struct Paint {
  PaintKind kind = PaintKind::solid;
  std::array<double, 12> num{};
  std::span<const double> table;
  std::span<const std::uint8_t> source;
};

// How paint is laid: the composite operation and the global alpha.
struct Blend {
  Op op = Op::over;
  double alpha = 1;
};

// Lays the paint over pixels x0 <= x < x1 of row y, at one coverage for them all (above 1 counts
// as 1; 0 or less lays nothing).
void lay(const Store& store, const Paint& paint, Blend blend, std::int64_t y, std::int64_t x0, std::int64_t x1,
         double coverage);

// The same with a coverage for each pixel, indexed by x.
void lay_row(const Store& store, const Paint& paint, Blend blend, std::int64_t y, std::int64_t x0,
             std::int64_t x1, std::span<const double> coverage);

// A run of one row at one coverage: pixels x0 <= x < x1.
struct Run {
  std::int64_t x0 = 0, x1 = 0;
  double coverage = 0;
};

struct RowMarks;

// Runs of rows laid as lay() lays each, with what the paint, the blend and the store decide
// worked out once for all the rows.
class RunLayer {
 public:
  RunLayer(const Store& store, const Paint& paint, Blend blend);
  // Each run laid over row y.
  void lay(std::int64_t y, std::span<const Run> runs) const;
  // Whether lay_marked lays rows: a solid paint into a store with no clip.
  bool lays_marked() const { return marked_; }
  // A polygon fill's row y laid from its marks (runs.h) as lay() lays the runs they make, where
  // lays_marked(); true when they made a run.
  bool lay_marked(std::int64_t y, const RowMarks& row) const;

 private:
  const Store& store_;
  const Paint& paint_;
  Blend blend_;
  bool usable_ = false;
  bool marked_ = false;
  bool constant_ = false;  // a fully covered pixel becomes word_ whatever was there
  std::uint8_t word_[4] = {0, 0, 0, 0};
};

// A rectangle already in device pixels and limited to the store (x0 < x1, y0 < y1): whole rows
// at full coverage where its sides are whole, each edge pixel at the share it covers.
void rect(const Store& store, const Paint& paint, Blend blend, double x0, double x1, double y0, double y1);

// The points of an arc as a path's arc() makes them: for i = 0 … segments, the angle
// a0 + sweep · i / segments, the point (x + r cos a, y + r sin a) taken through the transform m
// (a, b, c, d, e, f) to device pixels. Points that are not finite are left out, as lineTo leaves
// them; the pairs are written to `out` while it has room. Gives the number of numbers written.
std::size_t arc_points(double x, double y, double r, double a0, double sweep, std::int64_t segments,
                       const std::array<double, 6>& m, std::span<double> out);

// Which parts of polygons are inside: where the edges wind around a point at all, or an odd number
// of times.
enum class FillRule : std::uint8_t { nonzero = 0, evenodd = 1 };

// Polygons filled by the nonzero rule (or `rule`), each pixel row sampled at four sub-rows (at one
// where every edge that meets the row is vertical and spans it), a pixel's coverage being the
// covered length within it. `points` holds x, y pairs in device pixels, `sizes` the number of pairs of each
// polygon in turn (a size beyond the points left ends the list). True when anything was laid.
bool fill_polygons(const Store& store, const Paint& paint, Blend blend, std::span<const double> points,
                   std::span<const double> sizes, FillRule rule = FillRule::nonzero);

// The clip that `now` (none: all of a width × height store) leaves once it is narrowed to the
// inside of polygons (points and sizes as fill_polygons takes them) by the rule: their coverage,
// as fill_polygons works it out and rounded to a byte, multiplied into the shares of `now`. An
// upright rectangle of whole pixels makes no mask, nor does a shape that covers every pixel of its
// box whole; polygons that cover nothing make an empty clip.
Clip clip_to(std::uint32_t width, std::uint32_t height, const Clip* now, std::span<const double> points,
             std::span<const double> sizes, FillRule rule);

// The clips clip_to made last for a canvas, each kept with what it was made from: clipping to the
// same shapes again within the same clip (a page does so every frame, for a panel or a viewport)
// takes the clip made before instead of making its mask anew.
class ClipsMade {
 public:
  std::shared_ptr<const Clip> clip_to(std::uint32_t width, std::uint32_t height, const std::shared_ptr<const Clip>& now,
                                      std::span<const double> points, std::span<const double> sizes, FillRule rule);
  // The bytes the clips kept hold.
  std::size_t held_bytes() const;

 private:
  static constexpr std::size_t kKept = 8;
  struct Made {
    std::uint32_t width = 0, height = 0;
    std::shared_ptr<const Clip> now, made;
    std::vector<double> points, sizes;
    FillRule rule = FillRule::nonzero;
  };
  std::vector<Made> made_;  // the newest last
};

// A picture drawn from a source store: the nine numbers of drawImage made positive, the
// transform and its inverse, and whether smoothing is on.
struct Picture {
  double sx = 0, sy = 0, sw = 0, sh = 0, dx = 0, dy = 0, dw = 0, dh = 0;
  std::array<double, 6> m{};
  std::array<double, 6> inv{};
  bool smooth = true;
};
void draw_picture(const Store& store, std::span<const std::uint8_t> source, std::uint32_t source_width,
                  std::uint32_t source_height, const Picture& picture, Blend blend);

// A gradient's table: 1024 premultiplied colours (r, g, b, a, each 0..255) from offset 0 to 1,
// made from its stops in order of offset (colours as r, g, b 0..255 and alpha 0..1, four a stop);
// all 0 without stops. A table of 5120 numbers also gets, after the colours, each colour's
// 1 - a / 255 (the share of a pixel that shows through it at full coverage), which spares drawing
// a division a pixel; one of kFullGradientTable numbers then both again as floats, for laying them
// eight pixels at a time, the pixel each colour makes where it hides what is under it, and where
// 'lighter' can add that. A table shorter than 4096 numbers is left as it is.
constexpr std::size_t kFullGradientTable = 8321;
void gradient_table(std::span<const double> offsets, std::span<const double> colours, std::span<double> table);

// getImageData: the store's pixels at (x, y), un-premultiplied, into a w × h image; pixels
// outside the store are left as they are (zero in a new image).
void read_image(const Store& store, std::span<std::uint8_t> image, std::uint32_t image_width,
                std::uint32_t image_height, std::int64_t x, std::int64_t y);

// putImageData: an image's straight pixels written premultiplied at (x, y), replacing what was
// there; an opaque store takes the colours as they are, at alpha 255.
void write_image(const Store& store, std::span<const std::uint8_t> image, std::uint32_t image_width,
                 std::uint32_t image_height, std::int64_t x, std::int64_t y);

// The picture as the GPU is given it: not premultiplied; every alpha 255 when `opaque`.
void straight_rgba(std::span<const std::uint8_t> store, std::span<std::uint8_t> out, bool opaque);
// The same in one pass with each pixel's bytes blue, green, red, alpha: as a window of that byte
// order takes them.
void straight_bgra(std::span<const std::uint8_t> store, std::span<std::uint8_t> out, bool opaque);

// Pixels copied with each one's first and third bytes traded (RGBA as BGRA, or back), as many
// whole pixels as both hold.
void trade_red_and_blue(std::span<const std::uint8_t> from, std::span<std::uint8_t> to);

}  // namespace raster

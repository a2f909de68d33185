// Seeded random drawing calls of every kind the raster offers (rectangles of each paint, paths
// filled and stroked, turned rectangles, pictures drawn 1:1, scaled, smoothed and turned,
// putImageData, getImageData and the GPU's straight picture), over stores with alpha and opaque
// ones, wide enough for the long runs the table and vector paths take.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "raster/gradient_table.h"
#include "raster/path.h"
#include "raster/raster.h"

namespace random_calls {

namespace px = raster;

// One call: its kind, and what it does to the store (what it gives besides, getImageData's image
// or the straight picture, goes to `out`).
struct Call {
  std::string kind;
  std::function<void(const px::Store& store, std::vector<std::uint8_t>& out)> draw;
  px::Op op = px::Op::over;  // a drawing call's composite operation
};

class Maker {
 public:
  explicit Maker(unsigned seed) : rng_(seed) {}

  // A store's first pixels: runs of one pixel (as a cleared or filled canvas has) between noise.
  std::vector<std::uint8_t> pixels(std::uint32_t width, std::uint32_t height, bool opaque) {
    std::vector<std::uint8_t> bytes(std::size_t{width} * height * 4);
    std::array<std::uint8_t, 4> run{};
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
      if (i == 0 || below(40) == 0) run = stored_pixel();
      const std::array<std::uint8_t, 4> p = below(3) == 0 ? stored_pixel() : run;
      for (std::size_t c = 0; c < 4; ++c) bytes[i + c] = p[c];
      if (opaque) bytes[i + 3] = 255;
    }
    return bytes;
  }

  // A call of any kind on a store of that size.
  Call call(std::uint32_t width, std::uint32_t height) {
    const double w = width, h = height;
    switch (below(10)) {
      case 0:
      case 1: {
        const px::Paint p = paint();
        const px::Blend b = blend();
        const double x0 = place(-10, w), y0 = place(-10, h);
        const double x1 = x0 + place(1, w), y1 = y0 + place(1, h);
        return {"a rectangle of " + paint_name(p.kind),
                [=, kept = holding()](const px::Store& s, auto&) { (void)kept, px::rect(s, p, b, x0, x1, y0, y1); },
                b.op};
      }
      case 2: {
        px::Path path = random_path(w, h);
        const px::Paint p = paint();
        const px::Blend b = blend();
        return {"a path filled with " + paint_name(p.kind),
                [=, kept = holding()](const px::Store& s, auto&) { (void)kept, path.fill(s, p, b); },
                b.op};
      }
      case 3: {
        px::Path path = random_path(w, h);
        const px::Paint p = paint();
        const px::Blend b = blend();
        const px::StrokeStyle style{between(0.25, 12), static_cast<px::Join>(below(3)), static_cast<px::Cap>(below(3)),
                                    between(1, 12)};
        return {"a path stroked with " + paint_name(p.kind),
                [=, kept = holding()](const px::Store& s, auto&) { (void)kept, path.stroke(s, p, b, style); },
                b.op};
      }
      case 4: {
        px::Path path;
        path.set_transform(transform(w, h));
        const px::Paint p = paint();
        const px::Blend b = blend();
        const double x = between(-20, w), y = between(-20, h), rw = between(1, w), rh = between(1, h);
        return {"a rectangle through a transform",
                [=, kept = holding()](const px::Store& s, auto&) { (void)kept, path.fill_rect(s, p, b, x, y, rw, rh); },
                b.op};
      }
      case 5:
      case 6:
        return picture(w, h);
      case 8: {
        const px::Paint p = see_through_gradient(w, h);
        return {"a see-through gradient laid whole", [=, kept = holding()](const px::Store& s, auto&) {
                  (void)kept, px::rect(s, p, {}, 0, w, 0, h);
                }};
      }
      case 7: {
        const auto iw = static_cast<std::uint32_t>(1 + below(width + 20)), ih = static_cast<std::uint32_t>(1 + below(height));
        std::vector<std::uint8_t> image = straight_pixels(std::size_t{iw} * ih);
        const auto x = static_cast<std::int64_t>(below(width + 40)) - 20, y = static_cast<std::int64_t>(below(height + 20)) - 10;
        return {"putImageData", [=](const px::Store& s, auto&) { px::write_image(s, image, iw, ih, x, y); }};
      }
      default: {
        const auto iw = static_cast<std::uint32_t>(1 + below(width + 20)), ih = static_cast<std::uint32_t>(1 + below(height));
        const auto x = static_cast<std::int64_t>(below(width + 40)) - 20, y = static_cast<std::int64_t>(below(height + 20)) - 10;
        return {"getImageData and the straight picture in both orders", [=](const px::Store& s, std::vector<std::uint8_t>& out) {
                  out.assign(std::size_t{iw} * ih * 4, 0);
                  px::read_image(s, out, iw, ih, x, y);
                  std::vector<std::uint8_t> straight(s.bytes.size());
                  px::straight_rgba(s.bytes, straight, s.opaque);
                  out.insert(out.end(), straight.begin(), straight.end());
                  px::straight_bgra(s.bytes, straight, s.opaque);
                  out.insert(out.end(), straight.begin(), straight.end());
                }};
      }
    }
  }

 private:
  // What a call's paint points into, kept alive with the call.
  struct Held {
    std::vector<double> table;
    std::vector<std::uint8_t> source;
  };
  using Holding = std::shared_ptr<Held>;

  std::uint64_t below(std::uint64_t n) { return rng_() % n; }
  double between(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng_); }

  // Whole numbers half the time, halves some more: the paths for whole pixels are taken too.
  double place(double lo, double hi) {
    const double v = between(lo, hi);
    switch (below(4)) {
      case 0:
      case 1: return std::floor(v);
      case 2: return std::floor(v * 2) / 2;
      default: return v;
    }
  }

  std::array<std::uint8_t, 4> stored_pixel() {
    const unsigned kind = static_cast<unsigned>(below(4));
    const unsigned a = kind == 0 ? 0 : kind == 1 ? 255 : static_cast<unsigned>(below(256));
    std::array<std::uint8_t, 4> p{};
    for (std::size_t c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>(below(256) * a / 255);
    p[3] = static_cast<std::uint8_t>(a);
    return p;
  }

  std::vector<std::uint8_t> straight_pixels(std::size_t count) {
    std::vector<std::uint8_t> bytes(count * 4);
    const bool all_opaque = below(3) == 0;
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
      for (std::size_t c = 0; c < 3; ++c) bytes[i + c] = static_cast<std::uint8_t>(below(256));
      const unsigned kind = static_cast<unsigned>(below(4));
      bytes[i + 3] = all_opaque || kind == 1 ? 255 : kind == 0 ? 0 : static_cast<std::uint8_t>(below(256));
    }
    return bytes;
  }

  std::vector<std::uint8_t> stored_pixels(std::size_t count) {
    std::vector<std::uint8_t> bytes(count * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
      const std::array<std::uint8_t, 4> p = stored_pixel();
      for (std::size_t c = 0; c < 4; ++c) bytes[i + c] = p[c];
    }
    return bytes;
  }

  static std::string paint_name(px::PaintKind kind) {
    switch (kind) {
      case px::PaintKind::solid: return "a colour";
      case px::PaintKind::linear: return "a linear gradient";
      case px::PaintKind::radial: return "a radial gradient";
      case px::PaintKind::pattern: return "a pattern";
    }
    return "?";
  }

  px::Blend blend() {
    static constexpr px::Op kOps[] = {px::Op::over, px::Op::over, px::Op::over, px::Op::in,
                                      px::Op::copy, px::Op::lighter, px::Op::out};
    const px::Op op = kOps[below(std::size(kOps))];
    return {op, below(2) == 0 ? 1.0 : between(0, 1)};
  }

  // A transform: upright and scaled half the time, else turned and skewed.
  std::array<double, 6> transform(double w, double h) {
    if (below(2) == 0) return {place(0.5, 3), 0, 0, place(0.5, 3), place(-10, w / 2), place(-10, h / 2)};
    const double angle = between(0, 2 * std::numbers::pi), scale = between(0.4, 2.5);
    return {scale * std::cos(angle), scale * std::sin(angle), -scale * std::sin(angle) + between(-0.3, 0.3),
            scale * std::cos(angle), between(0, w), between(0, h)};
  }

  static std::array<double, 6> inverse(const std::array<double, 6>& m) {
    const double det = m[0] * m[3] - m[1] * m[2];
    return {m[3] / det, -m[1] / det, -m[2] / det, m[0] / det, (m[2] * m[5] - m[3] * m[4]) / det,
            (m[1] * m[4] - m[0] * m[5]) / det};
  }

  // The paint of the next call: its table or source is made here and kept by holding().
  px::Paint paint() {
    held_ = std::make_shared<Held>();
    px::Paint p;
    switch (below(5)) {
      case 0:
      case 1: {
        p.kind = px::PaintKind::solid;
        const double a = below(3) == 0 ? 255 : static_cast<double>(below(256));
        for (std::size_t c = 0; c < 3; ++c) p.num[c] = std::floor(between(0, 256)) * a / 255;
        p.num[3] = a;
        return p;
      }
      case 2: {
        p.kind = px::PaintKind::linear;
        const bool flat = below(4) == 0;
        p.num = {between(-0.3, 0.6), flat ? 0 : between(-0.02, 0.02), between(-0.02, 0.02), flat ? 1.0 : 0.0};
        break;
      }
      case 3: {
        p.kind = px::PaintKind::radial;
        const std::array<double, 6> inv = inverse(transform(300, 60));
        p.num = radial_circles(inv);
        break;
      }
      default: {
        p.kind = px::PaintKind::pattern;
        const std::array<double, 6> inv = inverse(transform(300, 60));
        const auto sw = static_cast<double>(1 + below(40)), sh = static_cast<double>(1 + below(30));
        held_->source = stored_pixels(static_cast<std::size_t>(sw * sh));
        p.num = {inv[0], inv[1], inv[2], inv[3], inv[4], inv[5], sw, sh,
                 static_cast<double>(below(2)), static_cast<double>(below(2)), 0, 0};
        p.source = held_->source;
        return p;
      }
    }
    // at one of the sizes the raster reads (the full one mostly), opaque half the time
    static constexpr std::size_t kSizes[] = {px::kFullGradientTable, px::kFullGradientTable, px::kTable * 5, px::kTable * 4};
    table(p, kSizes[below(std::size(kSizes))], below(2) == 0);
    return p;
  }

  // A radial gradient's circles (after the inverse transform inv) of every shape its t takes:
  // concentric, growing or shrinking; centres apart, one circle inside the other or not (where t
  // is NaN beyond a cone); the start circle touching the end one from inside (the quadratic's
  // first factor all but 0, t from a division alone); a start of radius 0; equal circles.
  std::array<double, 12> radial_circles(const std::array<double, 6>& inv) {
    const double x0 = between(-20, 300), y0 = between(-20, 60);
    const double r0 = below(4) == 0 ? 0 : between(0, 30);
    double x1 = x0, y1 = y0, r1 = r0 + between(-10, 200);
    switch (below(6)) {
      case 0:
      case 1: break;
      case 2: {
        // touching from inside: |centres| = |r1 - r0|
        const double angle = between(0, 2 * std::numbers::pi), apart = between(1, 80);
        x1 = x0 + apart * std::cos(angle);
        y1 = y0 + apart * std::sin(angle);
        r1 = r0 + std::hypot(x1 - x0, y1 - y0);
        break;
      }
      case 3:
        if (below(2) == 0) r1 = r0;  // equal circles, concentric: nothing is drawn
        else x1 = x0 + between(-40, 40), r1 = r0;
        break;
      default:
        x1 = between(-20, 300);
        y1 = between(-20, 60);
    }
    return {inv[0], inv[1], inv[2], inv[3], inv[4], inv[5], x0, y0, r0, x1, y1, r1};
  }

  // A see-through gradient across the whole store, laid whole (its floats' path): every index of
  // its table over every sort of pixel.
  px::Paint see_through_gradient(double w, double h) {
    held_ = std::make_shared<Held>();
    px::Paint p;
    if (below(2) == 0) {
      p.kind = px::PaintKind::linear;
      p.num = {between(-0.1, 0), between(1, 1.2) / w, between(-0.01, 0.01), 0};
      // a step of the table at every pixel's centre half the time, where the last bit of t
      // decides the index
      if (below(2) == 0) p.num = {-static_cast<double>(below(300)) / 1023, 1.0 / 1023, 0, 0};
    } else {
      p.kind = px::PaintKind::radial;
      const double x = between(0, w), y = between(0, h), r = between(0, 10);
      const bool concentric = below(2) == 0;
      p.num = {1, 0, 0, 1, 0, 0, x, y, r, concentric ? x : between(0, w), concentric ? y : between(0, h), r + w};
    }
    table(p, px::kFullGradientTable, false);
    return p;
  }

  // A gradient's table of two to five stops, made into held_.
  void table(px::Paint& p, std::size_t size, bool opaque) {
    held_->table.assign(size, 0.0);
    const std::size_t stops = 2 + below(4);
    std::vector<double> offsets, colours;
    for (std::size_t i = 0; i < stops; ++i) {
      offsets.push_back(i == 0 ? 0 : std::min(1.0, offsets.back() + between(0, 0.6)));
      colours.insert(colours.end(), {std::floor(between(0, 256)), std::floor(between(0, 256)),
                                     std::floor(between(0, 256)), opaque ? 1 : between(0, 1)});
    }
    px::gradient_table(offsets, colours, held_->table);
    p.table = held_->table;
  }

  Holding holding() const { return held_; }

  // Subpaths of lines, arcs and curves through a transform.
  px::Path random_path(double w, double h) {
    px::Path path;
    path.set_transform(below(3) == 0 ? transform(w, h) : std::array<double, 6>{1, 0, 0, 1, 0, 0});
    const std::uint64_t subpaths = 1 + below(3);
    for (std::uint64_t s = 0; s < subpaths; ++s) {
      path.move_to(place(-10, w + 10), place(-10, h + 10));
      const std::uint64_t steps = 1 + below(6);
      for (std::uint64_t i = 0; i < steps; ++i) {
        switch (below(4)) {
          case 0:
            path.arc(place(0, w), place(0, h), between(0.5, h), between(0, 7), between(-7, 7), below(2) == 0);
            break;
          case 1:
            path.quadratic_to(between(-10, w), between(-10, h), place(-10, w), place(-10, h));
            break;
          case 2:
            path.bezier_to(between(-10, w), between(-10, h), between(-10, w), between(-10, h), place(-10, w),
                           place(-10, h));
            break;
          default:
            path.line_to(place(-10, w + 10), place(-10, h + 10));
        }
      }
      if (below(2) == 0) path.close();
    }
    if (below(4) == 0) path.rect(place(-5, w), place(-5, h), place(1, w), place(1, h));
    return path;
  }

  // A picture of a stored source: 1:1 at whole places, scaled (nearest or smoothed, at whole or
  // fractional places), or turned.
  Call picture(double w, double h) {
    const auto sw = static_cast<std::uint32_t>(1 + below(48)), sh = static_cast<std::uint32_t>(1 + below(40));
    auto source = std::make_shared<std::vector<std::uint8_t>>(stored_pixels(std::size_t{sw} * sh));
    px::Picture pic;
    const double fw = sw, fh = sh;
    pic.sx = below(3) == 0 ? place(0, fw / 2) : 0;
    pic.sy = below(3) == 0 ? place(0, fh / 2) : 0;
    pic.sw = below(3) == 0 ? place(1, fw - pic.sx + 1) : fw - pic.sx;
    pic.sh = below(3) == 0 ? place(1, fh - pic.sy + 1) : fh - pic.sy;
    pic.smooth = below(2) == 0;
    switch (below(3)) {
      case 0:  // 1:1
        pic.m = {1, 0, 0, 1, 0, 0};
        pic.dx = std::floor(between(-10, w));
        pic.dy = std::floor(between(-10, h));
        pic.dw = pic.sw;
        pic.dh = pic.sh;
        break;
      case 1:  // scaled upright
        pic.m = {1, 0, 0, 1, 0, 0};
        if (below(3) == 0) pic.m = {place(0.5, 2), 0, 0, place(0.5, 2), place(-5, 20), place(-5, 20)};
        pic.dx = place(-20, w);
        pic.dy = place(-20, h);
        pic.dw = place(1, w * 1.5);
        pic.dh = place(1, h * 1.5);
        break;
      default:  // turned
        pic.m = transform(w, h);
        pic.dx = between(-20, 20);
        pic.dy = between(-20, 20);
        pic.dw = between(1, w);
        pic.dh = between(1, h);
    }
    pic.inv = inverse(pic.m);
    const px::Blend b = blend();
    return {std::string("a picture ") + (pic.smooth ? "smoothed" : "nearest"),
            [=](const px::Store& s, auto&) { px::draw_picture(s, *source, sw, sh, pic, b); },
            b.op};
  }

  std::mt19937_64 rng_;
  Holding held_;
};

}  // namespace random_calls

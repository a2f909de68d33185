// KRPixels: the native per-pixel work that host/canvas2d.js calls (see pixels.h). The script checks
// the page's numbers before it calls; these functions still read every argument defensively, and
// what doesn't fit (a store that isn't the size it says, a detached buffer) draws nothing rather
// than throwing into the page.
#include "js/pixels_script.h"

#include <algorithm>
#include <cmath>

#include "common/saturate.h"
#include "js/binding.h"
#include "js/pixels.h"
#include "js/pixels_path_script.h"

namespace js {
namespace {

// The bytes a typed array views, writable, or empty when it is not one (or is detached).
std::span<std::uint8_t> bytes_of(JSContext* ctx, JSValueConst value) {
  auto bytes = typed_array_bytes(ctx, value);
  if (!bytes) return {};
  return {const_cast<std::uint8_t*>(bytes->data()), bytes->size()};
}

// A Float64Array's numbers, writable, or none.
std::span<double> doubles_of(JSContext* ctx, JSValueConst value) {
  if (!is_typed_array(value, JS_TYPED_ARRAY_FLOAT64)) return {};
  std::span<std::uint8_t> bytes = bytes_of(ctx, value);
  if (reinterpret_cast<std::uintptr_t>(bytes.data()) % alignof(double) != 0) return {};
  return {reinterpret_cast<double*>(bytes.data()), bytes.size() / sizeof(double)};
}

// A number argument; anything else is NaN (never a throw).
double number(Args& a, int i) {
  JSValueConst v = a.at(i);
  if (JS_IsNumber(v)) {
    double d = 0;
    if (JS_ToFloat64(a.ctx(), &d, v) == 0) return d;
  }
  return NAN;
}

// A whole number within reach of any store's index arithmetic (±2^53); NaN as 0.
std::int64_t whole(Args& a, int i) {
  constexpr double kReach = 9007199254740992.0;
  return common::saturate<std::int64_t>(std::clamp(number(a, i), -kReach, kReach));
}

// A side of a store or an image: 0 when not a whole number from 0 to 2^31.
std::uint32_t side(Args& a, int i) {
  const double d = number(a, i);
  if (!(d >= 0 && d <= 2147483647.0) || std::trunc(d) != d) return 0;
  return static_cast<std::uint32_t>(d);
}

// The store of the first four arguments: bytes, width, height, opaque.
pixels::Store store_at(Args& a, int first) {
  return {bytes_of(a.ctx(), a.at(first)), side(a, first + 1), side(a, first + 2), JS_ToBool(a.ctx(), a.at(first + 3)) > 0};
}

// The paint of three arguments: kind, numbers (Float64Array), table or source (typed array).
pixels::Paint paint_at(Args& a, int first) {
  pixels::Paint p;
  const double kind = number(a, first);
  p.kind = kind == 1 ? pixels::PaintKind::linear
           : kind == 2 ? pixels::PaintKind::radial
           : kind == 3 ? pixels::PaintKind::pattern
                       : pixels::PaintKind::solid;
  std::span<const double> num = doubles_of(a.ctx(), a.at(first + 1));
  for (std::size_t i = 0; i < p.num.size() && i < num.size(); ++i) p.num[i] = num[i];
  if (p.kind == pixels::PaintKind::pattern) {
    p.source = bytes_of(a.ctx(), a.at(first + 2));
  } else if (p.kind != pixels::PaintKind::solid) {
    p.table = doubles_of(a.ctx(), a.at(first + 2));
  }
  return p;
}

pixels::Blend blend_at(Args& a, int first) {
  const double op = number(a, first);
  pixels::Blend b;
  b.op = op >= 1 && op <= 4 ? static_cast<pixels::Op>(static_cast<int>(op)) : pixels::Op::over;
  b.alpha = number(a, first + 1);
  if (!(b.alpha >= 0 && b.alpha <= 1)) b.alpha = 1;
  return b;
}

struct Function {
  const char* name;
  int length;
  Native body;
};

}  // namespace

Result<void> install_pixels(JSContext* ctx) {
  Value object(ctx, JS_NewObject(ctx));
  if (object.is_exception()) return std::unexpected(exception_text(ctx));
  const Function functions[] = {
      // transform(context, a, b, c, d, e, f): the transform the context's path calls take
      // their points through from now on.
      {"transform", 7,
       [](Args& a) -> JSValue {
         pixels::Path* path = path_of(a.at(0));
         if (path != nullptr) path->set_transform({number(a, 1), number(a, 2), number(a, 3), number(a, 4), number(a, 5), number(a, 6)});
         return JS_UNDEFINED;
       }},
      // fillPath(context, px, W, H, opaque, kind, num, data, op, alpha): the context's path
      // filled; gives whether anything was laid.
      {"fillPath", 10,
       [](Args& a) -> JSValue {
         const pixels::Path* path = path_of(a.at(0));
         const bool laid = path != nullptr && path->fill(store_at(a, 1), paint_at(a, 5), blend_at(a, 8));
         return JS_NewBool(a.ctx(), laid);
       }},
      // fillRect(context, x, y, w, h, px, W, H, opaque, kind, num, data, op, alpha): a rectangle
      // filled through the context's transform; gives whether any of it lies on the store.
      {"fillRect", 14,
       [](Args& a) -> JSValue {
         const pixels::Path* path = path_of(a.at(0));
         const bool laid = path != nullptr && path->fill_rect(store_at(a, 5), paint_at(a, 9), blend_at(a, 12), number(a, 1),
                                                              number(a, 2), number(a, 3), number(a, 4));
         return JS_NewBool(a.ctx(), laid);
       }},
      // strokePath(context, half, px, W, H, opaque, kind, num, data, op, alpha): the context's
      // path stroked `half` either side; gives whether anything was laid.
      {"strokePath", 11,
       [](Args& a) -> JSValue {
         const pixels::Path* path = path_of(a.at(0));
         const bool laid = path != nullptr && path->stroke(store_at(a, 2), paint_at(a, 6), blend_at(a, 9), number(a, 1));
         return JS_NewBool(a.ctx(), laid);
       }},
      // strokeRect(context, x, y, w, h, half, px, W, H, opaque, kind, num, data, op, alpha): a
      // rectangle's outline stroked, the path left as it is; gives whether anything was laid.
      {"strokeRect", 15,
       [](Args& a) -> JSValue {
         const pixels::Path* path = path_of(a.at(0));
         const bool laid = path != nullptr && path->stroke_rect(store_at(a, 6), paint_at(a, 10), blend_at(a, 13), number(a, 5),
                                                                number(a, 1), number(a, 2), number(a, 3), number(a, 4));
         return JS_NewBool(a.ctx(), laid);
       }},
      // image(px, W, H, opaque, source, SW, SH, num, op, alpha): num is sx, sy, sw, sh, dx, dy,
      // dw, dh, the transform (6), its inverse (6) and smoothing (0 or 1).
      {"image", 10,
       [](Args& a) -> JSValue {
         std::span<const double> num = doubles_of(a.ctx(), a.at(7));
         if (num.size() < 21) return JS_UNDEFINED;
         pixels::Picture pic{num[0], num[1], num[2], num[3], num[4], num[5], num[6], num[7], {}, {}, num[20] != 0};
         for (std::size_t i = 0; i < 6; ++i) {
           pic.m[i] = num[8 + i];
           pic.inv[i] = num[14 + i];
         }
         pixels::draw_picture(store_at(a, 0), bytes_of(a.ctx(), a.at(4)), side(a, 5), side(a, 6), pic, blend_at(a, 8));
         return JS_UNDEFINED;
       }},
      // table(offsets, colours, out): a gradient's table from its stops (Float64Arrays).
      {"table", 3,
       [](Args& a) -> JSValue {
         pixels::gradient_table(doubles_of(a.ctx(), a.at(0)), doubles_of(a.ctx(), a.at(1)), doubles_of(a.ctx(), a.at(2)));
         return JS_UNDEFINED;
       }},
      // read(px, W, H, image, iw, ih, x, y)
      {"read", 8,
       [](Args& a) -> JSValue {
         pixels::Store s{bytes_of(a.ctx(), a.at(0)), side(a, 1), side(a, 2), false};
         pixels::read_image(s, bytes_of(a.ctx(), a.at(3)), side(a, 4), side(a, 5), whole(a, 6), whole(a, 7));
         return JS_UNDEFINED;
       }},
      // write(px, W, H, opaque, image, iw, ih, x, y)
      {"write", 9,
       [](Args& a) -> JSValue {
         pixels::write_image(store_at(a, 0), bytes_of(a.ctx(), a.at(4)), side(a, 5), side(a, 6), whole(a, 7),
                             whole(a, 8));
         return JS_UNDEFINED;
       }},
      // rgba(px, out, opaque)
      {"rgba", 3,
       [](Args& a) -> JSValue {
         pixels::straight_rgba(bytes_of(a.ctx(), a.at(0)), bytes_of(a.ctx(), a.at(1)), JS_ToBool(a.ctx(), a.at(2)) > 0);
         return JS_UNDEFINED;
       }},
  };
  for (const Function& f : functions) {
    Value made = TRY(make_native(ctx, f.name, f.length, f.body));
    TRY(set_member(ctx, object.get(), f.name, std::move(made)));
  }
  TRY(install_path_calls(ctx, object.get()));
  Value global(ctx, JS_GetGlobalObject(ctx));
  // Not enumerable, as the host's other names on the global object.
  if (JS_DefinePropertyValueStr(ctx, global.get(), "KRPixels", object.release(),
                                JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE) < 0) {
    return std::unexpected(exception_text(ctx));
  }
  return {};
}

}  // namespace js

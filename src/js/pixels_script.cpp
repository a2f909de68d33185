// KRPixels: the raster (raster/raster.h) as host/canvas2d.js calls it; the context's state and
// drawing calls are in pixels_context_script.cpp, its path calls in pixels_path_script.cpp. The
// script checks the page's numbers before it calls; these functions still read every argument
// defensively, and what doesn't fit (a store that isn't the size it says, a detached buffer)
// draws nothing rather than throwing into the page.
#include "js/pixels_script.h"

#include <algorithm>
#include <cmath>

#include "common/saturate.h"
#include "js/binding.h"
#include "raster/raster.h"
#include "js/pixels_context_script.h"
#include "js/pixels_path_script.h"
#include "js/pixels_state_script.h"
#include "js/pixels_values.h"

namespace js {
namespace {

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

std::uint32_t side(Args& a, int i) { return side_of(a.ctx(), a.at(i)); }

// The store of the first four arguments: bytes, width, height, opaque.
raster::Store store_at(Args& a, int first) {
  return {bytes_of(a.ctx(), a.at(first)), side(a, first + 1), side(a, first + 2), JS_ToBool(a.ctx(), a.at(first + 3)) > 0};
}

struct Function {
  const char* name;
  int length;
  Native body;
};

}  // namespace

std::span<std::uint8_t> bytes_of(JSContext* ctx, JSValueConst value) {
  auto bytes = typed_array_bytes(ctx, value);
  if (!bytes) return {};
  return {const_cast<std::uint8_t*>(bytes->data()), bytes->size()};
}

std::span<double> doubles_of(JSContext* ctx, JSValueConst value) {
  if (!is_typed_array(value, JS_TYPED_ARRAY_FLOAT64)) return {};
  std::span<std::uint8_t> bytes = bytes_of(ctx, value);
  if (reinterpret_cast<std::uintptr_t>(bytes.data()) % alignof(double) != 0) return {};
  return {reinterpret_cast<double*>(bytes.data()), bytes.size() / sizeof(double)};
}

std::uint32_t side_of(JSContext* ctx, JSValueConst value) {
  double d = 0;
  if (!JS_IsNumber(value) || JS_ToFloat64(ctx, &d, value) != 0) return 0;
  if (!(d >= 0 && d <= 2147483647.0) || std::trunc(d) != d) return 0;
  return static_cast<std::uint32_t>(d);
}

bool drop_catchable(JSContext* ctx) {
  JSValue error = JS_GetException(ctx);
  if (JS_IsUncatchableError(error)) {
    JS_Throw(ctx, error);
    return false;
  }
  JS_FreeValue(ctx, error);
  return true;
}

bool plus(JSContext* ctx, JSValueConst value, double& out) {
  if (JS_ToFloat64(ctx, &out, value) == 0) return true;
  out = NAN;
  return drop_catchable(ctx);
}

raster::Paint paint_of(JSContext* ctx, double kind, JSValueConst num, JSValueConst data) {
  raster::Paint p;
  p.kind = kind == 1 ? raster::PaintKind::linear
           : kind == 2 ? raster::PaintKind::radial
           : kind == 3 ? raster::PaintKind::pattern
                       : raster::PaintKind::solid;
  std::span<const double> numbers = doubles_of(ctx, num);
  for (std::size_t i = 0; i < p.num.size() && i < numbers.size(); ++i) p.num[i] = numbers[i];
  if (p.kind == raster::PaintKind::pattern) {
    p.source = bytes_of(ctx, data);
  } else if (p.kind != raster::PaintKind::solid) {
    p.table = doubles_of(ctx, data);
  }
  return p;
}

Result<void> install_pixels(JSContext* ctx) {
  Value object(ctx, JS_NewObject(ctx));
  if (object.is_exception()) return std::unexpected(exception_text(ctx));
  const Function functions[] = {
      // table(offsets, colours, out): a gradient's table from its stops (Float64Arrays).
      {"table", 3,
       [](Args& a) -> JSValue {
         raster::gradient_table(doubles_of(a.ctx(), a.at(0)), doubles_of(a.ctx(), a.at(1)), doubles_of(a.ctx(), a.at(2)));
         return JS_UNDEFINED;
       }},
      // read(px, W, H, image, iw, ih, x, y)
      {"read", 8,
       [](Args& a) -> JSValue {
         raster::Store s{bytes_of(a.ctx(), a.at(0)), side(a, 1), side(a, 2), false};
         raster::read_image(s, bytes_of(a.ctx(), a.at(3)), side(a, 4), side(a, 5), whole(a, 6), whole(a, 7));
         return JS_UNDEFINED;
       }},
      // write(px, W, H, opaque, image, iw, ih, x, y)
      {"write", 9,
       [](Args& a) -> JSValue {
         raster::write_image(store_at(a, 0), bytes_of(a.ctx(), a.at(4)), side(a, 5), side(a, 6), whole(a, 7),
                             whole(a, 8));
         return JS_UNDEFINED;
       }},
      // rgba(px, out, opaque)
      {"rgba", 3,
       [](Args& a) -> JSValue {
         raster::straight_rgba(bytes_of(a.ctx(), a.at(0)), bytes_of(a.ctx(), a.at(1)), JS_ToBool(a.ctx(), a.at(2)) > 0);
         return JS_UNDEFINED;
       }},
  };
  for (const Function& f : functions) {
    Value made = TRY(make_native(ctx, f.name, f.length, f.body));
    TRY(set_member(ctx, object.get(), f.name, std::move(made)));
  }
  // the numbers of a gradient's whole table (see raster::gradient_table)
  TRY(set_member(ctx, object.get(), "tableSize",
                 Value(ctx, JS_NewFloat64(ctx, static_cast<double>(raster::kFullGradientTable)))));
  TRY(install_path_calls(ctx, object.get()));
  TRY(install_context_calls(ctx, object.get()));
  TRY(install_state_calls(ctx, object.get()));
  return define_host_global(ctx, "KRPixels", std::move(object));
}

}  // namespace js

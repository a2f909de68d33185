// Internal to js: how the 2D canvas's native calls read the values a script hands them
// (defined in pixels_script.cpp). None of them throws into the page.
#pragma once

#include <qjs/quickjs.h>

#include <cstdint>
#include <span>

#include "common/result.h"
#include "raster/raster.h"

namespace js {

// The bytes a typed array views, writable, or empty when it is not one (or is detached).
std::span<std::uint8_t> bytes_of(JSContext* ctx, JSValueConst value);

// A Float64Array's numbers, writable, or none.
std::span<double> doubles_of(JSContext* ctx, JSValueConst value);

// A side of a store or an image: 0 unless a whole number from 0 to 2^31.
std::uint32_t side_of(JSContext* ctx, JSValueConst value);

// Drops a pending exception the page could catch (as the script's readers drop them); false when
// it is one no script may catch, which stays pending.
bool drop_catchable(JSContext* ctx);

// A number as the script's unary plus makes it, NaN where that throws (the error dropped, as the
// script's own readers drop it). An error no script may catch (the page's time is up) is kept
// and gives false.
bool plus(JSContext* ctx, JSValueConst value, double& out);

// A paint from its kind (0 solid, 1 linear, 2 radial, 3 pattern; anything else solid), its
// numbers (a Float64Array) and its table or source pixels (a typed array).
raster::Paint paint_of(JSContext* ctx, double kind, JSValueConst num, JSValueConst data);

// Defines `value` (owned; an exception value gives its error text) as an ordinary writable,
// enumerable, configurable member of `object`; fails with the engine's error text.
Result<void> define_value(JSContext* ctx, JSValueConst object, const char* name, JSValue value);

}  // namespace js

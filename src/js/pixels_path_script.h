// Internal to js: the 2D canvas's native path as the page's host scripts reach it (pixels_script.cpp).
#pragma once

#include <qjs/quickjs.h>

#include "common/result.h"
#include "raster/path.h"

namespace js {

// The path a context object made by KRPixels.context holds; null for any other value.
raster::Path* path_of(JSValueConst context);

// Adds to KRPixels (`pixels`): context(proto), which makes a context object of the prototype
// given, holding a path; subpaths(context), that path as arrays of points; and pathCalls, an
// object of the path calls (beginPath, moveTo, lineTo, closePath, rect, arc, quadraticCurveTo,
// bezierCurveTo) for the prototype to take, each working on its `this`'s path and doing nothing
// for any other `this`. Fails only with the engine's error text (out of memory).
Result<void> install_path_calls(JSContext* ctx, JSValueConst pixels);

}  // namespace js

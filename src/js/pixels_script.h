// The native per-pixel functions of the page's 2D canvas, given to the page's host scripts as the
// global KRPixels (not enumerable) before they load.
#pragma once

#include <qjs/quickjs.h>

#include "common/result.h"

namespace js {

// Fails only with the engine's error text (out of memory).
Result<void> install_pixels(JSContext* ctx);

}  // namespace js

// Internal to js: the 2D context's saved states, transform and pixel store as the page's host
// scripts reach them (pixels_script.cpp installs them).
#pragma once

#include <qjs/quickjs.h>

#include "common/result.h"

namespace js {

// Adds to KRPixels (`pixels`): stateCalls, the methods for the context prototype to take (save,
// restore, translate, scale, rotate, transform, setTransform, resetTransform), each working on
// its `this` and doing nothing for any other `this`; and forgetSaved, store, changed and matrix
// (the transform as an array of six numbers), each taking a context first and doing nothing for
// any other value. Fails only with the engine's error text (out of memory).
Result<void> install_state_calls(JSContext* ctx, JSValueConst pixels);

}  // namespace js

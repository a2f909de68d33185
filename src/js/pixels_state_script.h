// Internal to js: the 2D context's saved states and its pixel store as the page's host scripts
// reach them (pixels_script.cpp installs them).
#pragma once

#include <qjs/quickjs.h>

#include "common/result.h"

namespace js {

// Adds to KRPixels (`pixels`) save, restore, forgetSaved, store and changed, each taking a
// context first and doing nothing for any other value. Fails only with the engine's error text
// (out of memory).
Result<void> install_state_calls(JSContext* ctx, JSValueConst pixels);

}  // namespace js

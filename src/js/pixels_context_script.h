// Internal to js: the 2D context's state and drawing calls as the page's host scripts reach them
// (pixels_script.cpp installs them).
#pragma once

#include <qjs/quickjs.h>

#include <array>

#include "common/result.h"

namespace js {

// Adds to KRPixels (`pixels`): contextCalls, the drawing calls for the context prototype to take
// (fillRect, clearRect, strokeRect, fill, stroke, drawImage), each working on its `this` and doing
// nothing for any other `this`; defineState(proto), which gives the prototype the state
// properties (fillStyle, strokeStyle, globalAlpha, globalCompositeOperation, lineWidth,
// imageSmoothingEnabled, font, textAlign, textBaseline, and version, read only). Fails only with the engine's error text (out of
// memory).
Result<void> install_context_calls(JSContext* ctx, JSValueConst pixels);

// The composite operation a new context starts with, as its text.
JSValue new_operation_text(JSContext* ctx);
// The lineJoin and lineCap a new context starts with ("miter", "butt"), as their texts.
JSValue new_join_text(JSContext* ctx);
JSValue new_cap_text(JSContext* ctx);
// The font, textAlign and textBaseline a new context starts with, as their texts.
std::array<JSValue, 3> new_texts(JSContext* ctx);

}  // namespace js

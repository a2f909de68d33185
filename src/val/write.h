// Writing a JsonValue as script text: a JavaScript literal on one line, spaced for reading.
#pragma once

#include <string>
#include <string_view>

#include "val/json_value.h"

namespace val {

// The value as a script literal: bare keys where they are plain identifiers, numbers in
// script spelling (NaN and the infinities as words), "{ a: 1 }", "[1, 2]", "{  }".
std::string to_script(const JsonValue& value);

// One number as script text, shortest round-trip digits and never an exponent.
std::string number_text(double number);

// The text as a double-quoted string literal; "</" is written "<\/" so the text can sit in a
// page's script element.
std::string quote(std::string_view text);

}  // namespace val

// Reading JSON text into a JsonValue. Indexes in error texts are byte indexes into the text.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "common/result.h"
#include "val/json_value.h"

namespace val {

// How deeply arrays and objects may nest before the read stops with an error.
inline constexpr int kMaxNesting = 512;

// The whole text as exactly one value, with only white space after it. Fails with a text saying
// what was wanted and where ("a colon, at 12", "nested too deep, at 3", "more after the value,
// at 9", "the JSON ends early").
Result<JsonValue> parse(std::string_view text);

// One value starting at `cursor` (white space before it skipped); leaves the cursor after it.
// Fails as parse does, but text after the value is left for the caller.
Result<JsonValue> parse_value(std::string_view text, size_t& cursor);

// The four bytes at `index` read as hexadecimal digits, or none.
std::optional<unsigned> hex4(std::string_view text, size_t index);

}  // namespace val

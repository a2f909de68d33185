// The JSON body of one ask: every file of a pack by name, text files as JSON strings and
// everything else in base64. The body is handed out piece by piece, so it can go to its file
// without ever being whole in memory (base64 makes it a third larger than the pack).
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "common/result.h"
#include "site/pack.h"

namespace site {

// Takes the body's next piece; an error stops the writing and becomes its result.
using BodySink = std::function<Result<void>(std::string_view piece)>;

// Hands the body of the pack to the sink, in order, in pieces of at most about 64 KiB. Fails
// only with the sink's first error, after which no piece is handed over.
Result<void> request_body(const SitePack& pack, const BodySink& sink);

// The whole body as one text (for small packs and for tests).
std::string request_body(const SitePack& pack);

// Standard base64 (A-Z a-z 0-9 + /), "=" padding, no line breaks.
std::string base64(std::span<const std::uint8_t> bytes);

}  // namespace site

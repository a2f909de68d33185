// Reading a block's constant back by running the block alone in the page-block evaluator.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/result.h"
#include "maker/profile.h"
#include "maker/text/blocks.h"
#include "val/json_value.h"

namespace maker {

// Runs a block's text alone and gives its constant's value; none when the constant is
// undefined or null; an error text when the block doesn't run.
using BlockEvaluator =
    std::function<Result<std::optional<val::JsonValue>>(std::string_view block, std::string_view constant)>;

// "This game's {} block doesn't run on its own: {}" with the block's name and the evaluator's error.
std::string block_run_warning(std::string_view block_name, std::string_view error);

// The constant's value from the first block of that name; none when there is no such block
// or the constant is undefined or null. When the block fails to run, `warning` is replaced by
// its block_run_warning and none is given.
std::optional<val::JsonValue> block_value(std::span<const text::PageBlock> blocks, std::string& warning,
                                          std::string_view block_name, std::string_view constant);

// The profile of a game from its page's "profile" block (its failures pass silently).
GameProfile read_profile(std::string_view id, std::string_view title, std::string_view page);

// The same, with the evaluator given.
std::optional<val::JsonValue> block_value_by(const BlockEvaluator& evaluate, std::span<const text::PageBlock> blocks,
                                             std::string& warning, std::string_view block_name,
                                             std::string_view constant);
GameProfile read_profile_by(const BlockEvaluator& evaluate, std::string_view id, std::string_view title,
                            std::string_view page);

}  // namespace maker

// The page-block evaluator of the page host, as the maker calls it: runs a block's text alone
// in a fresh script runtime and gives the named constant's value (none when it is undefined or
// null), or the error text of the run.
#pragma once

#include <optional>
#include <string_view>

#include "common/result.h"
#include "maker/val/json_value.h"

namespace js {

Result<std::optional<val::JsonValue>> eval_block_value(std::string_view block, std::string_view name);

}  // namespace js

// Reading the value a marked block of a page defines, without running the game: the block runs
// alone in a runtime of its own, with a memory limit and a time limit.
#pragma once

#include <optional>
#include <string_view>

#include "common/result.h"
#include "val/json_value.h"

namespace js {

// How much processor time a block may use before it is stopped with an error (processor time,
// so a machine busy with other work never stops a sound block).
inline constexpr int kBlockSeconds = 3;

// The value of `name` after running `block` as a function body: none when it is undefined or
// null; the error's message when the block fails, "the block took more than 64 MiB of memory"
// when it goes past its memory, "the block ran for more than 3 seconds" when it runs too long,
// or "the block was stopped: the program is closing" when a close was asked of the program while
// it ran, when it is still running two seconds after the
// program began leaving, or at once while a close asked of the program waits to be carried out;
// js::left_behind_refusal's text while too many threads are left behind already. The block runs on a thread of its own,
// left behind when it doesn't stop; the caller's thread runs its waiting step meanwhile
// (js/job_thread.h).
Result<std::optional<val::JsonValue>> eval_block_value(std::string_view block, std::string_view name);

}  // namespace js

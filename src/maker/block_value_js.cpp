// The maker's block readers bound to the page host's evaluator. Kept apart from the logic in
// block_value.cpp so the logic links and is tested on its own.
#include "js/block_value.h"
#include "maker/block_value.h"

namespace maker {

std::optional<val::JsonValue> block_value(std::span<const text::PageBlock> blocks, std::string& warning,
                                          std::string_view block_name, std::string_view constant) {
  return block_value_by(js::eval_block_value, blocks, warning, block_name, constant);
}

GameProfile read_profile(std::string_view id, std::string_view title, std::string_view page) {
  return read_profile_by(js::eval_block_value, id, title, page);
}

}  // namespace maker

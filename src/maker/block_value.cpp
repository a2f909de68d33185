/*
 * Finds a named block among a page's blocks, has the evaluator it is given run that block, and
 * sorts the outcome into a value, nothing, or nothing with a warning. The profile reader goes the
 * same way, starting from the page's text.
 */
#include <algorithm>

#include "common/format.h"
#include "maker/block_value.h"

namespace maker {

std::string block_run_warning(std::string_view block_name, std::string_view error) {
  return common::format("This game's {} block doesn't run on its own: {}", block_name, error);
}

std::optional<val::JsonValue> block_value_by(const BlockEvaluator& evaluate, std::span<const text::PageBlock> blocks,
                                             std::string& warning, std::string_view block_name,
                                             std::string_view constant) {
  // The first block of that name wins; later ones are never run.
  const auto block = std::ranges::find(blocks, block_name, &text::PageBlock::name);
  if (block == blocks.end()) return std::nullopt;
  auto value = evaluate(block->text, constant);
  if (!value) {
    warning = block_run_warning(block_name, value.error());
    return std::nullopt;
  }
  // A JSON null handed back as a value counts as none, just like an empty optional, which passes
  // through below.
  if (*value && (*value)->is_null()) return std::nullopt;
  return std::move(*value);
}

GameProfile read_profile_by(const BlockEvaluator& evaluate, std::string_view id, std::string_view title,
                            std::string_view page) {
  const std::vector<text::PageBlock> blocks = text::read_blocks(page);
  std::string dropped;  // a profile that doesn't run reads as no profile, without a word
  return profile_from(id, title, block_value_by(evaluate, blocks, dropped, "profile", "PROFILE"));
}

}  // namespace maker

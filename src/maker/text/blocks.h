// Marked blocks of a game's page: stretches of its script between "/* maker: name */" and
// "/* maker: end */" that the maker reads and rewrites as text.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/result.h"

namespace text {

struct PageBlock {
  std::string name;                                             // letters a to z
  std::vector<std::pair<std::string, std::string>> attributes;  // (key, value) as written
  std::string text;                                             // between the markers, unchanged
  size_t start = 0;                                             // offset of the text's first byte
  size_t end = 0;                                               // offset of the end marker
};

// A block's new text (without markers), by the block's name.
struct PageChange {
  std::string name;
  std::string text;
};

inline constexpr std::string_view kEndMarker = "/* maker: end */";

// The start marker of a block without attributes: "/* maker: " name " */".
std::string start_marker(std::string_view name);

// Every well-formed block of the page, one per name (a later block of a name replaces an
// earlier one in its place). Malformed markers are plain page text.
std::vector<PageBlock> read_blocks(std::string_view page);

// The page with each change written: a block of that name is rewritten between its markers,
// any other is inserted at the script insert point. Refuses the whole write when an inserted
// block's constant is declared by the page already ("the page already has a {} of its own: …"),
// when there is nowhere to insert (as script_insert_point), or when a change's text holds the
// end marker ("the {} block's text holds \"{}\", which would end the block early").
Result<std::string> write_blocks(std::string_view page, std::span<const PageChange> changes);

// Where new blocks go: the line after the last bare "<script>" tag, or after its
// "use strict" directive when it has one. Fails with "this page has no script of its own".
Result<size_t> script_insert_point(std::string_view page);

// A script text made safe to stand inside a page's script element: "</script" and "<!--"
// (either of which would end or derail the element) get a backslash after their "<", which
// changes nothing in a string or a comment.
std::string script_safe(std::string_view script);

}  // namespace text

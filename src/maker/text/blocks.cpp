/*
 * Finds marked stretches of a page by scanning its bytes, and rewrites them or inserts new ones
 * without parsing the HTML or the script. Reading tries start markers from front to back and gives
 * blocks with byte offsets into the page. Writing checks the texts, reads the blocks, replaces
 * those it knows, then inserts the rest at one point found in the updated copy. Offsets hold for
 * the page as it was read, so this order matters: a replacement moves everything behind it. The
 * work is done on a copy, so a refused write returns an error and no half-changed page.
 */
#include "maker/text/blocks.h"

#include <algorithm>
#include <optional>

namespace text {
namespace {

constexpr std::string_view kMarkerOpen = "/* maker: ";
constexpr std::string_view kMarkerClose = " */";

// Plain ASCII tests that don't depend on the locale and, unlike std::isalpha, take negative char
// values. Bytes of multi-byte characters fail them all, so such a byte ends a name.
bool is_small_letter(char c) { return c >= 'a' && c <= 'z'; }
bool is_letter(char c) { return is_small_letter(c) || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_word(char c) { return is_letter(c) || is_digit(c) || c == '_'; }
bool starts_identifier(char c) { return is_letter(c) || c == '_' || c == '$'; }
bool goes_on_identifier(char c) { return is_word(c) || c == '$'; }
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

// Returns `at` itself when no letter stands there, which callers use as the test for an empty name
// or key.
size_t small_letters_at(std::string_view page, size_t at) {
  size_t end = at;
  while (end < page.size() && is_small_letter(page[end])) ++end;
  return end;
}

// One start marker whose "/* maker: " begins at `at`, with its block; none when malformed.
std::optional<PageBlock> block_at(std::string_view page, size_t at) {
  PageBlock block;
  size_t cursor = at + kMarkerOpen.size();
  const size_t name_end = small_letters_at(page, cursor);
  if (name_end == cursor) return std::nullopt;
  block.name = page.substr(cursor, name_end - cursor);
  cursor = name_end;
  while (page.substr(cursor, kMarkerClose.size()) != kMarkerClose) {
    if (cursor >= page.size() || page[cursor] != ' ') return std::nullopt;
    ++cursor;
    const size_t key_end = small_letters_at(page, cursor);
    if (key_end == cursor || key_end >= page.size() || page[key_end] != '=') return std::nullopt;
    const size_t value_start = key_end + 1;
    if (value_start >= page.size() || !starts_identifier(page[value_start])) return std::nullopt;
    size_t value_end = value_start;
    while (value_end < page.size() && (goes_on_identifier(page[value_end]) || page[value_end] == ',')) {
      // A comma must lead straight into another identifier: "a,b" passes, while "a," and "a,,b"
      // make the whole marker malformed.
      if (page[value_end] == ',' &&
          (value_end + 1 >= page.size() || !starts_identifier(page[value_end + 1]))) {
        return std::nullopt;
      }
      ++value_end;
    }
    block.attributes.emplace_back(page.substr(cursor, key_end - cursor),
                                  page.substr(value_start, value_end - value_start));
    cursor = value_end;
  }
  block.start = cursor + kMarkerClose.size();
  // The first end marker closes the block, so blocks don't nest: a start marker inside the text is
  // part of the text.
  const size_t end = page.find(kEndMarker, block.start);
  if (end == std::string_view::npos) return std::nullopt;
  block.end = end;
  block.text = page.substr(block.start, end - block.start);
  return block;
}

// The first constant an inserted block declares: "const", blanks, an identifier.
std::optional<std::string_view> declared_constant(std::string_view text) {
  for (size_t at = text.find("const"); at != std::string_view::npos; at = text.find("const", at + 1)) {
    // Skips a "const" that is the tail of a longer word, as in "myconst".
    if (at > 0 && is_word(text[at - 1])) continue;
    size_t cursor = at + 5;
    const size_t blanks = cursor;
    while (cursor < text.size() && is_blank(text[cursor])) ++cursor;
    // At least one blank is required, so "constant" is passed over and the search goes on.
    if (cursor == blanks || cursor >= text.size() || !starts_identifier(text[cursor])) continue;
    const size_t name_start = cursor;
    while (cursor < text.size() && goes_on_identifier(text[cursor])) ++cursor;
    return text.substr(name_start, cursor - name_start);
  }
  return std::nullopt;
}

// Whether the page declares the name with const, let, var, function or class. The name must
// end where an identifier ends, so PROFILE does not match PROFILES, PROFILE_2 or PROFILE$.
bool page_declares(std::string_view page, std::string_view name) {
  for (std::string_view keyword : {"const", "let", "var", "function", "class"}) {
    for (size_t at = page.find(keyword); at != std::string_view::npos; at = page.find(keyword, at + 1)) {
      if (at > 0 && is_word(page[at - 1])) continue;
      size_t cursor = at + keyword.size();
      const size_t blanks = cursor;
      while (cursor < page.size() && is_blank(page[cursor])) ++cursor;
      // A different name after the keyword doesn't settle the matter, as a later declaration may
      // still match.
      if (cursor == blanks || page.substr(cursor, name.size()) != name) continue;
      cursor += name.size();
      if (cursor == page.size() || !goes_on_identifier(page[cursor])) return true;
    }
  }
  return false;
}

}  // namespace

std::string start_marker(std::string_view name) {
  return std::string(kMarkerOpen) + std::string(name) + std::string(kMarkerClose);
}

std::vector<PageBlock> read_blocks(std::string_view page) {
  std::vector<PageBlock> blocks;
  size_t scan = 0;
  while (true) {
    const size_t at = page.find(kMarkerOpen, scan);
    if (at == std::string_view::npos) return blocks;
    auto block = block_at(page, at);
    if (!block) {
      // Moves on by one byte, so a well-formed marker further along is still found after a
      // malformed one.
      scan = at + 1;
      continue;
    }
    // The end marker has the shape of a start marker named "end", so the scan must resume behind
    // it or it would be tried as a block of its own.
    scan = block->end + kEndMarker.size();
    // A repeated name takes the earlier one's slot but keeps its own offsets: blocks a, b, a come
    // back as the second a, then b. The list is therefore not sorted by position.
    const auto same = std::ranges::find(blocks, block->name, &PageBlock::name);
    if (same != blocks.end()) {
      *same = std::move(*block);
    } else {
      blocks.push_back(std::move(*block));
    }
  }
}

Result<size_t> script_insert_point(std::string_view page) {
  const size_t tag = page.rfind("<script>");
  if (tag == std::string_view::npos) return fail("this page has no script of its own");
  const size_t close = page.find("</script>", tag);
  size_t anchor = tag;
  size_t anchor_end = tag + 8;
  const size_t strict = page.find("\"use strict\";", tag);
  // The directive counts only when it stands before this script's closing tag; without a closing
  // tag the anchor stays at the "<script>" tag.
  if (close != std::string_view::npos && strict != std::string_view::npos && strict < close) {
    anchor = strict;
    anchor_end = strict + 13;
  }
  const size_t line_feed = page.find('\n', anchor);
  // A script written on one line from its anchor on: the blocks go right after the anchor,
  // never past the script's end.
  if (line_feed == std::string_view::npos || (close != std::string_view::npos && line_feed > close)) {
    return anchor_end;
  }
  // May equal the page's length when the line feed is its last byte, which is still a valid place
  // to insert.
  return line_feed + 1;
}

std::string script_safe(std::string_view script) {
  std::string out;
  out.reserve(script.size());
  for (size_t i = 0; i < script.size(); ++i) {
    out += script[i];
    if (script[i] != '<') continue;
    const std::string_view rest = script.substr(i + 1);
    const bool opens_comment = rest.starts_with("!--");
    bool closes_script = rest.size() >= 7 && rest[0] == '/';
    for (size_t k = 0; closes_script && k < 6; ++k) {
      // Setting bit 0x20 turns ASCII capitals into small letters, so "</SCRIPT" matches too and
      // becomes "<\/SCRIPT".
      closes_script = (rest[k + 1] | 0x20) == "script"[k];
    }
    // The added backslash parts the "<" from what follows, so running a text through here twice
    // adds nothing the second time.
    if (opens_comment || closes_script) out += '\\';
  }
  return out;
}

Result<std::string> write_blocks(std::string_view page, std::span<const PageChange> changes) {
  for (const PageChange& change : changes) {
    // Looks at all changes before any work. Testing the raw text is enough: script_safe only adds
    // backslashes, and the end marker holds none.
    if (change.text.find(kEndMarker) != std::string::npos) {
      return fail("the {} block's text holds \"{}\", which would end the block early", change.name,
                  kEndMarker);
    }
  }
  const std::vector<PageBlock> blocks = read_blocks(page);
  std::vector<std::pair<const PageBlock*, std::string>> replacements;
  std::vector<const PageChange*> insertions;
  for (const PageChange& change : changes) {
    const auto block = std::ranges::find(blocks, change.name, &PageBlock::name);
    if (block != blocks.end()) {
      // Points into `blocks`, which is const and outlives the list, so the pointer stays good.
      replacements.emplace_back(&*block, script_safe(change.text));
    } else {
      insertions.push_back(&change);
    }
  }
  // Works from the back of the page to the front. With blocks at 100 and 500, rewriting the one at
  // 500 first leaves offset 100 correct, however much the text grows.
  std::ranges::sort(replacements, [](const auto& a, const auto& b) { return a.first->start > b.first->start; });
  std::string copy(page);
  for (const auto& [block, text] : replacements) {
    // Replaces just the text between the markers, so the start marker keeps its attributes.
    copy.replace(block->start, block->end - block->start, text);
  }
  // Rewriting alone needs no insert point, so it also works on a page without a bare "<script>"
  // tag.
  if (insertions.empty()) return copy;
  for (const PageChange* change : insertions) {
    const auto constant = declared_constant(change->text);
    // Asks the copy, so names that the replacements brought in or took away count. A text that
    // declares no constant skips this test.
    if (constant && page_declares(copy, *constant)) {
      return fail("the page already has a {} of its own: mark it as the {} block, or rename it", *constant,
                  change->name);
    }
  }
  // Must be found in the copy, since the replacements may have shifted the script.
  const size_t point = TRY(script_insert_point(copy));
  // Each inserted block ends its line the page's way, so a CRLF page stays CRLF.
  const std::string_view line_end = page.find("\r\n") != std::string_view::npos ? "\r\n" : "\n";
  std::string inserted;
  for (const PageChange* change : insertions) {
    inserted += start_marker(change->name) + script_safe(change->text) + std::string(kEndMarker) + std::string(line_end);
  }
  // One insertion for all of them keeps the new blocks in the order of `changes`.
  copy.insert(point, inserted);
  return copy;
}

}  // namespace text

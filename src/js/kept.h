// The kept values of a page (its local storage), their quota and their file: one line a key,
// "key\tvalue\n", both escaped. js/kept_saver.h saves them.
#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "common/result.h"

namespace js {

using KeptValues = std::map<std::string, std::string>;

// Backslash to two backslashes, then line feed to "\n", tab to "\t" and carriage return to "\r".
std::string kept_escape(std::string_view text);
// "\n" a line feed, "\t" a tab, "\r" a carriage return, a backslash before anything else that
// character; a final lone backslash stays. Files written before carriage returns were escaped
// read the same, as their backslashes are doubled.
std::string kept_unescape(std::string_view text);
// The key's line: escaped key, a tab, escaped value, a line feed. The key must be in the map.
std::string kept_line(const KeptValues& kept, const std::string& key);

// The values in a store's text (lines without a tab skipped, a later line winning).
KeptValues parse_kept(std::string_view text);
// The whole store's text, keys in byte order.
std::string kept_text(const KeptValues& kept);

// The most a page may keep, counted as a browser counts: its keys and values in UTF-16 code units,
// 5 MiB of them (Chromium refuses a `setItem` past exactly this many, whatever the characters).
// A `setItem` that would grow the values past it is refused; one that shrinks them never is.
inline constexpr std::size_t kKeptQuota = 5 * 1024 * 1024;
// The UTF-16 code units of a UTF-8 text: one a character, two past U+FFFF.
std::size_t kept_units(std::string_view text);

// The bytes one kept value holds in memory, its key with it (what the page's memory is charged).
inline std::size_t kept_bytes(const std::string& key, const std::string& value) { return key.size() + value.size(); }

struct KeptFile {
  KeptValues values;
  // False when a file is there but can't be read or isn't UTF-8: it must not be written over.
  bool writable = true;
};

// Reads a store file. A missing file gives no values; one that exists but can't be read or
// isn't UTF-8 also gives none, with a warning on standard error, and is marked not writable.
KeptFile read_kept_file(const std::filesystem::path& path);

// Writes the store whole, `text` being kept_text's: the folder is made, and the text replaces the
// file atomically (common::write_file_atomically), so a failed write leaves the old file as it was. Fails with
// "{path}: {reason}" (disk full, read-only, not a plain file), naming the folder when it is the
// folder that can't be made.
Result<void> write_kept_file(const std::filesystem::path& path, std::string_view text);

}  // namespace js

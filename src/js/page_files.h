// A page's own files: which file a URL the page asks for names, never above its games folder.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace js {

// The file a page URL names, or none when it is refused: URLs with a scheme, a drive, a
// leading "/", a backslash, or a way above the games folder are refused; "%XX" escapes are
// decoded within each piece and may not smuggle in "/", "\\", ":", NUL, "." or "..".
std::optional<std::filesystem::path> resolve_page_url(const std::filesystem::path& games,
                                                      const std::filesystem::path& page_folder,
                                                      std::string_view url);

// "{path}: not a file of the games folder": a page asked for a file it may not read.
std::unexpected<std::string> not_a_games_file(const std::filesystem::path& path);

// The text of a file of the games folder, `path` being the games folder joined with a path
// inside it (as resolve_page_url gives it). The file is opened beneath the games folder, so no
// link, nor a ".." reached through one, leads out of it ("{path}: not a file of the games
// folder"). Anything but a plain file, a file larger than common::kMaxReadBytes and a file that
// isn't UTF-8 are refused as common::read_utf8_opened says, without waiting on a FIFO.
Result<std::string> read_games_file(const std::filesystem::path& games, const std::filesystem::path& path);

// KR.read: the text of the file the URL names, or none when refused, unreadable or not UTF-8.
std::optional<std::string> read_page_file(const std::filesystem::path& games,
                                          const std::filesystem::path& page_folder,
                                          std::string_view url);

}  // namespace js

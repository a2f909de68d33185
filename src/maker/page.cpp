#include "maker/page.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "common/files.h"
#include "common/path_error.h"
#include "js/page_files.h"
#include "maker/files.h"

namespace maker {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPageName = "index.html";

bool is_small_letter_or_digit(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// A game's folder is one name inside the games folder: never empty, ".", "..", or holding a
// slash or a NUL, so an id can't reach outside the games folder.
Result<fs::path> game_folder(const fs::path& games_folder, std::string_view id) {
  if (id.empty() || id == "." || id == ".." || id.find('/') != std::string_view::npos ||
      id.find('\0') != std::string_view::npos) {
    return fail("not a game folder's name: {}", id);
  }
  return games_folder / id;
}

// The text with every line end a CRLF pair: CRLF pairs first become bare line feeds, then every
// line feed becomes a pair again (so no carriage return is doubled).
std::string with_crlf(std::string_view text) {
  std::string bare;
  bare.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    bare += text[i];
  }
  std::string out;
  out.reserve(bare.size() + bare.size() / 16);
  for (const char c : bare) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

}  // namespace

bool is_game_id(std::string_view id) {
  if (id.size() < 2 || id.size() > 32 || !is_small_letter_or_digit(id.front())) return false;
  for (const char c : id) {
    if (!is_small_letter_or_digit(c) && c != '-') return false;
  }
  return true;
}

Result<std::string> read_page(const fs::path& games_folder, std::string_view id) {
  const fs::path folder = TRY(game_folder(games_folder, id));
  // Opened as the player opens it, beneath the games folder: a page that is a link out of it is
  // neither read nor, through save_page, written.
  return js::read_games_file(games_folder, folder / kPageName);
}

Result<std::string> save_page(const fs::path& games_folder, std::string_view id, std::string_view opened,
                              std::span<const text::PageChange> changes) {
  const fs::path folder = TRY(game_folder(games_folder, id));
  std::vector<text::PageChange> converted(changes.begin(), changes.end());
  if (opened.find("\r\n") != std::string_view::npos) {
    for (text::PageChange& change : converted) change.text = with_crlf(change.text);
  }
  std::string page = TRY(text::write_blocks(opened, converted));
  const std::string on_disk = TRY(read_page(games_folder, id));
  if (on_disk != opened) {
    return fail("the page changed on this computer since it was opened. Nothing was saved: open it again");
  }
  TRY(common::write_file_atomically(folder / kPageName, page));
  return page;
}

Result<void> new_game(GamesFolder& games, std::string_view id, std::string_view page) {
  if (!is_game_id(id)) return fail("an id is 2 to 32 small letters, digits and dashes");
  const fs::path folder = games.path / id;
  if (something_at(folder)) return fail("there's a folder called {} already", id);
  if (::mkdir(folder.c_str(), 0777) != 0) return common::fail_at(folder, common::system_error(errno));
  // A failed page write is reported with the game folder's path; the empty folder stays.
  TRY(common::write_file_atomically(folder / kPageName, page, {.only_new = true, .named_in_errors = &folder}));
  games = TRY(list_games(games.path));
  return {};
}

}  // namespace maker

/*
 * Writes a game's unsaved changes into new files of the "unsaved" folder and finds those files
 * again later. write_unsaved_copy builds a name from copy_prefix, the moment and an extension;
 * unsaved_copies recognises such names by the same prefix and by copy_rest, so the three must
 * change together. The last two functions put the outcome into words. UnsavedSnapshot keeps the
 * recorded game behind a mutex, so one thread can record while another reads.
 */
#include "studio/unsaved_copies.h"

#include <algorithm>
#include <ctime>
#include <functional>
#include <system_error>
#include <tuple>

#include "common/digest.h"
#include "common/files.h"
#include "common/format.h"
#include "common/path_error.h"
#include "studio/paths.h"

namespace studio {
namespace {

namespace fs = std::filesystem;

// Copies made within one second, at most (the studio makes one a close).
constexpr int kMostCopiesASecond = 1000;

// "{id}-{digest}-": what every copy of the game of that games folder starts with.
std::string copy_prefix(const fs::path& games_folder, std::string_view id) {
  // The path is hashed as it is spelled, so both callers pass it through fs::absolute first: a
  // relative and a full spelling of the folder then give one digest. The cast keeps the low 32
  // bits, padded to eight hex digits below.
  const auto digest = static_cast<std::uint32_t>(common::fnv1a(games_folder.native()));
  return common::format("{}-{:08x}-", id, digest);
}

// An empty text is refused, so a name that ends in a bare "-" isn't taken for a counted copy.
bool all_digits(std::string_view text) {
  return !text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

// Whether what follows the prefix is a moment and an extension as write_unsaved_copy makes them:
// "YYYYMMDD-HHMMSS", maybe "-{n}", then ".html" or ".txt".
bool copy_rest(std::string_view rest) {
  std::string_view stem;
  if (rest.ends_with(".html")) {
    stem = rest.substr(0, rest.size() - 5);
  } else if (rest.ends_with(".txt")) {
    stem = rest.substr(0, rest.size() - 4);
  } else {
    return false;
  }
  // The length test must come first, as substr throws when its start lies past the end. The 15
  // characters are eight digits, a dash and six digits.
  if (stem.size() < 15 || stem[8] != '-' || !all_digits(stem.substr(0, 8)) || !all_digits(stem.substr(9, 6))) return false;
  // Only the count may be left now: "YYYYMMDD-HHMMSS-2.html" leaves "-2", which passes, while
  // "-2b" fails.
  stem.remove_prefix(15);
  return stem.empty() || (stem.front() == '-' && all_digits(stem.substr(1)));
}

// The changes as they are, each block between its markers, for a page that won't take them.
std::string blocks_as_they_are(const std::vector<text::PageChange>& changes) {
  std::string text;
  for (const text::PageChange& change : changes) {
    // The line break after the text puts the end marker on a line of its own even when the text
    // doesn't end with one.
    text += text::start_marker(change.name) + "\n" + change.text + "\n" + std::string(text::kEndMarker) + "\n";
  }
  return text;
}

std::string change_names(const std::vector<text::PageChange>& changes) {
  std::string names;
  for (const text::PageChange& change : changes) names += (names.empty() ? "" : ", ") + change.name;
  return names;
}

}  // namespace

void UnsavedSnapshot::record(std::optional<UnsavedGame> game) {
  const std::scoped_lock lock(mutex_);
  game_ = std::move(game);
}

std::optional<UnsavedGame> UnsavedSnapshot::recorded() const {
  const std::scoped_lock lock(mutex_);
  // The copy is made while the lock is held, so the caller can work on it while another thread
  // records anew.
  return game_;
}

fs::path unsaved_folder(const fs::path& app_folder) { return app_folder / "unsaved"; }

Result<fs::path> write_unsaved_copy(const fs::path& app_folder, const UnsavedGame& game,
                                    std::chrono::system_clock::time_point now) {
  // A refusal doesn't fail the function: it selects the plain blocks here and ".txt" further down,
  // and its reason is dropped.
  const Result<std::string> page = text::write_blocks(game.page, game.changes);
  const std::string text = page ? *page : blocks_as_they_are(game.changes);
  const fs::path folder = unsaved_folder(app_folder);
  std::error_code error;
  fs::create_directories(folder, error);
  // A folder that exists already is no error, so this ends the function only when there is no
  // folder to write into.
  if (error) return common::fail_at(folder, error);

  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  ::localtime_r(&seconds, &local);
  char moment[32];
  std::strftime(moment, sizeof moment, "%Y%m%d-%H%M%S", &local);
  // The moment is local time, so an hour repeated when the clocks go back can give the same stem
  // twice; the count below keeps such names apart.
  const std::string stem = copy_prefix(fs::absolute(game.games_folder, error), game.id) + moment;
  const char* extension = page ? ".html" : ".txt";
  // Count 1 tries the bare stem, count 2 adds "-2", and so on up to "-1000". A name whose status
  // can't be read is passed over like a taken one.
  for (int count = 1; count <= kMostCopiesASecond; ++count) {
    const fs::path path = folder / (count == 1 ? stem + extension : common::format("{}-{}{}", stem, count, extension));
    // Never replaced: a name taken, even by a link, is passed over.
    if (fs::symlink_status(path, error).type() != fs::file_type::not_found) continue;
    TRY(common::write_file_atomically(path, text, {.only_new = true}));
    return path;
  }
  // Reached once every name has been passed over; the error shows the first one tried.
  return common::fail_at(folder / (stem + extension), std::make_error_code(std::errc::file_exists));
}

std::vector<fs::path> unsaved_copies(const fs::path& app_folder, const fs::path& games_folder, std::string_view id) {
  std::error_code error;
  const std::string prefix = copy_prefix(fs::absolute(games_folder, error), id);
  // By when it was written, then by its name's count ("-2" after none, "-10" after "-9").
  std::vector<std::tuple<fs::file_time_type, std::size_t, fs::path>> found;
  // When the folder is missing or can't be opened, the iterator is already at its end and the
  // result is empty.
  for (const auto& entry : fs::directory_iterator(unsaved_folder(app_folder), error)) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with(prefix) || !copy_rest(std::string_view(name).substr(prefix.size()))) continue;
    if (entry.symlink_status(error).type() != fs::file_type::regular) continue;  // a link is no copy
    // The name's length stands in for the count, since comparing text alone would put "-9" after
    // "-10". A time that can't be read comes back as the earliest there is, which puts that copy
    // last.
    found.emplace_back(entry.last_write_time(error), name.size(), entry.path());
  }
  std::ranges::sort(found, std::ranges::greater{});
  std::vector<fs::path> copies;
  for (auto& [time, length, path] : found) copies.push_back(std::move(path));
  return copies;
}

std::string kept_aside_line(const UnsavedGame& game, const Result<fs::path>& copy) {
  if (!copy) {
    return common::format("couldn't keep the changes not saved to {} ({}) aside: {}", game.id, change_names(game.changes),
                          copy.error());
  }
  return common::format("the changes not saved to {} ({}) are kept in {}; its page is as it was last saved", game.id,
                        change_names(game.changes), common::shown_path(*copy));
}

std::optional<std::string> kept_aside_status(const std::vector<fs::path>& copies) {
  if (copies.empty()) return std::nullopt;
  // Takes the first copy as the newest, so the list must come in the order unsaved_copies gives.
  const std::string newest = tilde_path(copies.front());
  if (copies.size() == 1) {
    return common::format("Changes not saved when Kestrune was closed by a signal are kept in {}.", newest);
  }
  const std::string earlier =
      copies.size() == 2 ? std::string("an earlier copy") : common::format("{} earlier copies", copies.size() - 1);
  return common::format("Changes not saved when Kestrune was closed by a signal are kept in {} (and {} beside it).",
                        newest, earlier);
}

}  // namespace studio

// Copying a game with its engines, and folders below it.
#include <vector>

#include "common/utf8.h"
#include "engines/engines.h"
#include "common/files.h"
#include "common/path_error.h"
#include "site/exports/exports.h"
#include "site/exports/place.h"

namespace exports {
namespace {

namespace fs = std::filesystem;

// Copies a plain file to a new file of that name and gives its size.
Result<std::uint64_t> copy_plain_file(const fs::path& from, const fs::path& to) {
  std::error_code error;
  if (!fs::copy_file(from, to, fs::copy_options::none, error)) return common::fail_at(from, error);
  const std::uintmax_t size = fs::file_size(to, error);
  if (error) return common::fail_at(to, error);
  return static_cast<std::uint64_t>(size);
}

}  // namespace

Result<std::uint64_t> copy_folder(const fs::path& from, const fs::path& to) {
  std::error_code error;
  fs::create_directories(to, error);
  if (error) return common::fail_at(to, error);
  fs::directory_iterator entries(from, error);
  if (error) return common::fail_at(from, error);
  std::vector<fs::path> names;
  for (const fs::directory_entry& entry : entries) names.push_back(entry.path().filename());

  std::uint64_t bytes = 0;
  for (const fs::path& name : names) {
    if (common::valid_utf8(name.string()).starts_with('.')) continue;
    const fs::file_type type = fs::symlink_status(from / name, error).type();
    if (error) continue;  // gone, or can't be looked at
    Result<std::uint64_t> copied = 0;
    if (type == fs::file_type::directory) {
      copied = copy_folder(from / name, to / name);
    } else if (type == fs::file_type::regular) {
      copied = copy_plain_file(from / name, to / name);
    }
    if (!copied) return copied;
    bytes += *copied;
  }
  return bytes;
}

Result<std::uint64_t> copy_game_with_engines(const fs::path& games_folder, std::string_view id, const fs::path& root) {
  std::error_code error;
  if (fs::symlink_status(games_folder / id / "index.html", error).type() != fs::file_type::regular) {
    return fail("{} has no index.html in {}", id, common::shown_path(games_folder));
  }
  Result<std::uint64_t> bytes = copy_folder(games_folder / id, root / id);
  if (!bytes) return bytes;

  // The games folder's own engine when it is a plain file, else the carried one; an engine
  // neither has (one the program doesn't carry yet) stays out.
  for (const std::string_view engine : engines::kEngineNames) {
    const fs::path own = games_folder / engine;
    if (fs::symlink_status(own, error).type() == fs::file_type::regular) {
      const Result<std::uint64_t> copied = copy_plain_file(own, root / engine);
      if (!copied) return copied;
      *bytes += *copied;
    } else if (const std::optional<std::string_view> carried = engines::builtin_engine(engine)) {
      TRY(common::write_file_atomically(root / engine, *carried, {.only_new = true}));
      *bytes += carried->size();
    }
  }
  return bytes;
}

Result<void> clear_destination(const fs::path& path) {
  std::error_code error;
  if (fs::symlink_status(path, error).type() == fs::file_type::not_found) return {};
  fs::remove_all(path, error);
  if (error) return fail("{} was there and couldn't be taken away: {}", common::shown_path(path), error.message());
  return {};
}

}  // namespace exports

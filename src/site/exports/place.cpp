#include "site/exports/place.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <optional>
#include <random>

#include "common/files.h"
#include "common/format.h"
#include "common/path_error.h"
#include "site/exports/exports.h"

namespace exports {
namespace {

namespace fs = std::filesystem;

// The path with links and ".." resolved as far as it exists.
fs::path resolved(const fs::path& path) {
  std::error_code error;
  fs::path full = fs::weakly_canonical(fs::absolute(path, error), error);
  return error ? fs::absolute(path, error).lexically_normal() : full;
}

// Whether `inner` is `outer` or lies below it, both resolved.
bool within(const fs::path& inner, const fs::path& outer) {
  auto a = inner.begin(), b = outer.begin();
  for (; b != outer.end(); ++a, ++b) {
    if (b->empty() && std::next(b) == outer.end()) break;  // a trailing separator
    if (a == inner.end() || *a != *b) return false;
  }
  return true;
}

// The hidden folders of exports name what they hold and the process that made them.
constexpr std::string_view kHiddenKinds[] = {"export", "earlier"};
std::string hidden_start(std::string_view what) { return common::format(".kestrune-{}-", what); }

// Removes the hidden folders beside the target that exports whose process is gone left (one
// killed while writing, or before it took an earlier export away): each is as big as an export
// and nothing else would ever remove it. Those of running exports stay; failures are ignored.
void remove_scraps_beside(const fs::path& target) {
  std::error_code error;
  for (fs::directory_iterator at(target.parent_path(), error), end; !error && at != end; at.increment(error)) {
    const std::string name = at->path().filename().string();
    for (std::string_view what : kHiddenKinds) {
      const std::optional<pid_t> process = common::leftover_owner(name, hidden_start(what));
      std::error_code ignored;
      if (process && common::process_gone(*process) && at->symlink_status(ignored).type() == fs::file_type::directory) {
        fs::remove_all(at->path(), ignored);
      }
    }
  }
}

// A new hidden folder beside the target, for the export being written or the earlier one
// being taken away. It is made with the mode any new folder gets (0777 less the umask), not a
// private one: the export is renamed into place as it is, and others must be able to open it.
Result<fs::path> hidden_folder_beside(const fs::path& target, std::string_view what) {
  static std::atomic<unsigned> counter{0};
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path folder = target.parent_path() / common::format("{}{}-{}-{:08x}", hidden_start(what), ::getpid(),
                                                               counter.fetch_add(1), random());
    if (::mkdir(folder.c_str(), 0777) == 0) return folder;
    if (errno != EEXIST) return common::fail_at(target, common::system_error(errno));
  }
  return common::fail_at(target, common::system_error(EEXIST));
}

// Puts the written folder at the target, which holds nothing or an earlier export; the earlier
// one is removed once the new one stands in its place.
Result<void> swap_into_place(const fs::path& written, const fs::path& target) {
  std::error_code error;
  const bool occupied = fs::symlink_status(target, error).type() != fs::file_type::not_found;
  if (!occupied) {
    if (::rename(written.c_str(), target.c_str()) != 0) return common::fail_at(target, common::system_error(errno));
    return {};
  }
  if (::renameat2(AT_FDCWD, written.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0) {
    return clear_destination(written);  // the earlier export, now under the hidden name
  }
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return common::fail_at(target, common::system_error(errno));

  // A file system that can't swap two names: the earlier export steps aside first.
  const fs::path aside = TRY(hidden_folder_beside(target, "earlier"));
  if (::rename(target.c_str(), aside.c_str()) != 0) {
    const int why = errno;
    fs::remove(aside, error);
    return common::fail_at(target, common::system_error(why));
  }
  if (::rename(written.c_str(), target.c_str()) != 0) {
    const int why = errno;
    ::rename(aside.c_str(), target.c_str());
    return common::fail_at(target, common::system_error(why));
  }
  return clear_destination(aside);
}

// Whether the target may receive the export: nothing there, an empty folder, or an earlier export.
bool may_replace(const fs::path& target, const EarlierExport& is_earlier) {
  std::error_code error;
  const fs::file_status status = fs::symlink_status(target, error);
  if (status.type() == fs::file_type::not_found) return true;
  if (status.type() != fs::file_type::directory) return false;
  return fs::is_empty(target, error) || is_earlier(target);
}

}  // namespace

bool is_plain_file(const fs::path& path) {
  std::error_code error;
  return fs::symlink_status(path, error).type() == fs::file_type::regular;
}

Result<std::uint64_t> export_in_place(const fs::path& target, const fs::path& game_folder,
                                      const EarlierExport& is_earlier, const ExportWriter& write) {
  const fs::path place = resolved(target), game = resolved(game_folder);
  if (within(place, game) || within(game, place)) {
    return fail("{} and the game's folder {} overlap: export somewhere else", common::shown_path(target), common::shown_path(game_folder));
  }
  if (!may_replace(target, is_earlier)) {
    return fail("{} is there and isn't an earlier export: nothing was changed; move it away or export somewhere else",
                common::shown_path(target));
  }
  std::error_code error;
  fs::create_directories(target.parent_path(), error);
  if (error) return common::fail_at(target, error);

  remove_scraps_beside(target);
  const fs::path written = TRY(hidden_folder_beside(target, "export"));
  Result<std::uint64_t> bytes = write(written);
  if (bytes) {
    if (auto placed = swap_into_place(written, target); !placed) bytes = std::unexpected(placed.error());
  }
  if (!bytes) (void)clear_destination(written);
  return bytes;
}

}  // namespace exports

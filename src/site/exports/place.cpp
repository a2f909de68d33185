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
#include <vector>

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

// The hidden folders of exports, beside the target: ".kestrune-{kind}-{id}-{count}-{8 hex
// digits}", the kind saying what it holds (the export being written, or the earlier one being
// taken away) and the id the process that made it. Each holds the mark, which names the folder
// and stamps its maker (common::ProcessStamp), and the export itself under the target's name.
// The mark is written as the folder is made and removed last, so a folder whose maker is gone
// is known for an export's scraps from its mark alone; a folder without it is someone else's,
// whatever its name.
constexpr std::string_view kHiddenKinds[] = {"export", "earlier"};
constexpr std::string_view kMarkName = ".kestrune-mark";
constexpr std::string_view kHiddenStart = ".kestrune-";

std::string mark_text(std::string_view folder_name, common::ProcessStamp maker) {
  return common::format("{}\n{} {}\n", folder_name, maker.id, maker.start);
}

// The process id a hidden folder's name carries, for a name of exactly the shape
// hidden_folder_beside gives; none for any other name.
std::optional<pid_t> hidden_folder_owner(std::string_view name) {
  if (!name.starts_with(kHiddenStart)) return std::nullopt;
  name.remove_prefix(kHiddenStart.size());
  const auto kind = std::ranges::find_if(kHiddenKinds, [&](std::string_view what) {
    return name.starts_with(what) && name.substr(what.size()).starts_with('-');
  });
  if (kind == std::end(kHiddenKinds)) return std::nullopt;
  name.remove_prefix(kind->size() + 1);
  const std::optional<std::uint64_t> id = common::take_number(name);
  if (!id || *id == 0 || *id > 99'999'999 || !name.starts_with('-')) return std::nullopt;
  name.remove_prefix(1);
  if (!common::take_number(name) || !name.starts_with('-')) return std::nullopt;
  name.remove_prefix(1);
  const bool hex = name.size() == 8 && std::ranges::all_of(name, [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
  if (!hex) return std::nullopt;
  return static_cast<pid_t>(*id);
}

// The process that made the folder, when it is an export's hidden folder: its name has the
// exact shape, it is a folder of this user's (not a link), and it holds the mark for that name.
std::optional<common::ProcessStamp> hidden_folder_maker(const fs::path& folder) {
  const std::string name = folder.filename().string();
  const std::optional<pid_t> id = hidden_folder_owner(name);
  if (!id) return std::nullopt;
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) return std::nullopt;
  const fs::path mark = folder / kMarkName;
  if (!is_plain_file(mark)) return std::nullopt;
  const auto read = common::read_file_at_most(mark, 256);
  if (!read || !read->bytes) return std::nullopt;
  const std::string_view text = *read->bytes;
  std::string_view start_text = text.substr(std::min(text.size(), text.rfind(' ') + 1));
  const std::optional<std::uint64_t> start = common::take_number(start_text);
  if (!start) return std::nullopt;
  const common::ProcessStamp maker{.id = *id, .start = *start};
  if (text != mark_text(name, maker)) return std::nullopt;
  return maker;
}

// Removes a hidden folder: what it holds first, then the mark with the folder, so that one
// stopped midway is still known by its mark. Fails with clear_destination's text.
Result<void> remove_hidden_folder(const fs::path& folder) {
  std::error_code error;
  std::vector<fs::path> held;
  for (fs::directory_iterator at(folder, error), end; !error && at != end; at.increment(error)) {
    if (at->path().filename() != kMarkName) held.push_back(at->path());
  }
  for (const fs::path& path : held) TRY(clear_destination(path));
  return clear_destination(folder);
}

// Removes the hidden folders beside the target that exports whose process is gone left (one
// killed while writing, or before it took an earlier export away): each is as big as an export
// and nothing else would ever remove it. Those of running exports and everything that isn't an
// export's hidden folder stay; failures are ignored.
void remove_scraps_beside(const fs::path& target) {
  std::error_code error;
  for (fs::directory_iterator at(target.parent_path(), error), end; !error && at != end; at.increment(error)) {
    const std::optional<common::ProcessStamp> maker = hidden_folder_maker(at->path());
    if (maker && common::process_gone(*maker)) (void)remove_hidden_folder(at->path());
  }
}

}  // namespace

Result<fs::path> hidden_folder_beside(const fs::path& target, std::string_view what) {
  static std::atomic<unsigned> counter{0};
  std::random_device random;
  const common::ProcessStamp self = common::this_process();
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = common::format("{}{}-{}-{}-{:08x}", kHiddenStart, what, self.id, counter.fetch_add(1), random());
    const fs::path folder = target.parent_path() / name;
    if (::mkdir(folder.c_str(), 0700) != 0) {
      if (errno == EEXIST) continue;
      return common::fail_at(target, common::system_error(errno));
    }
    const fs::path mark = folder / kMarkName;
    if (auto marked = common::write_file_atomically(mark, mark_text(name, self), {.only_new = true, .named_in_errors = &target});
        !marked) {
      std::error_code ignored;
      fs::remove_all(folder, ignored);
      return std::unexpected(marked.error());
    }
    return folder;
  }
  return common::fail_at(target, common::system_error(EEXIST));
}

namespace {

// Puts the written export at the target, which holds nothing or an earlier export; the earlier
// one is removed once the new one stands in its place. The written export lies in a hidden
// folder, which goes with it.
Result<void> swap_into_place(const fs::path& hidden, const fs::path& target) {
  const fs::path written = hidden / target.filename();
  std::error_code error;
  const bool occupied = fs::symlink_status(target, error).type() != fs::file_type::not_found;
  if (!occupied) {
    if (::rename(written.c_str(), target.c_str()) != 0) return common::fail_at(target, common::system_error(errno));
    (void)remove_hidden_folder(hidden);  // only its mark is left
    return {};
  }
  if (::renameat2(AT_FDCWD, written.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0) {
    return remove_hidden_folder(hidden);  // the earlier export, now in the hidden folder
  }
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return common::fail_at(target, common::system_error(errno));

  // A file system that can't swap two names: the earlier export steps aside first.
  const fs::path aside = TRY(hidden_folder_beside(target, "earlier"));
  const fs::path earlier = aside / target.filename();
  if (::rename(target.c_str(), earlier.c_str()) != 0) {
    const int why = errno;
    (void)remove_hidden_folder(aside);
    return common::fail_at(target, common::system_error(why));
  }
  if (::rename(written.c_str(), target.c_str()) != 0) {
    const int why = errno;
    ::rename(earlier.c_str(), target.c_str());
    (void)remove_hidden_folder(aside);
    return common::fail_at(target, common::system_error(why));
  }
  TRY(remove_hidden_folder(hidden));
  return remove_hidden_folder(aside);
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
  const fs::path hidden = TRY(hidden_folder_beside(target, "export"));
  // Made with the mode any new folder gets (0777 less the umask), not a private one: the export
  // is renamed into place as it is, and others must be able to open it.
  const fs::path written = hidden / target.filename();
  Result<std::uint64_t> bytes =
      ::mkdir(written.c_str(), 0777) == 0 ? write(written) : common::fail_at(target, common::system_error(errno));
  if (bytes) {
    if (auto placed = swap_into_place(hidden, target); !placed) bytes = std::unexpected(placed.error());
  }
  if (!bytes) (void)remove_hidden_folder(hidden);
  return bytes;
}

}  // namespace exports
